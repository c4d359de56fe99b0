// URL: a parsed URL value, with the platform's strictness.
//
// URL::withString(text) accepts only RFC 3986 URI references: no spaces, no
// characters outside the allowed set, every '%' followed by two hex digits,
// at most one '#', a numeric port. It keeps the text exactly as given
// (absoluteString() is the input) and does not normalise, lowercase or
// percent-encode anything. Relative references ("path/page", "/a?b") are
// accepted and have no scheme or host. Empty text is refused.
//
// path() is percent-decoded (PercentEncoding.h); query() and fragment() are
// as written. A plain value type; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Foundation {

class URL {
public:
    static std::optional<URL> withString(std::string_view text);
    static URL fileURLWithPath(const std::filesystem::path&);

    const std::string& absoluteString() const { return m_string; }
    const std::string& description() const { return m_string; }

    const std::optional<std::string>& scheme() const { return m_scheme; }
    const std::optional<std::string>& user() const { return m_user; }
    const std::optional<std::string>& password() const { return m_password; }
    // Without the brackets of an IPv6 literal.
    const std::optional<std::string>& host() const { return m_host; }
    const std::optional<int>& port() const { return m_port; }
    std::string path() const;                 // percent-decoded
    const std::string& percentEncodedPath() const { return m_path; }
    const std::optional<std::string>& query() const { return m_query; }
    const std::optional<std::string>& fragment() const { return m_fragment; }
    std::string lastPathComponent() const;
    std::string pathExtension() const;

    bool isFileURL() const;
    // The scheme in lower case, "" when there is none.
    std::string lowercasedScheme() const;

    // A URL resolved against this one (RFC 3986 section 5), e.g. a redirect's
    // Location or a relative link; nullopt when `reference` is not a URL.
    std::optional<URL> resolving(std::string_view reference) const;
    URL appendingPathComponent(std::string_view component) const;

    bool operator==(const URL& other) const { return m_string == other.m_string; }

private:
    URL() = default;

    std::string m_string;
    std::optional<std::string> m_scheme;
    std::optional<std::string> m_user;
    std::optional<std::string> m_password;
    std::optional<std::string> m_host;
    std::optional<int> m_port;
    std::string m_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

} // namespace Foundation
