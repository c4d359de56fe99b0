#include "Foundation/NSDataDetector.h"

#include "Foundation/PercentEncoding.h"
#include "Foundation/UnicodeText.h"

#include <algorithm>

namespace Foundation {

namespace {

// One alternative per kind of link, tried in this order at each position.
// Group 1: an address with its scheme; group 2: an e-mail address; group 3: a
// bare domain. Bare domains need a well-known top-level domain or a
// two-letter country code, so that "file.txt" or "v1.2" are not links.
constexpr const char* LinkPattern =
    R"((?<![\w@.\-/])(?:)"
    R"(((?:https?|ftp)://[^\s<>"]+))"
    R"(|([a-z0-9._%+\-]+@[a-z0-9](?:[a-z0-9\-]{0,61}[a-z0-9])?(?:\.[a-z0-9](?:[a-z0-9\-]{0,61}[a-z0-9])?)*\.[a-z]{2,63}))"
    R"(|((?:[a-z0-9](?:[a-z0-9\-]{0,61}[a-z0-9])?\.)+)"
    R"((?:com|org|net|edu|gov|mil|int|info|biz|io|app|dev|name|pro|aero|mobi|museum|travel|[a-z]{2}))"
    R"((?::\d{1,5})?(?:[/?#][^\s<>"]*)?)"
    R"())(?![\w@\-]))";

bool isTrailingPunctuation(char16_t unit)
{
    return std::u16string_view(u".,;:!?'\"").find(unit) != std::u16string_view::npos;
}

// Drops sentence punctuation and unbalanced closing brackets from the end.
std::size_t trimmedLength(std::u16string_view link)
{
    std::size_t length = link.size();
    while (length > 0) {
        char16_t last = link[length - 1];
        if (isTrailingPunctuation(last)) {
            --length;
            continue;
        }
        if (last == u')' || last == u']') {
            char16_t open = last == u')' ? u'(' : u'[';
            auto body = link.substr(0, length);
            if (std::count(body.begin(), body.end(), open) < std::count(body.begin(), body.end(), last)) {
                --length;
                continue;
            }
        }
        break;
    }
    return length;
}

// Visible ASCII: an address keeps these as written; anything else is escaped.
const CharacterSet& visibleASCII()
{
    static const CharacterSet set = [] {
        std::string characters;
        for (char c = '!'; c <= '~'; ++c)
            characters += c;
        return CharacterSet(characters);
    }();
    return set;
}

} // namespace

Result<std::shared_ptr<NSDataDetector>> NSDataDetector::make(CheckingType types)
{
    if (types != CheckingType::link)
        return Error::make("NSCocoaErrorDomain", NSRegularExpression::InvalidPatternErrorCode,
            "The value “" + std::to_string(unsigned(types)) + "” is invalid.");
    auto candidates = NSRegularExpression::make(LinkPattern, NSRegularExpression::Options::caseInsensitive);
    QS_CHECK(candidates.ok(), "NSDataDetector: the link pattern does not compile");
    return std::shared_ptr<NSDataDetector>(new NSDataDetector(std::move(candidates).value()));
}

std::vector<NSTextCheckingResult> NSDataDetector::matches(std::string_view text, NSRange range) const
{
    std::vector<NSTextCheckingResult> links;
    auto units = toUTF16(text);
    for (auto& match : m_candidates->matches(text, range)) {
        auto whole = std::u16string_view(units).substr(match.range.location, match.range.length);
        std::size_t length = trimmedLength(whole);
        if (length == 0)
            continue;
        NSTextCheckingResult link;
        link.resultType = NSTextCheckingResult::CheckingType::link;
        link.range = { match.range.location, length };
        link.captureRanges = { link.range };
        std::string address = fromUTF16(whole.substr(0, length));
        if (match.captureRanges.size() > 2 && match.captureRanges[2])
            address = "mailto:" + address;
        else if (match.captureRanges.size() > 3 && match.captureRanges[3])
            address = "http://" + address;
        if (auto escaped = addingPercentEncoding(address, visibleASCII()))
            link.url = URL::withString(*escaped);
        links.push_back(std::move(link));
    }
    return links;
}

} // namespace Foundation
