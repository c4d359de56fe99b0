// AnyPublisher: a type-erased publisher of Output values that may end with a
// Foundation::Error, and the operators the app chains on it.
//
// A publisher is a recipe: nothing happens until a subscriber attaches
// (`sink`), and each subscriber gets its own run of the chain (a data-task
// publisher sends one request per subscriber). Values and the completion
// reach the subscriber one at a time, in order; after the completion, or
// once the subscription is cancelled, nothing more arrives.
//
// Operators:
//  - map(f): f(value) for each value.
//  - tryMap(f): f returns Foundation::Result<U>; an error ends the stream
//    with that error (the chain above is cancelled with the subscription).
//  - receive(queue) / receive(runLoop): delivers values and completion
//    asynchronously there, in order on a serial queue or the main run loop.
//    Whatever is still queued when the subscription is cancelled is dropped.
//  - eraseToAnyPublisher(): the publisher itself (kept so chains read as
//    the app wrote them).
//  - sink(receiveCompletion, receiveValue) / sink(receiveValue): attaches;
//    the returned AnyCancellable ends the subscription when cancelled or
//    released.
//
// Thread-safe: a chain may be subscribed and cancelled from any thread.
#pragma once

#include "Combine/AnyCancellable.h"
#include "Combine/Subscription.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/RunLoop.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

namespace Combine {

namespace Detail {

template<typename R>
struct ResultValue;
template<typename T>
struct ResultValue<Foundation::Result<T>> {
    using type = T;
};

// The closures of one sink, released when the subscription ends.
template<typename Output>
class SinkState {
public:
    SinkState(std::function<void(Completion)> receiveCompletion, std::function<void(Output)> receiveValue)
        : m_handlers(std::make_shared<Handlers>(Handlers { std::move(receiveCompletion), std::move(receiveValue) }))
    {
    }

    void receive(Output value)
    {
        if (auto handlers = current(); handlers && handlers->receiveValue)
            handlers->receiveValue(std::move(value));
    }

    void receive(Completion completion)
    {
        std::shared_ptr<Handlers> handlers;
        {
            std::lock_guard lock(m_mutex);
            handlers = std::exchange(m_handlers, nullptr);
        }
        if (handlers && handlers->receiveCompletion)
            handlers->receiveCompletion(std::move(completion));
    }

    void release()
    {
        std::shared_ptr<Handlers> handlers;
        std::lock_guard lock(m_mutex);
        handlers = std::exchange(m_handlers, nullptr);
    }

private:
    struct Handlers {
        std::function<void(Completion)> receiveCompletion;
        std::function<void(Output)> receiveValue;
    };

    std::shared_ptr<Handlers> current()
    {
        std::lock_guard lock(m_mutex);
        return m_handlers;
    }

    std::mutex m_mutex;
    std::shared_ptr<Handlers> m_handlers;
};

} // namespace Detail

template<typename Output>
class AnyPublisher {
public:
    using OutputType = Output;
    // Attaches one subscriber: deliver into `subscriber`, stop when
    // `subscription` is cancelled.
    using SubscribeFunction = std::function<void(Subscriber<Output>, const std::shared_ptr<Subscription>&)>;

    explicit AnyPublisher(SubscribeFunction subscribe)
        : m_subscribe(std::make_shared<const SubscribeFunction>(std::move(subscribe)))
    {
    }

    void subscribe(Subscriber<Output> subscriber, const std::shared_ptr<Subscription>& subscription) const
    {
        if (!subscription->isCancelled())
            (*m_subscribe)(std::move(subscriber), subscription);
    }

    template<typename Transform>
    auto map(Transform transform) const
    {
        using U = std::invoke_result_t<Transform, Output>;
        auto upstream = *this;
        return AnyPublisher<U>([upstream, transform](Subscriber<U> downstream, const std::shared_ptr<Subscription>& subscription) {
            upstream.subscribe({ [transform, receiveValue = std::move(downstream.receiveValue)](Output value) {
                                    receiveValue(transform(std::move(value)));
                                },
                                 std::move(downstream.receiveCompletion) },
                               subscription);
        });
    }

