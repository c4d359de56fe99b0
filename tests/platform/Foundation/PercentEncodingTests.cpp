/*
 * Checks Foundation::addingPercentEncoding and removingPercentEncoding against CharacterSet
 * allowed sets. Each byte outside the set becomes "%" plus two uppercase hex digits, and
 * multi-byte UTF-8 is escaped byte by byte. Invalid UTF-8 input, and malformed or non-UTF-8
 * escapes when decoding, give no value rather than a partial string. A parameterised table covers
 * the query set, and further tests cover path, host, fragment and custom sets, round trips, and
 * output length.
 */
#include "Foundation/CharacterSet.h"
#include "Foundation/PercentEncoding.h"

#include <gtest/gtest.h>

using Foundation::CharacterSet;

namespace {

struct EncodingCase {
    std::string input;
    std::string expected;
};

// Value-parameterised fixture: each EncodingCase in the table below runs as its own test instance.
class QueryEncoding : public ::testing::TestWithParam<EncodingCase> { };

TEST_P(QueryEncoding, EscapesEverythingOutsideTheQuerySet)
{
    auto encoded = Foundation::addingPercentEncoding(GetParam().input, CharacterSet::urlQueryAllowed());
    // ASSERT stops the test before the dereference below when encoding fails.
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(*encoded, GetParam().expected);
}

// "%" is outside the query set, so an existing "%20" becomes "%2520"; the NUL byte is kept by the
// three-argument string constructor and comes out as "%00"; empty input encodes to empty, not to
// failure.
INSTANTIATE_TEST_SUITE_P(Table, QueryEncoding,
    ::testing::Values(
        EncodingCase { "https://example.com/a/b?q=1&r=2", "https://example.com/a/b?q=1&r=2" },
        EncodingCase { "https://h.com/x%20y", "https://h.com/x%2520y" },   // escaping twice
        EncodingCase { "https://h.com/page#top", "https://h.com/page%23top" },
        EncodingCase { "a b", "a%20b" },
        EncodingCase { "!$&'()*+,;=:@/?-._~", "!$&'()*+,;=:@/?-._~" },
        EncodingCase { "\"<>[]\\^`{|}", "%22%3C%3E%5B%5D%5C%5E%60%7B%7C%7D" },
        EncodingCase { "\x01\x7f", "%01%7F" },
        EncodingCase { std::string("a\0b", 3), "a%00b" },
        EncodingCase { "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA5", "caf%C3%A9%20%E2%82%AC%20%F0%9F%8E%A5" },
        EncodingCase { "", "" }));

// Every one of these byte sequences must make encoding return nullopt.
TEST(PercentEncoding, InvalidUTF8CannotBeEncoded)
{
    const std::string invalid[] = {
        "\xFF",             // never a UTF-8 byte
        "abc\x80",          // stray continuation byte
        "\xC0\xAF",         // overlong "/"
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xE2\x82",         // truncated sequence
    };
    for (const auto& text : invalid)
        EXPECT_FALSE(Foundation::addingPercentEncoding(text, CharacterSet::urlQueryAllowed()).has_value()) << text;
}

TEST(PercentEncoding, OtherURLSetsDifferWhereThePlatformsDo)
{
    // The path set escapes ";" and "?", which the query set keeps.
    EXPECT_EQ(Foundation::addingPercentEncoding("a;b?c", CharacterSet::urlPathAllowed()), "a%3Bb%3Fc");
    // The host set keeps brackets and colons for IPv6 literals but escapes "/".
    EXPECT_EQ(Foundation::addingPercentEncoding("[::1]/x", CharacterSet::urlHostAllowed()), "[::1]%2Fx");
    EXPECT_EQ(Foundation::addingPercentEncoding("a#b", CharacterSet::urlFragmentAllowed()), "a%23b");
    // A custom set allowing only "a" and "b" escapes even "c", giving "%63", and "-" as "%2D".
    EXPECT_EQ(Foundation::addingPercentEncoding("ab-c", CharacterSet("ab")), "ab%2D%63");
}

TEST(PercentEncoding, RemovingEncodingRoundTripsAndRefusesMalformedEscapes)
{
    // The literal "%" is encoded as "%25" and must decode back to "%", not be taken as the start
    // of an escape.
    std::string text = "https://h.com/caf\xC3\xA9 x%y#z";
    auto encoded = Foundation::addingPercentEncoding(text, CharacterSet::urlQueryAllowed());
    ASSERT_TRUE(encoded);
    EXPECT_EQ(Foundation::removingPercentEncoding(*encoded), text);
    // A trailing "%", a single digit, non-hex digits, and a byte that is not UTF-8 once decoded
    // each give no value.
    EXPECT_FALSE(Foundation::removingPercentEncoding("100%").has_value());
    EXPECT_FALSE(Foundation::removingPercentEncoding("%4").has_value());
    EXPECT_FALSE(Foundation::removingPercentEncoding("%zz").has_value());
    EXPECT_FALSE(Foundation::removingPercentEncoding("%FF").has_value()); // not UTF-8 once decoded
}

TEST(PercentEncoding, AMegabyteOfTextIsEncodedInOnePass)
{
    // 1 << 20 = 1048576 spaces, each encoded as "%20", so the output must be 3145728 bytes.
    std::string text(1 << 20, ' ');
    auto encoded = Foundation::addingPercentEncoding(text, CharacterSet::urlQueryAllowed());
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->size(), text.size() * 3);
}

} // namespace
