// PassthroughSubject: a publisher the owner drives by hand. send(value)
// hands the value to every subscriber attached at that moment, on the
// sending thread, in the order they attached; a subscriber that attaches
// later sees only later values. It never completes by itself.
//
// Subscribers may attach and cancel from any thread, also from inside a
// delivery; send() is called from one thread at a time.
#pragma once

#include "Combine/AnyPublisher.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace Combine {

template<typename Output>
class PassthroughSubject {
public:
    PassthroughSubject() : m_state(std::make_shared<State>()) { }
    PassthroughSubject(const PassthroughSubject&) = delete;
    PassthroughSubject& operator=(const PassthroughSubject&) = delete;

    void send(const Output& value) const
    {
        std::map<std::uint64_t, std::function<void(Output)>> receivers;
        {
            std::lock_guard lock(m_state->mutex);
            for (auto& [id, subscriber] : m_state->subscribers)
                receivers.emplace(id, subscriber.receiveValue);
        }
        for (auto& [id, receiveValue] : receivers)
            receiveValue(value);
    }

    // The subject as a publisher; it may outlive the subject (it then
    // delivers nothing).
    AnyPublisher<Output> eraseToAnyPublisher() const
    {
        std::weak_ptr<State> weakState = m_state;
        return AnyPublisher<Output>([weakState](Subscriber<Output> subscriber, const std::shared_ptr<Subscription>& subscription) {
            auto state = weakState.lock();
            if (!state)
                return;
            std::uint64_t id;
            {
                std::lock_guard lock(state->mutex);
                id = state->nextID++;
                state->subscribers.emplace(id, std::move(subscriber));
            }
            subscription->onCancel([weakState, id] {
                if (auto state = weakState.lock()) {
                    Subscriber<Output> removed; // released outside the lock
                    std::lock_guard lock(state->mutex);
                    if (auto it = state->subscribers.find(id); it != state->subscribers.end()) {
                        removed = std::move(it->second);
                        state->subscribers.erase(it);
                    }
                }
            });
        });
    }

    AnyCancellable sink(std::function<void(Output)> receiveValue) const { return eraseToAnyPublisher().sink(std::move(receiveValue)); }

    std::size_t subscriberCount() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->subscribers.size();
    }

private:
    struct State {
        std::mutex mutex;
        std::uint64_t nextID { 1 };
        std::map<std::uint64_t, Subscriber<Output>> subscribers;
    };
    std::shared_ptr<State> m_state;
};

} // namespace Combine