    template<typename Transform>
    auto tryMap(Transform transform) const
    {
        using U = typename Detail::ResultValue<std::invoke_result_t<Transform, Output>>::type;
        auto upstream = *this;
        return AnyPublisher<U>([upstream, transform](Subscriber<U> downstream, const std::shared_ptr<Subscription>& subscription) {
            // After a failure nothing more from above goes down, even before
            // the cancellation reaches the top of the chain.
            auto failed = std::make_shared<std::atomic<bool>>(false);
            auto receiveCompletion = downstream.receiveCompletion;
            upstream.subscribe({ [transform, failed, downstream = std::move(downstream)](Output value) {
                                    if (failed->load())
                                        return;
                                    auto result = transform(std::move(value));
                                    if (result.ok()) {
                                        downstream.receiveValue(std::move(result).value());
                                        return;
                                    }
                                    failed->store(true);
                                    downstream.receiveCompletion(Completion::failure(result.error()));
                                },
                                 [failed, receiveCompletion = std::move(receiveCompletion)](Completion completion) {
                                     if (!failed->load())
                                         receiveCompletion(std::move(completion));
                                 } },
                               subscription);
        });
    }

    // receive(on: DispatchQueue). The queue must outlive the subscription
    // (the main and global queues do).
    AnyPublisher receive(Foundation::DispatchQueue& queue) const
    {
        return hop([&queue](std::function<void()> work) { queue.async(std::move(work)); });
    }

    // receive(on: RunLoop.main).
    AnyPublisher receive(Foundation::RunLoop& runLoop) const
    {
        return hop([&runLoop](std::function<void()> work) { runLoop.dispatch(std::move(work)); });
    }

    AnyPublisher eraseToAnyPublisher() const { return *this; }

    AnyCancellable sink(std::function<void(Completion)> receiveCompletion, std::function<void(Output)> receiveValue) const
    {
        auto subscription = Subscription::make();
        auto state = std::make_shared<Detail::SinkState<Output>>(std::move(receiveCompletion), std::move(receiveValue));
        subscription->onCancel([state] { state->release(); });
        std::weak_ptr<Subscription> weakSubscription = subscription;
        subscribe({ [state](Output value) { state->receive(std::move(value)); },
                    [state, weakSubscription](Completion completion) {
                        state->receive(std::move(completion));
                        // Done: let go of everything the chain still holds.
                        if (auto subscription = weakSubscription.lock())
                            subscription->cancel();
                    } },
                  subscription);
        return AnyCancellable([subscription] { subscription->cancel(); });
    }

    AnyCancellable sink(std::function<void(Output)> receiveValue) const { return sink(nullptr, std::move(receiveValue)); }

private:
    template<typename Schedule>
    AnyPublisher hop(Schedule schedule) const
    {
        auto upstream = *this;
        return AnyPublisher([upstream, schedule](Subscriber<Output> downstream, const std::shared_ptr<Subscription>& subscription) {
            std::weak_ptr<Subscription> weakSubscription = subscription;
            auto live = [weakSubscription] {
                auto subscription = weakSubscription.lock();
                return subscription && !subscription->isCancelled();
            };
            // What arrives after the cancellation is dropped here already; what
            // is queued when it comes is dropped on delivery.
            upstream.subscribe({ [schedule, live, receiveValue = std::move(downstream.receiveValue)](Output value) {
                                    if (!live())
                                        return;
                                    schedule([live, receiveValue, value = std::move(value)]() mutable {
                                        if (live())
                                            receiveValue(std::move(value));
                                    });
                                },
                                 [schedule, live, receiveCompletion = std::move(downstream.receiveCompletion)](Completion completion) {
                                     if (!live())
                                         return;
                                     schedule([live, receiveCompletion, completion = std::move(completion)]() mutable {
                                         if (live())
                                             receiveCompletion(std::move(completion));
                                     });
                                 } },
                               subscription);
        });
    }

    std::shared_ptr<const SubscribeFunction> m_subscribe;
};

} // namespace Combine
