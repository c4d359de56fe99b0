// HTTPURLResponse: what an HTTP server answered: the final URL (after
// redirects), status code and header fields (case-insensitive names;
// repeated fields joined with ", "). A plain value type.
#pragma once

#include "Foundation/URL.h"
#include "Foundation/URLRequest.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Foundation {

struct HTTPURLResponse {
    URL url;
    int statusCode = 0;
    HTTPHeaderFields allHeaderFields;

    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const { return allHeaderFields.value(field); }
    // From Content-Type: "text/html; charset=utf-8" -> "text/html" and "utf-8".
    std::optional<std::string> mimeType() const;
    std::optional<std::string> textEncodingName() const;
    // Content-Length, or -1 when the server did not say.
    std::int64_t expectedContentLength() const;

    static std::string localizedStringForStatusCode(int statusCode);
};

} // namespace Foundation
