/*
 * Keeps a mutex-guarded list of observers and delivers each post to those whose name matches and,
 * for filtered observers, whose object matches. post copies the matching observers under the lock
 * and runs their blocks outside it, so a block can add or remove observers or post again without
 * deadlocking on m_mutex. Blocks are held by shared_ptr, so a queued delivery keeps its block
 * alive after the observer is removed.
 */
#include "Foundation/NotificationCenter.h"

#include "Foundation/DispatchQueue.h"

#include <algorithm>

namespace Foundation {

OperationQueue& OperationQueue::main()
{
    // OperationQueue has no state; main() only hands out one shared instance.
    static OperationQueue queue;
    return queue;
}

void OperationQueue::addOperation(std::function<void()> operation)
{
    DispatchQueue::main().async(std::move(operation));
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Allocated and never destroyed, so the centre stays usable while static objects are torn
    // down.
    static auto* center = new NotificationCenter;
    return *center;
}

NotificationCenter::ObserverToken NotificationCenter::add(std::string name, std::weak_ptr<const void> object, bool filtered,
    OperationQueue* queue, Block block)
{
    std::lock_guard lock(m_mutex);
    // Observations of objects that are gone can never be delivered again.
    std::erase_if(m_observers, [](const Observer& observer) { return observer.filtered && observer.object.expired(); });
    // Ids start at 1 and only grow, so a removed id is never handed out again.
    auto id = m_nextID++;
    m_observers.push_back(Observer { id, std::move(name), std::move(object), filtered, queue, std::make_shared<Block>(std::move(block)) });
    return std::make_shared<const NotificationObservation>(NotificationObservation { id });
}

void NotificationCenter::removeObserver(const ObserverToken& token)
{
    // A null token removes nothing.
    if (!token)
        return;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observers, [&](const Observer& observer) { return observer.id == token->id; });
}

std::size_t NotificationCenter::observationCount()
{
    std::lock_guard lock(m_mutex);
    return m_observers.size();
}

void NotificationCenter::post(const std::string& name, std::any object, std::map<std::string, std::any> userInfo)
{
    post(name, std::move(object), std::move(userInfo), nullptr);
}

void NotificationCenter::post(const std::string& name, std::any object, std::map<std::string, std::any> userInfo,
    const std::shared_ptr<const void>& identity)
{
    auto sameObject = [&](const Observer& observer) {
        if (!observer.filtered)
            return true;
        // An expired filter matches nothing: its object is gone, whatever
        // now lives at its address.
        auto observed = observer.object.lock();
        // owner_before returning false in both directions means the same control block, that is,
        // the very same owned object. A post made without postWithObject passes a null identity
        // and so matches no filtered observer.
        return observed && identity && !observed.owner_before(identity) && !identity.owner_before(observed);
    };
    std::vector<Observer> matching;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& observer : m_observers) {
            if (observer.name == name && sameObject(observer))
                matching.push_back(observer);
        }
    }
    // One shared Notification serves every observer, and each queued delivery holds a reference
    // that keeps it alive.
    auto notification = std::make_shared<Notification>(Notification { name, std::move(object), std::move(userInfo) });
    for (auto& observer : matching) {
        // Every OperationQueue dispatches to the main queue, so on the main thread even observers
        // with a queue run at once, before post returns.
        if (!observer.queue || RunLoop::isMainThread()) {
            (*observer.block)(*notification);
            continue;
        }
        observer.queue->addOperation([block = observer.block, notification] { (*block)(*notification); });
    }
}

} // namespace Foundation
