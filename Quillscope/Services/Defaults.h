// Defaults: typed keys over the standard user-defaults suite.
//
// A key has a name, a value type and a default value. Making a key registers
// its default in the standard suite, so a read answers the stored value, or
// the default when nothing (or a value of another type) is stored. Keys are
// made once, on first use, through accessors such as isOnboardingShown().
//
// Thread-safe as UserDefaults is; the app uses it on the main thread.
#pragma once

#include "Foundation/UserDefaults.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace Quillscope {

template<typename T>
class DefaultsKey {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>
            || std::is_same_v<T, std::string> || std::is_same_v<T, Foundation::Data>,
        "a preference holds a Bool, an integer, a real, a text or data");

public:
    DefaultsKey(std::string name, T defaultValue)
        : m_name(std::move(name))
        , m_defaultValue(std::move(defaultValue))
    {
        Foundation::UserDefaults::standard().registerDefaults({ { m_name, Foundation::Value(m_defaultValue) } });
    }

    const std::string& name() const { return m_name; }
    const T& defaultValue() const { return m_defaultValue; }

private:
    std::string m_name;
    T m_defaultValue;
};

class Defaults {
public:
    template<typename T>
    static T get(const DefaultsKey<T>& key)
    {
        auto stored = Foundation::UserDefaults::standard().objectForKey(key.name());
        if (!stored)
            return key.defaultValue();
        if constexpr (std::is_same_v<T, bool>) {
            return stored->isBool() ? *stored->asBool() : key.defaultValue();
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return stored->isInteger() ? *stored->asInteger() : key.defaultValue();
        } else if constexpr (std::is_same_v<T, double>) {
            return stored->isNumber() ? *stored->asDouble() : key.defaultValue();
        } else if constexpr (std::is_same_v<T, std::string>) {
            return stored->asString() ? *stored->asString() : key.defaultValue();
        } else {
            return stored->asData() ? *stored->asData() : key.defaultValue();
        }
    }

    template<typename T>
    static void set(const DefaultsKey<T>& key, T value)
    {
        Foundation::UserDefaults::standard().set(Foundation::Value(std::move(value)), key.name());
    }
};

// "isOnboardingShown": whether the user has finished onboarding (Bool, default false).
const DefaultsKey<bool>& isOnboardingShown();

} // namespace Quillscope
