// URLMethod: the HTTP methods the service layer sends, with their texts.
//
//   URLMethod::POST.rawValue()            // "POST"
//   URLMethod::fromRawValue("PATCH")      // URLMethod::PATCH; "patch" or "HEAD" give nullopt
//
// A value type; any thread.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Quillscope {

class URLMethod {
public:
    enum class Case { GET, POST, DELETE, PUT, PATCH };

    static const URLMethod GET;
    static const URLMethod POST;
    static const URLMethod DELETE;
    static const URLMethod PUT;
    static const URLMethod PATCH;

    static const std::array<URLMethod, 5>& allCases();
    // init(rawValue:): the whole text, exactly as written (case-sensitive).
    static std::optional<URLMethod> fromRawValue(std::string_view);

    constexpr explicit URLMethod(Case value) : m_case(value) { }
    constexpr Case value() const { return m_case; }
    std::string rawValue() const;

    constexpr bool operator==(const URLMethod&) const = default;

private:
    Case m_case;
};

inline constexpr URLMethod URLMethod::GET { URLMethod::Case::GET };
inline constexpr URLMethod URLMethod::POST { URLMethod::Case::POST };
inline constexpr URLMethod URLMethod::DELETE { URLMethod::Case::DELETE };
inline constexpr URLMethod URLMethod::PUT { URLMethod::Case::PUT };
inline constexpr URLMethod URLMethod::PATCH { URLMethod::Case::PATCH };

} // namespace Quillscope

// Hashed by its text.
template<>
struct std::hash<Quillscope::URLMethod> {
    std::size_t operator()(const Quillscope::URLMethod& method) const { return std::hash<std::string>()(method.rawValue()); }
};
