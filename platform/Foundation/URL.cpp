/*
 * Parses URI references from the outside in: the fragment at the first '#', the query at the first
 * '?', a scheme when ':' comes before any '/', an authority after "//", and the rest as the path.
 * Every part is kept as written and only path() decodes. resolving() and appendingPathComponent()
 * build new text and send it back through withString(), so their results obey the same rules and
 * can be refused.
 */
#include "Foundation/URL.h"

#include "Foundation/CharacterSet.h"
#include "Foundation/HexDigit.h"
#include "Foundation/PercentEncoding.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace Foundation {

namespace {

bool isUnreserved(unsigned char c)
{
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(unsigned char c)
{
    return std::string_view("!$&'()*+,;=").find(char(c)) != std::string_view::npos;
}

bool isAllowedCharacter(unsigned char c)
{
    // Only ASCII bytes pass, so raw UTF-8 must already be percent-encoded.
    return c < 0x80 && (isUnreserved(c) || isSubDelimiter(c) || std::string_view(":/?#[]@%").find(char(c)) != std::string_view::npos);
}

bool isValidScheme(std::string_view scheme)
{
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front())))
        return false;
    return std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
}

bool hasBrackets(std::string_view text)
{
    return text.find_first_of("[]") != std::string_view::npos;
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view input)
{
    // Works on segments: ".." pops the last kept one and never goes above the root, "." is
    // dropped, and a trailing slash is kept when the last segment was a dot segment. Traced:
    // "/a/b/../c/./" keeps a, c and a final empty segment and gives "/a/c/"; "a/b/.." gives "a/".
    std::vector<std::string> output;
    bool absolute = !input.empty() && input.front() == '/';
    size_t position = absolute ? 1 : 0;
    bool trailingSlash = false;
    // Using <= lets the empty final segment after a trailing '/' be read.
    while (position <= input.size()) {
        size_t end = input.find('/', position);
        std::string_view segment = input.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
        bool last = end == std::string_view::npos;
        if (segment == ".") {
            trailingSlash = last;
        } else if (segment == "..") {
            if (!output.empty())
                output.pop_back();
            trailingSlash = last;
        } else {
            output.emplace_back(segment);
            trailingSlash = false;
        }
        if (last)
            break;
        position = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < output.size(); ++i) {
        if (i)
            result += '/';
        result += output[i];
    }
    if (trailingSlash && !result.empty() && result.back() != '/')
        result += '/';
    return result;
}

} // namespace

std::optional<URL> URL::withString(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (!isAllowedCharacter(c))
            return std::nullopt;
        // A '%' needs two hex digits after it, so "%4" at the end or "%G1" is refused.
        if (c == '%' && (i + 2 >= text.size() || hexDigitValue(text[i + 1]) < 0 || hexDigitValue(text[i + 2]) < 0))
            return std::nullopt;
    }
    if (std::count(text.begin(), text.end(), '#') > 1)
        return std::nullopt;

    URL url;
    url.m_string = std::string(text);
    std::string_view rest = text;

    // Splitting at '#' first means a '?' inside the fragment stays in the fragment.
    auto hash = rest.find('#');
    if (hash != std::string_view::npos) {
        url.m_fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    auto question = rest.find('?');
    if (question != std::string_view::npos) {
        url.m_query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if ((url.m_fragment && hasBrackets(*url.m_fragment)) || (url.m_query && hasBrackets(*url.m_query)))
        return std::nullopt;

    // A ':' ends a scheme only when it comes before any '/', so "a/b:c" is a relative path, while
    // "host:80" reads as scheme "host" with path "80".
    auto colon = rest.find_first_of(":/");
    if (colon != std::string_view::npos && rest[colon] == ':') {
        if (!isValidScheme(rest.substr(0, colon)))
            return std::nullopt;
        url.m_scheme = std::string(rest.substr(0, colon));
        rest = rest.substr(colon + 1);
    }

    if (rest.starts_with("//")) {
        rest = rest.substr(2);
        auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        auto at = authority.find('@');
        if (at != std::string_view::npos) {
            if (authority.find('@', at + 1) != std::string_view::npos)
                return std::nullopt;
            std::string_view userInfo = authority.substr(0, at);
            if (hasBrackets(userInfo))
                return std::nullopt;
            // User and password split at the first ':', so a password may itself contain ':'.
            auto separator = userInfo.find(':');
            url.m_user = std::string(userInfo.substr(0, separator));
            if (separator != std::string_view::npos)
                url.m_password = std::string(userInfo.substr(separator + 1));
            authority = authority.substr(at + 1);
        }
        std::string_view portText;
        if (authority.starts_with('[')) {
            auto close = authority.find(']');
            if (close == std::string_view::npos)
                return std::nullopt;
            std::string_view literal = authority.substr(1, close - 1);
            // The literal is stored without brackets; its characters are only checked against a
            // set, not parsed as an address.
            if (literal.empty() || !std::all_of(literal.begin(), literal.end(), [](unsigned char c) {
                    return std::isxdigit(c) || c == ':' || c == '.' || c == 'v' || c == 'V';
                }))
                return std::nullopt;
            url.m_host = std::string(literal);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty() && after.front() != ':')
                return std::nullopt;
            if (!after.empty())
                portText = after.substr(1);
            else
                portText = {};
            if (after == ":")
                portText = {};
        } else {
            if (hasBrackets(authority))
                return std::nullopt;
            // The port follows the last ':'; any ':' left in the host refuses the text, as in
            // "a:b:80". An empty port, as in "host:", gives no port.
            auto portColon = authority.rfind(':');
            url.m_host = std::string(authority.substr(0, portColon));
            if (portColon != std::string_view::npos)
                portText = authority.substr(portColon + 1);
            if (url.m_host->find(':') != std::string::npos)
                return std::nullopt;
        }
        if (!portText.empty()) {
            // At most five digits keeps stoi in range before the 65535 check.
            if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), [](unsigned char c) { return std::isdigit(c); }))
                return std::nullopt;
            int port = std::stoi(std::string(portText));
            if (port > 65535)
                return std::nullopt;
            url.m_port = port;
        }
    }
    if (hasBrackets(rest))
        return std::nullopt;
    url.m_path = std::string(rest);
    return url;
}

