// NotificationCenter: the process's default notification centre.
//
// Observers are blocks registered for a name (and optionally one object) and
// delivered on an operation queue, or on the posting thread when no queue is
// given. A post on the main thread to observers of the main queue runs them at
// once, before post() returns, as the platform does; from another thread the
// delivery to the main queue is asynchronous.
//
// addObserver returns a token; the observation lasts until removeObserver is
// called with it (dropping the token does not end it).
#pragma once

#include <any>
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

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;
    using ObserverToken = std::shared_ptr<const void>;

    static NotificationCenter& defaultCenter();

    // `object` filters on an object identity: observers given one receive only
    // posts whose object is the same pointer. Pass nullptr for any object.
    ObserverToken addObserver(std::string name, const void* object, OperationQueue* queue, Block block);
    void removeObserver(const ObserverToken&);

    void post(const std::string& name, std::any object = {}, std::map<std::string, std::any> userInfo = {});

    // For a post whose object is a pointer, so that object filters can match.
    template<typename T>
    void postWithObject(const std::string& name, const std::shared_ptr<T>& object, std::map<std::string, std::any> userInfo = {})
    {
        post(name, std::any(object), std::move(userInfo), object.get());
    }

private:
    void post(const std::string& name, std::any object, std::map<std::string, std::any> userInfo, const void* identity);

    struct Observer {
        std::string name;
        const void* object;
        OperationQueue* queue;
        std::shared_ptr<Block> block;
    };

    std::mutex m_mutex;
    std::map<const void*, Observer> m_observers;
    std::vector<const void*> m_order;
};

} // namespace Foundation
