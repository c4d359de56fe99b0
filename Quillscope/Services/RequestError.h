// RequestError: the service layer's request failures.
//
// Cases with an optional text (timeOut ... parse) and three without
// (invalidUrl, unauthorized, invalidData). Two values are equal when they are
// the same case, whatever their texts. As a Foundation::Error (error()) it
// has the domain "Quillscope.RequestError" and the case's position as its
// code, and no text of its own, so it shows the platform's generic message;
// from() reads the case back (its text does not travel).
//
// The JSON client reports a few failures with it (see APIClientCombine.h);
// everything else passes the platform's errors through. A value type.
#pragma once

#include "Foundation/Error.h"

#include <optional>
#include <string>

namespace Quillscope {

class RequestError {
public:
    enum class Case { timeOut, unknown, cancelled, generic, noConnection, uploadFailed, cacheRule, parse, invalidUrl, unauthorized, invalidData };

    static constexpr const char* domain = "Quillscope.RequestError";

    static RequestError timeOut(std::optional<std::string> text = {}) { return { Case::timeOut, std::move(text) }; }
    static RequestError unknown(std::optional<std::string> text = {}) { return { Case::unknown, std::move(text) }; }
    static RequestError cancelled(std::optional<std::string> text = {}) { return { Case::cancelled, std::move(text) }; }
    static RequestError generic(std::optional<std::string> text = {}) { return { Case::generic, std::move(text) }; }
    static RequestError noConnection(std::optional<std::string> text = {}) { return { Case::noConnection, std::move(text) }; }
    static RequestError uploadFailed(std::optional<std::string> text = {}) { return { Case::uploadFailed, std::move(text) }; }
    static RequestError cacheRule(std::optional<std::string> text = {}) { return { Case::cacheRule, std::move(text) }; }
    static RequestError parse(std::optional<std::string> text = {}) { return { Case::parse, std::move(text) }; }
    static RequestError invalidUrl() { return { Case::invalidUrl, std::nullopt }; }
    static RequestError unauthorized() { return { Case::unauthorized, std::nullopt }; }
    static RequestError invalidData() { return { Case::invalidData, std::nullopt }; }

    Case kind() const { return m_case; }
    const std::optional<std::string>& text() const { return m_text; }

    Foundation::Error error() const;
    static std::optional<RequestError> from(const Foundation::Error&);

    bool operator==(const RequestError& other) const { return m_case == other.m_case; }

private:
    RequestError(Case kind, std::optional<std::string> text) : m_case(kind), m_text(std::move(text)) { }

    Case m_case;
    std::optional<std::string> m_text;
};

} // namespace Quillscope
