#include "Foundation/NSDataDetector.h"

#include "Foundation/PercentEncoding.h"
#include "Foundation/UnicodeText.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace Foundation {

namespace {

// One alternative per kind of link, tried in this order at each position.
// Group 1: an address with its scheme; group 2: an e-mail address; group 3: a
// bare domain. Bare domains need a well-known top-level domain or a
// two-letter country code, so that "file.txt" or "v1.2" are not links.
//
// The work stays linear in the text: no alternative may start inside a run of
// the characters it is made of (the look-behinds), so each run is scanned from
// its start only, and an e-mail address's local part never gives back what it
// took (possessive), as "@" cannot be one of its characters.
constexpr const char* LinkPattern =
    R"((?<![\w@.\-/])(?:)"
    R"(((?:https?|ftp)://[^\s<>"]+))"
    R"(|(?<![+%])([a-z0-9._%+\-]++@[a-z0-9](?:[a-z0-9\-]{0,61}[a-z0-9])?(?:\.[a-z0-9](?:[a-z0-9\-]{0,61}[a-z0-9])?)*\.[a-z]{2,63}))"
    R"(|((?:[a-z0-9](?:[a-z0-9\-]{0,61}[a-z0-9])?\.)+)"
    R"((?:com|org|net|edu|gov|mil|int|info|biz|io|app|dev|name|pro|aero|mobi|museum|travel|[a-z]{2}))"
    R"((?::\d{1,5})?(?:[/?#][^\s<>"]*)?)"
    R"())(?![\w@\-]))";

bool isTrailingPunctuation(char16_t unit)
{
    return std::u16string_view(u".,;:!?'\"").find(unit) != std::u16string_view::npos;
}

// Drops sentence punctuation and unbalanced closing brackets from the end.
// The brackets are counted once, so a link ending in many of them costs no
// more than its length.
std::size_t trimmedLength(std::u16string_view link)
{
    std::size_t open[2] = { std::size_t(std::count(link.begin(), link.end(), u'(')), std::size_t(std::count(link.begin(), link.end(), u'[')) };
    std::size_t close[2] = { std::size_t(std::count(link.begin(), link.end(), u')')), std::size_t(std::count(link.begin(), link.end(), u']')) };
    std::size_t length = link.size();
    while (length > 0) {
        char16_t last = link[length - 1];
        if (isTrailingPunctuation(last)) {
            --length;
            continue;
        }
        if (last == u')' || last == u']') {
            std::size_t kind = last == u')' ? 0 : 1;
            if (open[kind] < close[kind]) {
                --close[kind];
                --length;
                continue;
            }
        }
        break;
    }
    return length;
}

// The runs of text between white space: no link spans white space, and the
// pattern's look-arounds take white space and the text's ends alike, so each
// run is searched on its own (a search that runs away loses its run only).
std::vector<NSRange> wordsIn(std::u16string_view units, NSRange range)
{
    std::vector<NSRange> words;
    std::size_t start = range.location;
    for (std::size_t at = range.location; at <= range.upperBound(); ++at) {
        bool end = at == range.upperBound();
        if (!end) {
            UChar32 scalar = units[at];
            if (U16_IS_LEAD(units[at]) && at + 1 < range.upperBound() && U16_IS_TRAIL(units[at + 1]))
                scalar = U16_GET_SUPPLEMENTARY(units[at], units[at + 1]);
            if (!u_isUWhiteSpace(scalar)) {
                if (scalar > 0xFFFF)
                    ++at;
                continue;
            }
        }
        if (at > start)
            words.push_back({ start, at - start });
        start = at + 1;
    }
    return words;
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
    QS_CHECK(range.upperBound() <= units.size(), "NSDataDetector: range out of bounds");
    for (auto& match : m_candidates->matches(units, wordsIn(units, range))) {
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
