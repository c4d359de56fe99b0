/*
 * Cancellation happens once. The first cancel() sets the flag under the mutex and takes the stored
 * handlers. Any handler added later runs at once instead of being stored.
 */
#include "Combine/Subscription.h"

namespace Combine {

void Subscription::cancel()
{
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return;
        m_cancelled = true;
        // Swapping empties the stored list, so a second cancel finds nothing and each handler runs
        // only once.
        handlers.swap(m_handlers);
    }
    // Outside the lock: a handler may reach back into the chain.
    for (auto& handler : handlers)
        handler();
}

bool Subscription::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void Subscription::onCancel(std::function<void()> handler)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_cancelled) {
            m_handlers.push_back(std::move(handler));
            return;
        }
    }
    // Already cancelled: run now, outside the lock as cancel() does.
    handler();
}

} // namespace Combine
