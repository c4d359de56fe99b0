#include "Services/String+SparkExtensions.h"

#include "Foundation/UnicodeText.h"

#include "QuillTest.h"

using namespace Quillscope;

namespace {

const std::string Grin = "\xF0\x9F\x98\x80";
const std::string Family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";

class StringExtensionsTest : public QuillTesting::QuillTest { };

TEST_F(StringExtensionsTest, LogWritesTheTagInBracketsOrTheTextAlone)
{
    log("downloaded", "Download");
    log("plain", "");
    EXPECT_EQ(consoleLines(), (std::vector<std::string> { "[Download] downloaded", "plain" }));
}

TEST_F(StringExtensionsTest, TruncationKeepsWholeCharacters)
{
    struct Case {
        std::string text;
        std::size_t length;
        std::string result;
    };
    const Case cases[] = {
        { "hello", 5, "hello" },
        { "hello", 9, "hello" },
        { "hello", 0, "" },
        { "hello", 2, "he" },
        { "a" + Grin + "b", 2, "a" },        // would cut a surrogate pair in two
        { "ab" + Family, 4, "ab" },          // would cut a joined emoji
        { "ab" + Family, 10, "ab" + Family },
    };
    for (auto& c : cases) {
        auto result = truncated(c.text, c.length);
        EXPECT_EQ(result, c.result) << c.text << " to " << c.length;
        EXPECT_LE(Foundation::utf16Length(result), c.length);
    }
}

TEST_F(StringExtensionsTest, EmptinessAndCharacterCounts)
{
    EXPECT_FALSE(isNotEmpty(""));
    EXPECT_TRUE(isNotEmpty(" "));
    EXPECT_FALSE(hasMoreThanFiveCharacters("abcde"));
    EXPECT_TRUE(hasMoreThanFiveCharacters("abcdef"));
    EXPECT_FALSE(hasMoreThanFiveCharacters("abcd" + Family));
    EXPECT_FALSE(hasMoreThanOneCharacter(Family));
    EXPECT_TRUE(hasMoreThanOneCharacter(Grin + "a"));
    EXPECT_FALSE(hasMoreThanOneCharacter(""));
}

TEST_F(StringExtensionsTest, ContainsMatchSearchesTheWholeTextAndABadPatternMatchesNothing)
{
    EXPECT_TRUE(containsMatch("order 1234 done", "[0-9]{4}"));
    EXPECT_TRUE(containsMatch(Grin + Grin + "x9", "x[0-9]$"));
    EXPECT_FALSE(containsMatch("order", "[0-9]"));
    EXPECT_FALSE(containsMatch("Order", "order"));
    EXPECT_FALSE(containsMatch("((", "("));
    EXPECT_FALSE(containsMatch(std::string(40, 'a'), "(a+)+b")); // runs away, stops as no match
}

TEST_F(StringExtensionsTest, SingleLine)
{
    EXPECT_EQ(singleLine("first\nsecond"), "first second");
    EXPECT_EQ(singleLine("\r\n\nfirst\nsecond\n\r"), "first second");
    EXPECT_EQ(singleLine("a\rb\xE2\x80\xA8" "c"), "a\rb\xE2\x80\xA8" "c"); // other breaks inside stay
    EXPECT_EQ(singleLine("\n"), "");
}

TEST_F(StringExtensionsTest, ValidEmail)
{
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        { "someone@example.com", true },
        { "Some.One+tag@Example.COM", true },
        { "root@localhost", true },
        { "a@b-c.d", true },
        { "some one@example.com", false },
        { "a@b@example.com", false },
        { "@example.com", false },
        { "a@-example.com", false },
        { "a@example..com", false },
        { Grin + "a@example.com", false }, // the emoji is not a local-part character
        { "a@" + std::string(64, 'x') + ".com", false },
    };
    for (auto& c : cases)
        EXPECT_EQ(isValidEmail(c.text), c.valid) << c.text;
}

TEST_F(StringExtensionsTest, ExtractedLinks)
{
    struct Case {
        std::string text;
        std::vector<std::string> links;
    };
    const Case cases[] = {
        { "read https://example.com/page today", { "https://example.com/page" } },
        { Grin + Grin + " https://example.com and www.example.org", { "https://example.com", "http://www.example.org" } },
        { "go https://t.example/r?to=https://target.example/x", { "https://target.example/x" } },
        { "write to bob@example.com", { "httpmailto:bob@example.com" } },
        { "nothing here", {} },
    };
    for (auto& c : cases) {
        std::vector<std::string> found;
        for (auto& link : extractedLinks(c.text))
            found.push_back(link.absoluteString());
        EXPECT_EQ(found, c.links) << c.text;
    }
}

std::string repeated(std::string_view piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Long texts whose every position could start an address: the search is
// linear, so nothing runs out of time and the links after them are found.
TEST_F(StringExtensionsTest, ExtractedLinksAfterLongTextsThatAlmostHoldAddresses)
{
    struct Case {
        std::string text;
        std::vector<std::string> links;
    };
    const Case cases[] = {
        { repeated("+a", 20000) + " https://example.com/x", { "https://example.com/x" } },
        { repeated("a.", 20000) + " https://example.com/x", { "https://example.com/x" } },
        { repeated("%a", 20000) + " mail bob@example.com", { "httpmailto:bob@example.com" } },
        { repeated("a@", 20000) + " and www.example.org", { "http://www.example.org" } },
        { "see https://example.com/a" + repeated(")", 20000) + " and https://example.com/b", { "https://example.com/a", "https://example.com/b" } },
        { repeated("+a", 5000) + "\n" + repeated("x", 20000) + "@" + repeated("b.", 1000) + " https://example.com/y", { "https://example.com/y" } },
    };
    for (auto& c : cases) {
        std::vector<std::string> found;
        for (auto& link : extractedLinks(c.text))
            found.push_back(link.absoluteString());
        EXPECT_EQ(found, c.links) << c.text.substr(0, 40) << "...";
    }
}

TEST_F(StringExtensionsTest, URLConversion)
{
    ASSERT_TRUE(url("https://example.com/a"));
    EXPECT_EQ(url("https://example.com/a")->host(), "example.com");
    EXPECT_FALSE(url("not a url"));
    EXPECT_FALSE(url(""));
}

} // namespace
