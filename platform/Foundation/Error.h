// The one error type that crosses module boundaries, and the result value that
// carries either a value or an error.
//
// Error mirrors the platform's error objects: a domain, a code, user info and a
// localised description. Nothing in the project throws across a module
// boundary; operations that can fail return Result<T>.
#pragma once

#include "Foundation/Check.h"

#include <map>
#include <string>
#include <utility>
#include <variant>

namespace Foundation {

struct Error {
    std::string domain;
    long code = 0;
    std::map<std::string, std::string> userInfo;

    static constexpr const char* LocalizedDescriptionKey = "NSLocalizedDescription";

    static Error make(std::string domain, long code, std::string description)
    {
        Error error { std::move(domain), code, {} };
        error.userInfo[LocalizedDescriptionKey] = std::move(description);
        return error;
    }

    // The user-info description when there is one, otherwise the platform's
    // generic "The operation couldn't be completed. (domain error code.)".
    std::string localizedDescription() const;
    // NSError's description: Error Domain=<domain> Code=<code> "<localised
    // description>" UserInfo={key=value, ...} (the user info part only when
    // there is some).
    std::string description() const;
    // The user info as the platform prints a dictionary: {\n    key = value;\n}.
    std::string userInfoDescription() const;

    bool operator==(const Error&) const = default;
};

template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_storage(std::in_place_index<0>, std::move(value)) { }
    Result(Error error) : m_storage(std::in_place_index<1>, std::move(error)) { }

    bool ok() const { return m_storage.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() &
    {
        QS_CHECK(ok(), "Result::value() on an error");
        return std::get<0>(m_storage);
    }
    const T& value() const&
    {
        QS_CHECK(ok(), "Result::value() on an error");
        return std::get<0>(m_storage);
    }
    T&& value() &&
    {
        QS_CHECK(ok(), "Result::value() on an error");
        return std::get<0>(std::move(m_storage));
    }
    const Error& error() const
    {
        QS_CHECK(!ok(), "Result::error() on a value");
        return std::get<1>(m_storage);
    }

private:
    std::variant<T, Error> m_storage;
};

// For operations that succeed with nothing to return.
struct Nothing {
    bool operator==(const Nothing&) const = default;
};
using VoidResult = Result<Nothing>;

} // namespace Foundation
