/*
 * Cancellation runs through a one-shot closure: a move leaves the source empty, and cancel() takes
 * the closure out before calling it, so it runs at most once.
 */
#include "Combine/AnyCancellable.h"

#include <utility>

namespace Combine {

AnyCancellable::AnyCancellable(AnyCancellable&& other) noexcept
    : m_cancel(std::exchange(other.m_cancel, nullptr))
{
}

AnyCancellable& AnyCancellable::operator=(AnyCancellable&& other) noexcept
{
    if (this != &other) {
        // A token that is assigned over ends its own subscription first.
        cancel();
        m_cancel = std::exchange(other.m_cancel, nullptr);
    }
    return *this;
}

void AnyCancellable::cancel()
{
    if (auto cancel = std::exchange(m_cancel, nullptr))
        cancel();
}

void AnyCancellable::store(AnyCancellableSet& set) &&
{
    set.push_back(std::move(*this));
}

} // namespace Combine
