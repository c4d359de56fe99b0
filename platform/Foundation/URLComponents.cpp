#include "Foundation/URLComponents.h"

#include "Foundation/CharacterSet.h"
#include "Foundation/PercentEncoding.h"

namespace Foundation {

namespace {

// The query set without the characters that separate items or end the query.
const CharacterSet& queryItemAllowed()
{
    static const CharacterSet set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$'()*,;:@/?");
    return set;
}

std::string decoded(const std::string& text)
{
    return removingPercentEncoding(text).value_or(text);
}

} // namespace

std::optional<URLComponents> URLComponents::withString(std::string_view text)
{
    auto url = URL::withString(text);
    if (!url)
        return std::nullopt;
    return URLComponents(*url);
}

URLComponents::URLComponents(const URL& url)
    : scheme(url.scheme())
    , user(url.user())
    , password(url.password())
    , host(url.host())
    , port(url.port())
    , percentEncodedPath(url.percentEncodedPath())
    , percentEncodedQuery(url.query())
    , percentEncodedFragment(url.fragment())
{
}

std::string URLComponents::path() const
{
    return decoded(percentEncodedPath);
}

void URLComponents::setPath(std::string_view path)
{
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
    if (query.empty())
        return items;
    size_t start = 0;
    for (;;) {
        size_t end = query.find('&', start);
        std::string piece = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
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
        if (!query.empty() || &item != &items->front())
            query += '&';
        query += addingPercentEncoding(item.name, queryItemAllowed()).value_or("");
        if (item.value)
            query += "=" + addingPercentEncoding(*item.value, queryItemAllowed()).value_or("");
    }
    percentEncodedQuery = query;
}

std::optional<std::string> URLComponents::string() const
{
    std::string text;
    if (scheme)
        text += *scheme + ":";
    if (host) {
        text += "//";
        if (user) {
            text += addingPercentEncoding(*user, CharacterSet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=")).value_or("");
            if (password)
                text += ":" + addingPercentEncoding(*password, CharacterSet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=")).value_or("");
            text += "@";
        }
        bool literal = host->find(':') != std::string::npos;
        text += literal ? "[" + *host + "]" : addingPercentEncoding(*host, CharacterSet::urlHostAllowed()).value_or("");
        if (port)
            text += ":" + std::to_string(*port);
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
