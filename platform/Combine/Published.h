// Published<T>: a property that publishes its changes (Swift's @Published).
//
//     Combine::Published<OnboardingPage> page { *this, OnboardingPage::p1 };  // in an ObservableObject
//     page = OnboardingPage::p2;          // or page.set(...)
//     page.get();                         // the stored value
//     page.publisher().sink(...);         // $page
//
// publisher() delivers the current value at once when a subscriber attaches,
// then every assigned value (also one equal to the old value) at will-set:
// the owner's objectWillChange is sent first, then the subscribers get the
// new value while get() still answers the old one, then it is stored.
//
// Assign and read on one thread (the main thread for view models);
// subscribers may attach and cancel from any thread.
#pragma once

#include "Combine/ObservableObject.h"

#include <memory>
#include <mutex>

namespace Combine {

template<typename T>
class Published {
public:
    Published(ObservableObject& owner, T initial)
        : m_owner(&owner.objectWillChange())
        , m_state(std::make_shared<State>(std::move(initial)))
    {
    }
    explicit Published(T initial)
        : m_state(std::make_shared<State>(std::move(initial)))
    {
    }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return m_state->value; }
    operator const T&() const { return get(); }

    Published& operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

    void set(T value)
    {
        if (m_owner)
            m_owner->send();
        m_state->subject.send(value);
        std::lock_guard lock(m_state->mutex);
        m_state->value = std::move(value);
    }

    // $property
    AnyPublisher<T> publisher() const
    {
        auto state = m_state;
        return AnyPublisher<T>([state](Subscriber<T> subscriber, const std::shared_ptr<Subscription>& subscription) {
            T current = [&] {
                std::lock_guard lock(state->mutex);
                return state->value;
            }();
            auto receiveValue = subscriber.receiveValue;
            state->subject.eraseToAnyPublisher().subscribe(std::move(subscriber), subscription);
            receiveValue(std::move(current));
        });
    }

private:
    struct State {
        explicit State(T initial) : value(std::move(initial)) { }
        std::mutex mutex;
        T value;
        PassthroughSubject<T> subject;
    };

    const ObservableObjectPublisher* m_owner { nullptr };
    std::shared_ptr<State> m_state;
};

} // namespace Combine
