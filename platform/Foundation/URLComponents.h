// URLComponents: a URL taken apart into editable pieces and put back
// together, with query items.
//
// Reading goes through URL::withString, so the same text is accepted.
// Setters take plain (decoded) text and percent-encode it for its place;
// query items are encoded so that a name or value can never add a parameter
// or end the query: besides what the query set refuses, '&', '=', '+' and
// '#' are escaped inside names and values. url() and string() are nullopt
// when the pieces do not make a URL (a path that is not absolute while there
// is a host). A plain value type; any thread.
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
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> host;
    std::optional<int> port;

    // Decoded views and setters.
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
    std::string percentEncodedPath;
    std::optional<std::string> percentEncodedQuery;
    std::optional<std::string> percentEncodedFragment;

    std::optional<std::string> string() const;
    std::optional<URL> url() const;
};

} // namespace Foundation
