// Subscription: one subscriber's link to the chain of publishers above it,
// and Completion, how a stream ends.
//
// Every operator of a chain shares the one Subscription of the subscriber at
// its end. Cancelling it, from any thread, runs each cancel handler once
// (a data task is cancelled, a subject forgets the subscriber, a sink lets
// go of its closures); a handler added after that runs at once. The sink also
// cancels it once its completion has been delivered, so a finished chain
// holds nothing.
#pragma once

#include "Foundation/Error.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Combine {

// Subscribers.Completion: finished, or failure with an error.
struct Completion {
    std::optional<Foundation::Error> error; // none: finished

    static Completion finished() { return {}; }
    static Completion failure(Foundation::Error error) { return { std::move(error) }; }
    bool isFinished() const { return !error.has_value(); }
};

class Subscription {
public:
    static std::shared_ptr<Subscription> make() { return std::shared_ptr<Subscription>(new Subscription()); }

    void cancel();
    bool isCancelled() const;
    // Runs `handler` when the subscription is cancelled; at once when it already is.
    void onCancel(std::function<void()> handler);

private:
    Subscription() = default;

    mutable std::mutex m_mutex;
    bool m_cancelled { false };
    std::vector<std::function<void()>> m_handlers;
};

// What a publisher delivers into: values, then at most one completion, one
// at a time (never two calls at once for one subscriber).
template<typename Output>
struct Subscriber {
    std::function<void(Output)> receiveValue;
    std::function<void(Completion)> receiveCompletion;
};

} // namespace Combine
