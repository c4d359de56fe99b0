// AnyCancellable: the token a subscription hands back. Cancelling it, or
// letting it go, ends the subscription: nothing more is delivered and the
// work above it (a network transfer, for one) is cancelled.
//
// Move-only; keep it as long as the subscription should live, usually in a
// set of the owner's (`store(cancellables)`). Any thread.
#pragma once

#include <functional>
#include <vector>

namespace Combine {

class AnyCancellable;
// Set<AnyCancellable>
using AnyCancellableSet = std::vector<AnyCancellable>;

class AnyCancellable {
public:
    AnyCancellable() = default;
    explicit AnyCancellable(std::function<void()> cancel) : m_cancel(std::move(cancel)) { }
    AnyCancellable(AnyCancellable&& other) noexcept;
    AnyCancellable& operator=(AnyCancellable&& other) noexcept;
    AnyCancellable(const AnyCancellable&) = delete;
    AnyCancellable& operator=(const AnyCancellable&) = delete;
    ~AnyCancellable() { cancel(); }

    // Harmless to call more than once.
    void cancel();
    // store(in:): hands the token to the set, which keeps the subscription alive.
    void store(AnyCancellableSet& set) &&;

private:
    std::function<void()> m_cancel;
};

} // namespace Combine
