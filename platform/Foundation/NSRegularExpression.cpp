/*
 * Wraps ICU's C regex API. make compiles the UTF-8 pattern, converted to UTF-16, once, and each
 * search works on a clone of that compiled pattern, so concurrent callers never share matcher
 * state. The private search walks the matches region by region and hands each one to a callback
 * that returns whether to go on. matches, firstMatch and numberOfMatches differ only in that
 * callback. Texts are converted to UTF-16 before matching, so every range is in UTF-16 offsets.
 */
#include "Foundation/NSRegularExpression.h"

#include "Foundation/UnicodeText.h"

#include <unicode/uregex.h>

#include <utility>

namespace Foundation {

namespace {

// Closes a cloned matcher when a search leaves scope, early returns included; a failed clone
// leaves the pointer null.
struct RegexHandle {
    URegularExpression* regex;
    ~RegexHandle()
    {
        if (regex)
            uregex_close(regex);
    }
};

} // namespace

NSRange wholeRange(std::string_view text)
{
    return { 0, utf16Length(text) };
}

std::string substring(std::string_view text, NSRange range)
{
    // The bounds check and the cut are both in UTF-16 units of the converted text, so a character
    // outside the BMP counts as two.
    auto units = toUTF16(text);
    QS_CHECK(range.upperBound() <= units.size(), "substring: range out of bounds");
    return fromUTF16(std::u16string_view(units).substr(range.location, range.length));
}

NSRegularExpression::~NSRegularExpression()
{
    // m_compiled starts null, so an expression whose construction did not reach uregex_open has
    // nothing to close.
    if (m_compiled)
        uregex_close(m_compiled);
}

Result<std::shared_ptr<NSRegularExpression>> NSRegularExpression::make(std::string pattern, Options options)
{
    std::shared_ptr<NSRegularExpression> expression(new NSRegularExpression);
    expression->m_pattern = std::move(pattern);
    // Only caseInsensitive maps to an ICU flag; any other option bit is ignored.
    uint32_t flags = 0;
    if (unsigned(options) & unsigned(Options::caseInsensitive))
        flags |= UREGEX_CASE_INSENSITIVE;

    auto units = toUTF16(expression->m_pattern);
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    expression->m_compiled = uregex_open(units.data(), int32_t(units.size()), flags, &parseError, &status);
    // On failure the half-built expression is dropped with this scope, and its destructor releases
    // whatever m_compiled holds.
    if (U_FAILURE(status)) {
        auto error = Error::make("NSCocoaErrorDomain", InvalidPatternErrorCode,
            "The value “" + expression->m_pattern + "” is invalid.");
        error.userInfo["NSInvalidValue"] = expression->m_pattern;
        return error;
    }
    return expression;
}

template<typename Found>
void NSRegularExpression::search(std::u16string_view units, const std::vector<NSRange>& regions, Found&& found) const
{
    UErrorCode status = U_ZERO_ERROR;
    // Once status holds a failure, the following ICU calls do nothing, so a failed clone ends in
    // the early return below with no matches.
    RegexHandle regex { uregex_clone(m_compiled, &status) };
    // Bounds the matching work; when it runs out, uregex_findNext reports U_REGEX_TIME_OUT and the
    // loop for that region stops.
    uregex_setTimeLimit(regex.regex, MatchTimeLimit, &status);
    uregex_setText(regex.regex, units.data(), int32_t(units.size()), &status);
    if (U_FAILURE(status))
        return;
    int32_t groups = uregex_groupCount(regex.regex, &status);
    for (auto& region : regions) {
        QS_CHECK(region.upperBound() <= units.size(), "NSRegularExpression: range out of bounds");
        // Status is reset per region, so a time-out in one region does not stop the search of the
        // regions after it.
        status = U_ZERO_ERROR;
        // Setting the region restarts the matcher at its start. ICU's bounds are opaque by
        // default, so look-around sees nothing outside the region.
        uregex_setRegion(regex.regex, int32_t(region.location), int32_t(region.upperBound()), &status);
        // uregex_findNext stops on U_REGEX_TIME_OUT like any other failure.
        while (U_SUCCESS(status) && uregex_findNext(regex.regex, &status) && U_SUCCESS(status)) {
            NSTextCheckingResult result;
            // Group 0 is the whole match, followed by groups 1 through groups. A group that took
            // no part reports start -1; for example, (a)|(b) on "b" gives nullopt for group 1.
            for (int32_t group = 0; group <= groups; ++group) {
                int32_t start = uregex_start(regex.regex, group, &status);
                int32_t end = uregex_end(regex.regex, group, &status);
                if (start < 0)
                    result.captureRanges.push_back(std::nullopt);
                else
                    result.captureRanges.push_back(NSRange { std::size_t(start), std::size_t(end - start) });
            }
            // Group 0 always takes part in a match, so front() holds a value here.
            result.range = *result.captureRanges.front();
            // A false from the callback ends the search outright, skipping any remaining regions.
            if (!found(std::move(result)))
                return;
        }
    }
}

template<typename Found>
void NSRegularExpression::search(std::string_view text, NSRange range, Found&& found) const
{
    // The one range becomes the only region, measured in UTF-16 units of the converted text.
    search(toUTF16(text), { range }, std::forward<Found>(found));
}

std::vector<NSTextCheckingResult> NSRegularExpression::matches(std::u16string_view units, const std::vector<NSRange>& regions) const
{
    std::vector<NSTextCheckingResult> results;
    search(units, regions, [&](NSTextCheckingResult result) {
        results.push_back(std::move(result));
        return true;
    });
    return results;
}

std::vector<NSTextCheckingResult> NSRegularExpression::matches(std::string_view text, NSRange range) const
{
    std::vector<NSTextCheckingResult> results;
    search(text, range, [&](NSTextCheckingResult result) {
        results.push_back(std::move(result));
        return true;
    });
    return results;
}

std::optional<NSTextCheckingResult> NSRegularExpression::firstMatch(std::string_view text, NSRange range) const
{
    std::optional<NSTextCheckingResult> first;
    search(text, range, [&](NSTextCheckingResult result) {
        first = std::move(result);
        // Returning false stops the search at the first match.
        return false;
    });
    return first;
}

std::size_t NSRegularExpression::numberOfMatches(std::string_view text, NSRange range) const
{
    std::size_t count = 0;
    search(text, range, [&](NSTextCheckingResult) {
        ++count;
        return true;
    });
    return count;
}

bool NSRegularExpression::matchesWholeText(std::string_view text) const
{
    auto units = toUTF16(text);
    UErrorCode status = U_ZERO_ERROR;
    RegexHandle regex { uregex_clone(m_compiled, &status) };
    uregex_setTimeLimit(regex.regex, MatchTimeLimit, &status);
    uregex_setText(regex.regex, units.data(), int32_t(units.size()), &status);
    // uregex_matches from index 0 succeeds only if the pattern covers the whole input.
    bool matched = U_SUCCESS(status) && uregex_matches(regex.regex, 0, &status);
    return matched && U_SUCCESS(status); // a time-out is no match
}

} // namespace Foundation
