/*
 * Holds a URL's parts in percent-encoded form, copied as written from a parsed URL. Each getter
 * decodes its part, each setter encodes with a character set fitting that part, and string() joins
 * the encoded parts. url() then re-parses that text through URL::withString, so a set of parts
 * that URL refuses gives nullopt.
 */
#include "Foundation/URLComponents.h"

#include "Foundation/CharacterSet.h"
#include "Foundation/PercentEncoding.h"

namespace Foundation {

namespace {

// The query set without the characters that separate items or end the query.
const CharacterSet& queryItemAllowed()
{
    // '&', '=' and '+' are not in the set, so they are escaped inside names and values and cannot
    // be misread as separators.
    static const CharacterSet set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$'()*,;:@/?");
    return set;
}

// What user info may hold as it is (RFC 3986 unreserved and sub-delims).
const CharacterSet& userInfoAllowed()
{
    // ':' and '@' are not in the set, so a user containing ':' is escaped and cannot be taken for
    // the password separator.
    static const CharacterSet set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=");
    return set;
}

std::string decoded(const std::string& text)
{
    // Text that does not decode is returned as it is.
    return removingPercentEncoding(text).value_or(text);
}

std::optional<std::string> decoded(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    return decoded(*text);
}

std::optional<std::string> encoded(const std::optional<std::string>& text, const CharacterSet& allowed)
{
    if (!text)
        return std::nullopt;
    return addingPercentEncodingOfBytes(*text, allowed);
}

} // namespace

std::optional<URLComponents> URLComponents::withString(std::string_view text)
{
    auto url = URL::withString(text);
    if (!url)
        return std::nullopt;
    return URLComponents(*url);
}

// URL does not decode user, password or host, so they arrive here already in encoded form, and the
// host comes without brackets.
URLComponents::URLComponents(const URL& url)
    : scheme(url.scheme())
    , port(url.port())
    , percentEncodedUser(url.user())
    , percentEncodedPassword(url.password())
    , percentEncodedHost(url.host())
    , percentEncodedPath(url.percentEncodedPath())
    , percentEncodedQuery(url.query())
    , percentEncodedFragment(url.fragment())
{
}

std::optional<std::string> URLComponents::user() const
{
    return decoded(percentEncodedUser);
}

void URLComponents::setUser(std::optional<std::string> user)
{
    percentEncodedUser = encoded(user, userInfoAllowed());
}

std::optional<std::string> URLComponents::password() const
{
    return decoded(percentEncodedPassword);
}

void URLComponents::setPassword(std::optional<std::string> password)
{
    percentEncodedPassword = encoded(password, userInfoAllowed());
}

std::optional<std::string> URLComponents::host() const
{
    return decoded(percentEncodedHost);
}

void URLComponents::setHost(std::optional<std::string> host)
{
    // An IPv6 literal is written as it is, between brackets.
    percentEncodedHost = host && host->find(':') != std::string::npos ? host : encoded(host, CharacterSet::urlHostAllowed());
}

std::string URLComponents::path() const
{
    return decoded(percentEncodedPath);
}

void URLComponents::setPath(std::string_view path)
{
    // When encoding fails the path becomes empty.
    percentEncodedPath = addingPercentEncoding(path, CharacterSet::urlPathAllowed()).value_or("");
}

std::optional<std::string> URLComponents::query() const
{
    if (!percentEncodedQuery)
        return std::nullopt;
    return decoded(*percentEncodedQuery);
}

void URLComponents::setQuery(std::optional<std::string> query)
{
    percentEncodedQuery = query ? addingPercentEncoding(*query, CharacterSet::urlQueryAllowed()) : std::nullopt;
}

std::optional<std::string> URLComponents::fragment() const
{
    if (!percentEncodedFragment)
        return std::nullopt;
    return decoded(*percentEncodedFragment);
}

void URLComponents::setFragment(std::optional<std::string> fragment)
{
    percentEncodedFragment = fragment ? addingPercentEncoding(*fragment, CharacterSet::urlFragmentAllowed()) : std::nullopt;
}

std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const
{
    if (!percentEncodedQuery)
        return std::nullopt;
    std::vector<URLQueryItem> items;
    const std::string& query = *percentEncodedQuery;
    // An empty query gives no items, not one empty item.
    if (query.empty())
        return items;
    size_t start = 0;
    for (;;) {
        size_t end = query.find('&', start);
        std::string piece = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Each piece splits at its first '=': "a&b=1&c=" gives a with no value, b with "1", and c
        // with "".
        auto equals = piece.find('=');
        if (equals == std::string::npos)
            items.push_back({ decoded(piece), std::nullopt });
        else
            items.push_back({ decoded(piece.substr(0, equals)), decoded(piece.substr(equals + 1)) });
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return items;
}

void URLComponents::setQueryItems(std::optional<std::vector<URLQueryItem>> items)
{
    if (!items) {
        percentEncodedQuery.reset();
        return;
    }
    std::string query;
    for (auto& item : *items) {
        // The '&' goes before every item but the first, even when the text so far is empty, so an
        // item with empty name and no value followed by "b" gives "&b", and both items survive a
        // round trip.
        if (!query.empty() || &item != &items->front())
            query += '&';
        query += addingPercentEncodingOfBytes(item.name, queryItemAllowed());
        if (item.value)
            query += "=" + addingPercentEncodingOfBytes(*item.value, queryItemAllowed());
    }
    // An empty list still sets a present but empty query, unlike nullopt.
    percentEncodedQuery = query;
}

std::optional<std::string> URLComponents::string() const
{
    std::string text;
    if (scheme)
        text += *scheme + ":";
    // The authority, and with it user and password, is written only when there is a host; a
    // password without a user is left out.
    if (percentEncodedHost) {
        text += "//";
        if (percentEncodedUser) {
            text += *percentEncodedUser;
            if (percentEncodedPassword)
                text += ":" + *percentEncodedPassword;
            text += "@";
        }
        bool literal = percentEncodedHost->find(':') != std::string::npos;
        // A host containing ':' is taken for an IPv6 literal and put in brackets.
        text += literal ? "[" + *percentEncodedHost + "]" : *percentEncodedHost;
        if (port)
            text += ":" + std::to_string(*port);
        // With an authority present, a path not starting with '/' would run into the host, so the
        // parts cannot form a URL.
        if (!percentEncodedPath.empty() && percentEncodedPath.front() != '/')
            return std::nullopt;
    }
    text += percentEncodedPath;
    if (percentEncodedQuery)
        text += "?" + *percentEncodedQuery;
    if (percentEncodedFragment)
        text += "#" + *percentEncodedFragment;
    return text;
}

std::optional<URL> URLComponents::url() const
{
    auto text = string();
    if (!text)
        return std::nullopt;
    return URL::withString(*text);
}

} // namespace Foundation
