// URLComponents: a URL taken apart into editable pieces and put back
// together, with query items.
//
// Reading goes through URL::withString, so the same text is accepted. Every
// piece is kept as written (percentEncoded...), so the pieces that were not
// changed come back exactly as they were: "us%40er" stays "us%40er", never
// "us%2540er". The plain accessors decode; setters take plain (decoded)
// text and percent-encode it for its place. Query items are encoded so that
// a name or value can never add a parameter or end the query: besides what
// the query set refuses, '&', '=', '+' and '#' are escaped inside names and
// values; bytes that are not UTF-8 are escaped one by one ("%FF"). url() and
// string() are nullopt when the pieces do not make a URL (a path that is not
// absolute while there is a host). A plain value type; any thread.
#pragma once

#include "Foundation/URL.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Foundation {

struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;
    bool operator==(const URLQueryItem&) const = default;
};

class URLComponents {
public:
    URLComponents() = default;
    static std::optional<URLComponents> withString(std::string_view);
    explicit URLComponents(const URL&);

    std::optional<std::string> scheme;
    std::optional<int> port;

    // Decoded views and setters.
    std::optional<std::string> user() const;
    void setUser(std::optional<std::string>);
    std::optional<std::string> password() const;
    void setPassword(std::optional<std::string>);
    // Without the brackets of an IPv6 literal.
    std::optional<std::string> host() const;
    void setHost(std::optional<std::string>);
    std::string path() const;
    void setPath(std::string_view);
    std::optional<std::string> query() const;
    void setQuery(std::optional<std::string>);
    std::optional<std::string> fragment() const;
    void setFragment(std::optional<std::string>);
    // Items in order; nullopt when there is no query. An item without '=' has no value.
    std::optional<std::vector<URLQueryItem>> queryItems() const;
    void setQueryItems(std::optional<std::vector<URLQueryItem>>);

    // As written (percent-encoded).
    std::optional<std::string> percentEncodedUser;
    std::optional<std::string> percentEncodedPassword;
    std::optional<std::string> percentEncodedHost;
    std::string percentEncodedPath;
    std::optional<std::string> percentEncodedQuery;
    std::optional<std::string> percentEncodedFragment;

    std::optional<std::string> string() const;
    std::optional<URL> url() const;
};

} // namespace Foundation
