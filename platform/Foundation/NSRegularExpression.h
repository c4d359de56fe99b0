// NSRegularExpression: ICU regular expressions with the platform's interface.
//
// Texts are UTF-8; ranges (NSRange) count UTF-16 code units, as the
// platform's string ranges do, so a range found here can be handed to
// substring(text, range) or compared with the platform's results.
//
// Matching never runs away: every search gets a bounded amount of work (the
// same bound NSPredicate uses). A search that uses it up stops there; what it
// found before counts, the rest (of its region) is no match. A compiled expression is
// immutable and may be used on any thread at once (each search works on its
// own clone of the compiled pattern).
#pragma once

#include "Foundation/Error.h"
#include "Foundation/URL.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct URegularExpression;

namespace Foundation {

struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t upperBound() const { return location + length; }
    bool operator==(const NSRange&) const = default;
};

// The UTF-16 range of a whole text.
NSRange wholeRange(std::string_view text);
// The part of a UTF-8 text that a UTF-16 range covers (NSString
// substringWithRange:). A range beyond the text is a programmer error.
std::string substring(std::string_view text, NSRange range);

class NSTextCheckingResult {
public:
    enum class CheckingType { regularExpression, link };

    CheckingType resultType = CheckingType::regularExpression;
    NSRange range;
    // Capture groups: index 0 is the whole match; a group that took no part is nullopt.
    std::vector<std::optional<NSRange>> captureRanges;
    // For links: the detected address; nullopt when it does not form a URL.
    std::optional<URL> url;
};

class NSRegularExpression {
public:
    enum class Options : unsigned { none = 0, caseInsensitive = 1 << 0 };

    // ICU counts matching work in ticks of its own, each about a
    // millisecond; this bound is far beyond what any sane match needs.
    static constexpr int MatchTimeLimit = 1000;
    // The platform's error for a pattern that does not compile.
    static constexpr long InvalidPatternErrorCode = 2048; // NSFormattingError, NSCocoaErrorDomain

    // init(pattern:options:): a pattern ICU rejects gives an error, never a stop.
    static Result<std::shared_ptr<NSRegularExpression>> make(std::string pattern, Options = Options::none);
    ~NSRegularExpression();

    const std::string& pattern() const { return m_pattern; }

    // matchesInString:options:range: and its relatives; `range` is in UTF-16
    // units and must lie within the text (a programmer error otherwise).
    std::vector<NSTextCheckingResult> matches(std::string_view text, NSRange range) const;
    std::optional<NSTextCheckingResult> firstMatch(std::string_view text, NSRange range) const;
    std::size_t numberOfMatches(std::string_view text, NSRange range) const;

    // The matches inside each region of a UTF-16 text, region by region, in
    // order. The regions' bounds are opaque (a look-behind or look-ahead sees
    // nothing beyond them) and each search in a region gets the bound of work
    // of its own: one that uses it up loses the rest of its region only.
    std::vector<NSTextCheckingResult> matches(std::u16string_view units, const std::vector<NSRange>& regions) const;

    // Whether the pattern matches the whole text, as if anchored at both ends
    // (NSPredicate's MATCHES). Invalid UTF-8 is read with U+FFFD.
    bool matchesWholeText(std::string_view text) const;

private:
    NSRegularExpression() = default;
    // Runs the search in each region, calling found(result) per match until it returns false.
    template<typename Found>
    void search(std::u16string_view units, const std::vector<NSRange>& regions, Found&& found) const;
    template<typename Found>
    void search(std::string_view text, NSRange range, Found&& found) const;

    std::string m_pattern;
    URegularExpression* m_compiled { nullptr };
};

constexpr NSRegularExpression::Options operator|(NSRegularExpression::Options a, NSRegularExpression::Options b)
{
    return NSRegularExpression::Options(unsigned(a) | unsigned(b));
}

} // namespace Foundation
