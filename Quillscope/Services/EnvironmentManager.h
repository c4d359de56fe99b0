// EnvironmentManager: which environment the app runs in (staging or
// production) and whether the running code is an app extension. Nothing
// persists the values; a fresh process reads production and false.
//
// EnvironmentManager::shared() is made once, on first use, from any thread.
// Its fields are plain values for the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Quillscope {

class AppEnvironment {
public:
    enum class Case { staging, production };

    static const AppEnvironment staging;
    static const AppEnvironment production;

    constexpr explicit AppEnvironment(Case value) : m_case(value) { }
    // init(rawValue:): exactly "staging" or "production", case-sensitively.
    static std::optional<AppEnvironment> fromRawValue(std::string_view rawValue);

    constexpr Case value() const { return m_case; }
    std::string rawValue() const;
    constexpr bool isStaging() const { return m_case == Case::staging; }
    constexpr bool isProduction() const { return m_case == Case::production; }

    constexpr bool operator==(const AppEnvironment&) const = default;

private:
    Case m_case;
};

inline constexpr AppEnvironment AppEnvironment::staging { AppEnvironment::Case::staging };
inline constexpr AppEnvironment AppEnvironment::production { AppEnvironment::Case::production };

class EnvironmentManager {
public:
    static EnvironmentManager& shared();

    AppEnvironment environment = AppEnvironment::production;
    bool isExtensionApp = false;
};

} // namespace Quillscope

// Hashes the raw value.
template<>
struct std::hash<Quillscope::AppEnvironment> {
    std::size_t operator()(const Quillscope::AppEnvironment& environment) const
    {
        return std::hash<std::string>()(environment.rawValue());
    }
};
