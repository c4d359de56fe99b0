/*
 * Tests NSRegularExpression, NSDataDetector, Scanner and UUID from Foundation. Regex ranges and
 * capture ranges over UTF-8 std::string are counted in UTF-16 units, searches are limited to the
 * given range, and bad patterns come back as NSCocoaErrorDomain errors. A runaway backtracking
 * search ends as no match, and one compiled expression is shared by several threads. The detector
 * turns links in text into absolute URL strings. Scanner reads hex with an optional prefix and
 * reports how far it read, and UUID produces and parses the uppercase version 4 text form.
 */
#include "Foundation/NSDataDetector.h"
#include "Foundation/NSRegularExpression.h"
#include "Foundation/Scanner.h"
#include "Foundation/UUID.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <set>
#include <thread>

namespace {

using Foundation::NSRange;
using Foundation::NSRegularExpression;

// Four UTF-8 bytes, which is why offsets after it move by 2 in the ranges below.
const std::string Grin = "\xF0\x9F\x98\x80"; // 2 UTF-16 units

// Records a test failure if the pattern does not compile, then moves the shared pointer out of the
// result.
std::shared_ptr<NSRegularExpression> compiled(const std::string& pattern,
    NSRegularExpression::Options options = NSRegularExpression::Options::none)
{
    auto expression = NSRegularExpression::make(pattern, options);
    EXPECT_TRUE(expression.ok()) << pattern;
    return std::move(expression).value();
}

TEST(NSRegularExpression, RangesCountUTF16UnitsAndCaptureGroups)
{
    // Grin counts 2 units and the space 1, so "id=42" starts at unit 3 with length 5 and its "42"
    // capture at 6 with length 2.
    std::string text = Grin + " id=42, " + Grin + " id=7";
    auto matches = compiled(R"(id=(\d+)(x)?)")->matches(text, Foundation::wholeRange(text));
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].range, (NSRange { 3, 5 }));
    EXPECT_EQ(matches[0].captureRanges[1], (NSRange { 6, 2 }));
    // An optional group that took no part gives an empty optional, not a zero-length range.
    EXPECT_FALSE(matches[0].captureRanges[2].has_value());
    EXPECT_EQ(Foundation::substring(text, matches[1].range), "id=7");
    EXPECT_EQ(Foundation::substring(text, *matches[1].captureRanges[1]), "7");
}

TEST(NSRegularExpression, SearchesOnlyTheGivenRangeAndHonoursCaseOptions)
{
    std::string text = "Abc abc ABC";
    EXPECT_EQ(compiled("abc")->numberOfMatches(text, Foundation::wholeRange(text)), 1u);
    auto insensitive = compiled("abc", NSRegularExpression::Options::caseInsensitive);
    EXPECT_EQ(insensitive->numberOfMatches(text, Foundation::wholeRange(text)), 3u);
    // Units 1 to 7 are "bc abc ": the leading "Abc" is cut by the start and "ABC" lies beyond the
    // end, leaving one match.
    EXPECT_EQ(insensitive->numberOfMatches(text, NSRange { 1, 7 }), 1u);
    // Starting at 1 skips the first "Abc", so the first match is the one at 4.
    auto first = insensitive->firstMatch(text, NSRange { 1, 10 });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->range, (NSRange { 4, 3 }));
    // Range {4,3} covers only the middle "abc", so ^ and $ match at its edges even though they are
    // not the text's edges.
    EXPECT_TRUE(compiled("^abc$")->firstMatch(text, NSRange { 4, 3 }).has_value()) << "anchors match at the range's bounds";
}

TEST(NSRegularExpression, ABadPatternIsAnErrorNotAStop)
{
    // An unclosed group, an unclosed class, reversed repeat bounds and a trailing backslash.
    for (const char* pattern : { "(", "[a-", "a{2,1}", "\\" }) {
        auto expression = NSRegularExpression::make(pattern);
        ASSERT_FALSE(expression.ok()) << pattern;
        EXPECT_EQ(expression.error().domain, "NSCocoaErrorDomain");
        EXPECT_EQ(expression.error().code, NSRegularExpression::InvalidPatternErrorCode);
        EXPECT_EQ(expression.error().userInfo.at("NSInvalidValue"), pattern);
    }
}

TEST(NSRegularExpression, ARunawaySearchStopsAsNoMatch)
{
    // With 40 "a" and no "b", the nested quantifier backtracks exponentially; both firstMatch and
    // matchesWholeText must stop and report no match.
    auto expression = compiled("(a+)+b");
    std::string text(40, 'a');
    EXPECT_FALSE(expression->firstMatch(text, Foundation::wholeRange(text)).has_value());
    EXPECT_FALSE(expression->matchesWholeText(text));
}

