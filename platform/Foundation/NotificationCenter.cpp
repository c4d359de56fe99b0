#include "Foundation/NotificationCenter.h"

#include "Foundation/DispatchQueue.h"

#include <algorithm>

namespace Foundation {

OperationQueue& OperationQueue::main()
{
    static OperationQueue queue;
    return queue;
}

void OperationQueue::addOperation(std::function<void()> operation)
{
    DispatchQueue::main().async(std::move(operation));
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    static auto* center = new NotificationCenter;
    return *center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::string name, const void* object, OperationQueue* queue, Block block)
{
    auto token = std::make_shared<int>(0);
    std::lock_guard lock(m_mutex);
    m_observers.emplace(token.get(), Observer { std::move(name), object, queue, std::make_shared<Block>(std::move(block)) });
    m_order.push_back(token.get());
    return token;
}

void NotificationCenter::removeObserver(const ObserverToken& token)
{
    if (!token)
        return;
    std::lock_guard lock(m_mutex);
    m_observers.erase(token.get());
    std::erase(m_order, token.get());
}

void NotificationCenter::post(const std::string& name, std::any object, std::map<std::string, std::any> userInfo)
{
    post(name, std::move(object), std::move(userInfo), nullptr);
}

void NotificationCenter::post(const std::string& name, std::any object, std::map<std::string, std::any> userInfo, const void* identity)
{
    std::vector<Observer> matching;
    {
        std::lock_guard lock(m_mutex);
        for (auto* key : m_order) {
            auto& observer = m_observers.at(key);
            if (observer.name == name && (!observer.object || observer.object == identity))
                matching.push_back(observer);
        }
    }
    auto notification = std::make_shared<Notification>(Notification { name, std::move(object), std::move(userInfo) });
    for (auto& observer : matching) {
        if (!observer.queue || RunLoop::isMainThread()) {
            (*observer.block)(*notification);
            continue;
        }
        observer.queue->addOperation([block = observer.block, notification] { (*block)(*notification); });
    }
}

} // namespace Foundation
