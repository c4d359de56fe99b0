#include "Services/LogRedaction.h"

#include "Foundation/PercentEncoding.h"

#include <algorithm>
#include <array>
#include <cctype>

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

// "name=value&name=value" with the values of secret names hidden.
std::string redactedItems(std::string_view items)
{
    std::string result;
    std::size_t start = 0;
    while (start <= items.size()) {
        auto end = std::min(items.find('&', start), items.size());
        auto item = items.substr(start, end - start);
        auto equals = item.find('=');
        auto name = item.substr(0, equals);
        if (equals != std::string_view::npos && isSecretName(Foundation::removingPercentEncoding(name).value_or(std::string(name))))
            result += std::string(name) + "=" + RedactedText;
        else
            result += item;
        if (end == items.size())
            break;
        result += '&';
        start = end + 1;
    }
    return result;
}

// One address (from its scheme to its end) with its secrets hidden.
std::string redactedAddress(std::string_view address)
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
    result += rest.substr(0, std::min(query, fragment));
    if (query != std::string_view::npos) {
        auto queryEnd = fragment == std::string_view::npos ? rest.size() : fragment;
        result += "?" + redactedItems(rest.substr(query + 1, queryEnd - query - 1));
    }
    if (fragment != std::string_view::npos)
        result += "#" + redactedItems(rest.substr(fragment + 1));
    return result;
}

} // namespace

bool isSecretName(std::string_view name)
{
    std::string lowered(name);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    static constexpr std::array<std::string_view, 6> words { "auth", "cookie", "key", "token", "secret", "password" };
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return lowered.find(word) != std::string::npos; });
}

std::string redactedText(std::string_view text)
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
        result += redactedAddress(text.substr(start, end - start));
        copied = end;
        separator = std::max(separator, end > 3 ? end - 3 : 0);
    }
    result += text.substr(copied);
    return result;
}

} // namespace Quillscope