TEST(NSRegularExpression, OneCompiledExpressionServesManyThreads)
{
    // Four threads call the same expression without any locking in the test; "a1b22c333" has 3
    // digit runs, so the total is 4 * 200 * 3 = 2400.
    auto expression = compiled("[0-9]+");
    std::vector<std::thread> threads;
    std::atomic<int> found { 0 };
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                found += int(expression->numberOfMatches("a1b22c333", NSRange { 0, 9 }));
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(found.load(), 4 * 200 * 3);
}

TEST(NSDataDetector, FindsLinksInText)
{
    struct Case {
        std::string text;
        std::vector<std::string> urls;
    };
    const Case cases[] = {
        { "see https://example.com/a?b=1 now", { "https://example.com/a?b=1" } },
        { "Visit www.example.org.", { "http://www.example.org" } },
        { "(at example.com/page)", { "http://example.com/page" } },
        { "wiki https://en.wikipedia.org/wiki/Foo_(bar), ok", { "https://en.wikipedia.org/wiki/Foo_(bar)" } },
        { "mail bob.smith@example.co.uk please", { "mailto:bob.smith@example.co.uk" } },
        { Grin + Grin + " http://a.io and ftp://files.example.net/x", { "http://a.io", "ftp://files.example.net/x" } },
        { "no links: file.txt, v1.2, e.g. this", {} },
        { "caf\xC3\xA9.com/men\xC3\xBC", {} }, // a non-ASCII domain is not a bare domain here
        { "https://example.com/men\xC3\xBC", { "https://example.com/men%C3%BC" } },
    };
    auto detector = Foundation::NSDataDetector::make(Foundation::NSDataDetector::CheckingType::link);
    ASSERT_TRUE(detector.ok());
    for (auto& c : cases) {
        std::vector<std::string> found;
        for (auto& match : detector.value()->matches(c.text, Foundation::wholeRange(c.text))) {
            EXPECT_EQ(match.resultType, Foundation::NSTextCheckingResult::CheckingType::link);
            // Link results without a URL are skipped rather than counted.
            if (match.url)
                found.push_back(match.url->absoluteString());
        }
        EXPECT_EQ(found, c.urls) << c.text;
    }
}

TEST(Scanner, ReadsHexNumbers)
{
    struct Case {
        std::string text;
        std::optional<std::uint64_t> value;
        std::size_t index;
    };
    // Leading spaces are skipped, "0x" or "0X" counts only when a hex digit follows, and seventeen
    // digits overflow to UINT64_MAX while all are still consumed; when nothing is read, the value
    // is nullopt and the index stays at 0.
    const Case cases[] = {
        { "0075FF", 0x0075FF, 6 },
        { "  ab12zz", 0xAB12, 6 },
        { "0xFF", 0xFF, 4 },
        { "0Xa", 0xA, 3 },
        { "0xg", 0, 1 }, // the prefix needs a digit after it: "0" is read
        { "xyz", std::nullopt, 0 },
        { "", std::nullopt, 0 },
        { "1ffffffffffffffff", UINT64_MAX, 17 },
    };
    for (auto& c : cases) {
        Foundation::Scanner scanner(c.text);
        EXPECT_EQ(scanner.scanHexInt64(), c.value) << c.text;
        EXPECT_EQ(scanner.currentIndex(), c.index) << c.text;
    }
    Foundation::Scanner scanner(" 1f \n");
    // Trailing " \n" remains after the number, yet isAtEnd is true, so trailing whitespace does
    // not count as unread text.
    EXPECT_FALSE(scanner.isAtEnd());
    EXPECT_EQ(scanner.scanHexInt64(), 0x1Fu);
    EXPECT_TRUE(scanner.isAtEnd());
}

TEST(UUID, RandomVersion4InTheUsualTextForm)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        auto text = Foundation::UUID().uuidString();
        ASSERT_EQ(text.size(), 36u);
        // Position 14 is the version digit and position 19 the variant digit, which must be one of
        // 8, 9, A or B.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        for (char c : text)
            EXPECT_TRUE(c == '-' || std::isdigit(c) || (c >= 'A' && c <= 'F')) << text;
        seen.insert(text);
    }
    // All 100 strings must differ.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UUID, ParsesItsTextForm)
{
    // Lowercase input is accepted, and the text form given back is uppercase.
    auto parsed = Foundation::UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    Foundation::UUID made;
    EXPECT_EQ(Foundation::UUID::fromString(made.uuidString()), made);
    // Rejected: empty, no dashes, one digit short, a non-hex "G", and one digit too many.
    for (const char* bad : { "", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0" })
        EXPECT_FALSE(Foundation::UUID::fromString(bad).has_value()) << bad;
}

} // namespace
