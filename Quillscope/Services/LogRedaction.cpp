#include "Services/LogRedaction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace Quillscope {

namespace {

bool isSchemeCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// What an address may hold: visible ASCII but the characters that cannot
// appear in one (and that end it in running text).
bool isAddressCharacter(char c)
{
    auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F && std::string_view("\"<>\\^`{|}").find(c) == std::string_view::npos;
}

// Every "%XX" escape decoded, whatever bytes result: a name or value that is
// not valid UTF-8 once decoded still has its secret found.
std::string percentDecodedBytes(std::string_view text)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        c = char(std::tolower(static_cast<unsigned char>(c)));
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            result += char(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

// Addresses inside addresses (a "next=" or "redirect_uri=" value, an archive's
// path) are redacted in turn, this many deep; deeper ones are hidden whole, so
// that no line can run the stack down.
constexpr int MostNestedAddresses = 8;

std::string redactedText(std::string_view text, int depth);

// A value that may be an address itself (a "next=" or "redirect_uri=" value, an
// archive's path), as it stands or percent-encoded ("next=https%3A%2F%2Fann%3Apw%40h"):
// one that is, redacted where it stands as text, and hidden whole where it is
// encoded (re-encoding the redacted text would make it no easier to read than
// the name alone). Absent when the value holds no address.
std::optional<std::string> redactedNestedAddress(std::string_view value, int depth)
{
    if (value.find("://") != std::string_view::npos)
        return depth < MostNestedAddresses ? redactedText(value, depth + 1) : std::string(RedactedText);
    auto decoded = percentDecodedBytes(value);
    if (decoded.find("://") != std::string::npos && (depth >= MostNestedAddresses || redactedText(decoded, depth + 1) != decoded))
        return RedactedText;
    return std::nullopt;
}

// "name=value&name=value" with the values of secret names hidden. Items may be
// separated by ";" too, as older forms and some servers write them.
std::string redactedItems(std::string_view items, int depth)
{
    std::string result;
    std::size_t start = 0;
    while (start <= items.size()) {
        auto end = std::min(items.find_first_of("&;", start), items.size());
        auto item = items.substr(start, end - start);
        auto equals = item.find('=');
        auto name = item.substr(0, equals);
        if (equals == std::string_view::npos) {
            result += item;
        } else if (isSecretName(percentDecodedBytes(name))) {
            result += std::string(name) + "=" + RedactedText;
        } else {
            auto value = item.substr(equals + 1);
            result += std::string(name) + "=" + redactedNestedAddress(value, depth).value_or(std::string(value));
        }
        if (end == items.size())
            break;
        result += items[end];
        start = end + 1;
    }
    return result;
}

// A path: an address inside it is redacted, and the parameters a segment may
// carry after ";" (";jsessionid=...") are items like the query's.
std::string redactedPath(std::string_view path, int depth)
{
    if (auto nested = redactedNestedAddress(path, depth))
        return *nested;
    std::string result;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = std::min(path.find('/', start), path.size());
        auto segment = path.substr(start, end - start);
        auto parameters = segment.find(';');
        result += segment.substr(0, parameters);
        if (parameters != std::string_view::npos)
            result += ";" + redactedItems(segment.substr(parameters + 1), depth);
        if (end == path.size())
            break;
        result += '/';
        start = end + 1;
    }
    return result;
}

// One address (from its scheme to its end) with its secrets hidden.
std::string redactedAddress(std::string_view address, int depth)
{
    auto separator = address.find("://");
    std::string result(address.substr(0, separator + 3));
    auto rest = address.substr(separator + 3);
    auto authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    auto authority = rest.substr(0, authorityEnd);
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        result += std::string(RedactedText) + std::string(authority.substr(at));
    else
        result += authority;
    rest = rest.substr(authorityEnd);
    auto query = rest.find('?');
    auto fragment = rest.find('#');
    if (query != std::string_view::npos && fragment != std::string_view::npos && query > fragment)
        query = std::string_view::npos;
    result += redactedPath(rest.substr(0, std::min(query, fragment)), depth);
    if (query != std::string_view::npos) {
        auto queryEnd = fragment == std::string_view::npos ? rest.size() : fragment;
        result += "?" + redactedItems(rest.substr(query + 1, queryEnd - query - 1), depth);
    }
    if (fragment != std::string_view::npos)
        result += "#" + redactedItems(rest.substr(fragment + 1), depth);
    return result;
}

std::string redactedText(std::string_view text, int depth)
{
    std::string result;
    std::size_t copied = 0;
    for (auto separator = text.find("://"); separator != std::string_view::npos; separator = text.find("://", separator + 3)) {
        auto start = separator;
        while (start > copied && isSchemeCharacter(text[start - 1]))
            --start;
        if (start == separator)
            continue;
        auto end = separator + 3;
        while (end < text.size() && isAddressCharacter(text[end]))
            ++end;
        // Punctuation that ends a sentence or a list in the text is not the address's.
        while (end > separator + 3 && std::string_view(",;.)'").find(text[end - 1]) != std::string_view::npos)
            --end;
        result += text.substr(copied, start - copied);
        result += redactedAddress(text.substr(start, end - start), depth);
        copied = end;
        separator = std::max(separator, end > 3 ? end - 3 : 0);
    }
    result += text.substr(copied);
    return result;
}

} // namespace

bool isSecretName(std::string_view name)
{
    std::string lowered(name);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Matched anywhere in the name, so "pass" also covers "password", "passwd" and
    // "passphrase", "signature" "X-Amz-Signature" and "oauth_signature". A
    // harmless name that holds one ("compass") loses its value in the log too:
    // a line that shows less is the cheaper mistake.
    static constexpr std::array<std::string_view, 12> words { "auth", "cookie", "key", "token", "secret", "pass", "pwd",
                                                              "session", "sessid", "jwt", "signature", "credential" };
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return lowered.find(word) != std::string::npos; });
}

std::string redactedText(std::string_view text)
{
    return redactedText(text, 0);
}

} // namespace Quillscope
