// Key-value observation of one property: NSKeyValueObservation tokens and the
// ObservableProperty that platform classes keep for a property they let the
// app observe (a controller's isPictureInPicturePossible, a web view's url).
//
// observe() registers a handler and returns the token; the handler runs on
// every change of the value (not on sets to the same value) until the token
// is invalidated or destroyed. With the initial option it also runs at once,
// with the current value as the new value. A token may outlive the property
// (it then does nothing). Handlers run on the thread that changes the value;
// a handler may invalidate tokens or change the value again (the nested
// change is delivered at once; the rest of the outer round still reports the
// outer change).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Foundation {

enum KeyValueObservingOptions : unsigned {
    NSKeyValueObservingOptionNew = 1u << 0,
    NSKeyValueObservingOptionOld = 1u << 1,
    NSKeyValueObservingOptionInitial = 1u << 2,
};

template<typename T>
struct KeyValueObservedChange {
    std::optional<T> newValue; // present with the New option
    std::optional<T> oldValue; // present with the Old option, except on the initial call
};

class NSKeyValueObservation {
public:
    explicit NSKeyValueObservation(std::function<void()> cancel) : m_cancel(std::move(cancel)) { }
    ~NSKeyValueObservation() { invalidate(); }
    NSKeyValueObservation(const NSKeyValueObservation&) = delete;
    NSKeyValueObservation& operator=(const NSKeyValueObservation&) = delete;

    void invalidate()
    {
        if (auto cancel = std::exchange(m_cancel, nullptr))
            cancel();
    }

private:
    std::function<void()> m_cancel;
};

template<typename T>
class ObservableProperty {
public:
    using Handler = std::function<void(const KeyValueObservedChange<T>&)>;

    explicit ObservableProperty(T initial) : m_state(std::make_shared<State>(State { std::move(initial), {}, 0 })) { }

    const T& get() const { return m_state->value; }

    // Stores the value and tells the observers when it changed.
    void set(T value)
    {
        if (m_state->value == value)
            return;
        T old = std::exchange(m_state->value, std::move(value));
        T current = m_state->value;
        // Copy the handlers: a handler may add or remove observations.
        std::vector<std::pair<std::uint64_t, Entry>> entries(m_state->observers.begin(), m_state->observers.end());
        auto state = m_state;
        for (auto& [id, entry] : entries) {
            if (!state->observers.count(id))
                continue;
            KeyValueObservedChange<T> change;
            if (entry.options & NSKeyValueObservingOptionNew)
                change.newValue = current;
            if (entry.options & NSKeyValueObservingOptionOld)
                change.oldValue = old;
            entry.handler(change);
        }
    }

    std::shared_ptr<NSKeyValueObservation> observe(unsigned options, Handler handler)
    {
        auto id = ++m_state->lastID;
        m_state->observers.emplace(id, Entry { options, handler });
        std::weak_ptr<State> weakState = m_state;
        auto token = std::make_shared<NSKeyValueObservation>([weakState, id] {
            if (auto state = weakState.lock())
                state->observers.erase(id);
        });
        if (options & NSKeyValueObservingOptionInitial) {
            KeyValueObservedChange<T> change;
            if (options & NSKeyValueObservingOptionNew)
                change.newValue = m_state->value;
            handler(change);
        }
        return token;
    }

    std::size_t observerCount() const { return m_state->observers.size(); }

private:
    struct Entry {
        unsigned options;
        Handler handler;
    };
    struct State {
        T value;
        std::map<std::uint64_t, Entry> observers;
        std::uint64_t lastID;
    };
    std::shared_ptr<State> m_state;
};

} // namespace Foundation