URL URL::fileURLWithPath(const std::filesystem::path& path)
{
    auto absolute = std::filesystem::absolute(path).lexically_normal().string();
    auto encoded = addingPercentEncoding(absolute, CharacterSet::urlPathAllowed());
    return *withString("file://" + encoded.value_or("/"));
}

std::string URL::path() const
{
    return removingPercentEncoding(m_path).value_or(m_path);
}

std::string URL::lastPathComponent() const
{
    auto decoded = path();
    // Trailing slashes are dropped but the root stays: "/a/b/" gives "b", "/" gives "/", and a
    // path without '/' is returned whole.
    while (decoded.size() > 1 && decoded.back() == '/')
        decoded.pop_back();
    if (decoded == "/")
        return decoded;
    auto slash = decoded.rfind('/');
    return slash == std::string::npos ? decoded : decoded.substr(slash + 1);
}

std::string URL::pathExtension() const
{
    auto last = lastPathComponent();
    auto dot = last.rfind('.');
    // No extension for ".profile" (dot first) or "a." (dot last); "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0 || dot + 1 == last.size())
        return {};
    return last.substr(dot + 1);
}

bool URL::isFileURL() const
{
    return lowercasedScheme() == "file";
}

std::string URL::lowercasedScheme() const
{
    std::string scheme = m_scheme.value_or("");
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return scheme;
}

std::optional<URL> URL::resolving(std::string_view reference) const
{
    auto relative = withString(reference);
    if (!relative)
        return std::nullopt;
    // A reference with its own scheme is returned as it is, with no dot segments removed.
    if (relative->m_scheme)
        return relative;

    // The authority part of this URL, as written.
    std::string base = m_scheme ? *m_scheme + ":" : "";
    std::string authority;
    if (m_host) {
        // The authority is copied from the text as written, because user, password and port are
        // stored apart; it is found only when "//" directly follows the scheme.
        auto start = m_string.find("//");
        auto afterScheme = m_scheme ? m_scheme->size() + 1 : 0;
        if (start == afterScheme) {
            auto end = m_string.find_first_of("/?#", start + 2);
            authority = m_string.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
    }

    std::string path;
    std::optional<std::string> query;
    // A network-path reference keeps only this URL's scheme.
    if (reference.starts_with("//")) {
        return withString(base + std::string(reference));
    }
    // An empty reference path, as in "?q" or "#f", keeps this path, and this query unless the
    // reference has its own.
    if (relative->m_path.empty()) {
        path = m_path;
        query = relative->m_query ? relative->m_query : m_query;
    } else {
        if (relative->m_path.front() == '/') {
            path = removeDotSegments(relative->m_path);
        } else {
            std::string merged;
            // Merge: a base with an authority and no path gives "/" plus the reference; otherwise
            // the reference replaces whatever follows the base's last '/'. Base "/a/b/c" with
            // "../d" merges to "/a/b/../d" and then becomes "/a/d".
            if (m_host && m_path.empty())
                merged = "/" + relative->m_path;
            else
                merged = m_path.substr(0, m_path.rfind('/') == std::string::npos ? 0 : m_path.rfind('/') + 1) + relative->m_path;
            path = removeDotSegments(merged);
        }
        query = relative->m_query;
    }
    std::string result = base + authority + path;
    if (query)
        result += "?" + *query;
    if (relative->m_fragment)
        result += "#" + *relative->m_fragment;
    // The joined text is parsed again, so a result the parser refuses comes back as nullopt.
    return withString(result);
}

URL URL::appendingPathComponent(std::string_view component) const
{
    std::string encoded = addingPercentEncoding(component, CharacterSet::urlPathAllowed()).value_or("");
    std::string head = m_string;
    std::string tail;
    // Query and fragment are cut off first and put back after the new component.
    auto cut = head.find_first_of("?#", m_scheme ? m_scheme->size() + 1 : 0);
    if (cut != std::string::npos) {
        tail = head.substr(cut);
        head = head.substr(0, cut);
    }
    if (head.empty() || head.back() != '/')
        head += '/';
    if (!encoded.empty() && encoded.front() == '/')
        encoded.erase(0, 1);
    auto url = withString(head + encoded + tail);
    // When the joined text does not parse, this URL is returned unchanged.
    return url ? *url : *this;
}

} // namespace Foundation
