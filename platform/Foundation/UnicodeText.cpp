/*
 * Provides Unicode-aware operations on UTF-8 text through ICU: root-locale case mapping through
 * icu::UnicodeString, and two local walkers that report byte ranges to a callback which can stop
 * early. forEachCluster runs an ICU character break iterator over the original bytes to find
 * grapheme clusters. forEachScalar decodes scalars with U8_NEXT. Counting, splitting, UTF-16
 * measuring, prefix-cutting and trimming are built on these walkers.
 */
#include "Foundation/UnicodeText.h"

#include "Foundation/Check.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>

namespace Foundation {

namespace {

icu::UnicodeString unicodeString(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())));
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Calls body(begin, end) with the byte range of each grapheme cluster, in order.
// body returns false to stop.
template<typename Body>
void forEachCluster(std::string_view text, Body&& body)
{
    if (text.empty())
        return;
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads the UTF-8 bytes where they are, so every break offset is a byte offset into
    // text and can be passed straight to substr.
    UText* utext = utext_openUTF8(nullptr, text.data(), std::int64_t(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    QS_CHECK(U_SUCCESS(status), "ICU character break iterator unavailable");
    iterator->setText(utext, status);
    // first() gives 0 and each next() gives the end of one cluster; for "e" plus a combining acute
    // then "x" (bytes 65 CC 81 78) the ranges are [0,3) and [3,4).
    std::int32_t start = iterator->first();
    for (std::int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
        if (!body(std::size_t(start), std::size_t(end)))
            break;
    }
    // The UText is closed after the loop ends, including when body stopped it early.
    utext_close(utext);
}

// Calls body(scalar, begin, end) for each scalar; invalid bytes give U+FFFD.
template<typename Body>
void forEachScalar(std::string_view text, Body&& body)
{
    std::int32_t index = 0;
    auto length = std::int32_t(text.size());
    while (index < length) {
        std::int32_t start = index;
        UChar32 scalar;
        // U8_NEXT moves index past the sequence, or past ill-formed bytes, and gives a negative
        // scalar for them; begin and end still cover those bytes.
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), index, length, scalar);
        if (scalar < 0)
            scalar = 0xFFFD;
        if (!body(char32_t(scalar), std::size_t(start), std::size_t(index)))
            break;
    }
}

std::size_t unitsOf(char32_t scalar)
{
    // A scalar above U+FFFF takes a surrogate pair in UTF-16, so U+1F600 counts as 2 units.
    return scalar > 0xFFFF ? 2 : 1;
}

} // namespace

std::string lowercased(std::string_view text)
{
    auto unicode = unicodeString(text);
    unicode.toLower(icu::Locale::getRoot());
    return utf8(unicode);
}

std::string uppercased(std::string_view text)
{
    auto unicode = unicodeString(text);
    unicode.toUpper(icu::Locale::getRoot());
    return utf8(unicode);
}

std::vector<std::string_view> graphemeClusters(std::string_view text)
{
    std::vector<std::string_view> clusters;
    forEachCluster(text, [&](std::size_t begin, std::size_t end) {
        clusters.push_back(text.substr(begin, end - begin));
        return true;
    });
    return clusters;
}

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    forEachCluster(text, [&](std::size_t, std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::size_t utf16Length(std::string_view text)
{
    std::size_t units = 0;
    forEachScalar(text, [&](char32_t scalar, std::size_t, std::size_t) {
        units += unitsOf(scalar);
        return true;
    });
    return units;
}

std::string_view prefixOfUTF16Length(std::string_view text, std::size_t units)
{
    std::size_t kept = 0;
    std::size_t used = 0;
    forEachCluster(text, [&](std::size_t begin, std::size_t end) {
        // Whole clusters are measured, and the walk stops at the first one that would pass the
        // limit: for "a" then U+1F600 then "b" with units 2, "a" uses 1, the emoji would need 3 in
        // total, and "a" is returned.
        std::size_t clusterUnits = utf16Length(text.substr(begin, end - begin));
        if (used + clusterUnits > units)
            return false;
        used += clusterUnits;
        kept = end;
        return true;
    });
    return text.substr(0, kept);
}

std::u16string toUTF16(std::string_view text)
{
    auto unicode = unicodeString(text);
    return std::u16string(unicode.getBuffer(), std::size_t(unicode.length()));
}

std::string fromUTF16(std::u16string_view text)
{
    return utf8(icu::UnicodeString(text.data(), std::int32_t(text.size())));
}

std::string_view trimmingCharacters(std::string_view text, const CharacterSet& set)
{
    // first keeps text.size() until a scalar outside the set is seen, and last is the end of the
    // latest such scalar; for "  ab " with spaces in the set, first is 2 and last is 4, giving
    // "ab".
    std::size_t first = text.size();
    std::size_t last = 0;
    forEachScalar(text, [&](char32_t scalar, std::size_t begin, std::size_t end) {
        if (!set.contains(scalar)) {
            if (first == text.size())
                first = begin;
            last = end;
        }
        return true;
    });
    // Empty text, or text made up only of the set's scalars, gives an empty view.
    if (first == text.size())
        return text.substr(0, 0);
    return text.substr(first, last - first);
}

} // namespace Foundation
