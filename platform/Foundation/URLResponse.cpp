/*
 * Reads the Content-Type and Content-Length headers of an HTTP response into parsed values and
 * maps a status code to a short phrase, with local helpers that trim blanks and lowercase ASCII.
 */
#include "Foundation/URLResponse.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace Foundation {

namespace {

std::string trimmed(std::string text)
{
    auto begin = text.find_first_not_of(" \t");
    auto end = text.find_last_not_of(" \t");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

// Takes the text before the first ';', trims it and lowercases it: "Text/HTML ; charset=UTF-8"
// gives "text/html", and a header holding only parameters gives nullopt.
std::optional<std::string> HTTPURLResponse::mimeType() const
{
    auto type = valueForHTTPHeaderField("Content-Type");
    if (!type)
        return std::nullopt;
    auto value = lowercased(trimmed(type->substr(0, type->find(';'))));
    if (value.empty())
        return std::nullopt;
    return value;
}

std::optional<std::string> HTTPURLResponse::textEncodingName() const
{
    auto type = valueForHTTPHeaderField("Content-Type");
    if (!type)
        return std::nullopt;
    // Lowercasing the whole header first lets "Charset=" match too; the value runs to the next ';'
    // or the end, then loses blanks and quotes, so `charset="UTF-8"` gives "utf-8".
    auto lower = lowercased(*type);
    auto at = lower.find("charset=");
    if (at == std::string::npos)
        return std::nullopt;
    auto value = trimmed(lower.substr(at + 8, lower.find(';', at) - (at + 8)));
    value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
    if (value.empty())
        return std::nullopt;
    return value;
}

std::int64_t HTTPURLResponse::expectedContentLength() const
{
    auto length = valueForHTTPHeaderField("Content-Length");
    // Only a non-empty run of digits counts: "12a", "-1" and " 12" all give -1.
    if (!length || length->empty() || !std::all_of(length->begin(), length->end(), [](unsigned char c) { return std::isdigit(c); }))
        return -1;
    return std::strtoll(length->c_str(), nullptr, 10);
}

std::string HTTPURLResponse::localizedStringForStatusCode(int statusCode)
{
    switch (statusCode) {
    case 200: return "no error";
    case 201: return "created";
    case 204: return "no content";
    case 301: return "moved permanently";
    case 302: return "found";
    case 304: return "not modified";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 429: return "too many requests";
    case 500: return "internal server error";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    // Unlisted codes fall back to their hundred: 418 gives "client error", 599 "server error", and
    // anything below 300, 1xx included, "success".
    default:
        if (statusCode >= 500)
            return "server error";
        if (statusCode >= 400)
            return "client error";
        if (statusCode >= 300)
            return "redirected";
        return "success";
    }
}

} // namespace Foundation
