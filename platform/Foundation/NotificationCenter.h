// NotificationCenter: the process's default notification centre.
//
// Observers are blocks registered for a name (and optionally one object) and
// delivered on an operation queue, or on the posting thread when no queue is
// given. A post on the main thread to observers of the main queue runs them at
// once, before post() returns, as the platform does; from another thread the
// delivery to the main queue is asynchronous.
//
// addObserver returns a token; the observation lasts until removeObserver is
// called with it (dropping the token does not end it). Each observation is
// known by a number that is never given out again, never by the token's
// address: a dropped token frees its memory, and a later token may be placed
// there. Likewise an object filter holds its object weakly and matches only
// that object while it lives, never a later one at the same address.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Foundation {

class OperationQueue {
public:
    static OperationQueue& main();
    void addOperation(std::function<void()>);
};

struct Notification {
    std::string name;
    std::any object;                       // empty when posted without one
    std::map<std::string, std::any> userInfo;
};

// What addObserver answers: it names one observation.
struct NotificationObservation {
    std::uint64_t id;
};

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;
    using ObserverToken = std::shared_ptr<const NotificationObservation>;

    static NotificationCenter& defaultCenter();

    // Observes every post of `name`, whatever its object.
    ObserverToken addObserver(std::string name, std::nullptr_t, OperationQueue* queue, Block block)
    {
        return add(std::move(name), {}, false, queue, std::move(block));
    }
    // Observes posts of `name` whose object is `object` (postWithObject), for
    // as long as `object` lives.
    template<typename T>
    ObserverToken addObserver(std::string name, const std::shared_ptr<T>& object, OperationQueue* queue, Block block)
    {
        return add(std::move(name), std::weak_ptr<const void>(object), bool(object), queue, std::move(block));
    }
    void removeObserver(const ObserverToken&);

    void post(const std::string& name, std::any object = {}, std::map<std::string, std::any> userInfo = {});

    // For a post whose object is a shared object, so that object filters can match.
    template<typename T>
    void postWithObject(const std::string& name, const std::shared_ptr<T>& object, std::map<std::string, std::any> userInfo = {})
    {
        post(name, std::any(object), std::move(userInfo), std::shared_ptr<const void>(object));
    }

    // Observations registered now (tests).
    std::size_t observationCount();

private:
    ObserverToken add(std::string name, std::weak_ptr<const void> object, bool filtered, OperationQueue*, Block);
    void post(const std::string& name, std::any object, std::map<std::string, std::any> userInfo, const std::shared_ptr<const void>& identity);

    struct Observer {
        std::uint64_t id;
        std::string name;
        std::weak_ptr<const void> object; // compared by owner, so only that very object matches
        bool filtered;
        OperationQueue* queue;
        std::shared_ptr<Block> block;
    };

    std::mutex m_mutex;
    std::vector<Observer> m_observers; // in the order they were added
    std::uint64_t m_nextID { 1 };
};

} // namespace Foundation
