/*
 * Checks that JSONSerialization parses text into Value trees and keeps booleans, integers, reals,
 * strings, null, arrays and objects apart. It also checks that writing a tree back out and reading
 * it again gives an equal Value. Malformed input and values JSON cannot hold are expected to fail
 * with Cocoa error codes. Reading out-of-range reals as integers is expected to clamp.
 */
#include "Foundation/JSONSerialization.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Foundation;

TEST(JSONSerialization, KeepsNumberKindsAndStructure)
{
    auto value = JSONSerialization::jsonObject(std::string_view(
        R"({"b": true, "i": -3, "u": 18446744073709551615, "r": 1.5, "e": 1e2, "s": "é\n", "n": null, "a": [1, [2], {}]})"));
    // Streaming the error's description makes a failed parse show the parser's message instead of
    // a bare false.
    ASSERT_TRUE(value) << value.error().localizedDescription();
    auto& v = value.value();
    EXPECT_TRUE(v.find("b")->isBool());
    EXPECT_EQ(v.find("i")->asInteger(), -3);
    EXPECT_TRUE(v.find("i")->isInteger());
    // 18446744073709551615 is 2^64−1, which does not fit a signed 64-bit integer, so it is
    // expected to be kept as a real; 1e2 is expected to be a real too, even though its value is
    // whole.
    EXPECT_TRUE(v.find("u")->isReal());
    EXPECT_TRUE(v.find("r")->isReal());
    EXPECT_TRUE(v.find("e")->isReal());
    EXPECT_EQ(*v.find("s")->asString(), "é\n");
    EXPECT_TRUE(v.find("n")->isNull());
    EXPECT_EQ(v.find("a")->asArray()->size(), 3u);

    auto text = JSONSerialization::string(v);
    ASSERT_TRUE(text);
    auto again = JSONSerialization::jsonObject(text.value());
    ASSERT_TRUE(again);
    // Writing and then reading must give a Value equal to the first, so each number's kind
    // survives a round trip.
    EXPECT_EQ(again.value(), v);
}

// Reals beyond the 64-bit range (a remote document's "mainTabIndex": 1e30)
// saturate when read as integers; NaN reads as 0.
TEST(JSONSerialization, IntegersReadFromHugeRealsSaturate)
{
    auto value = JSONSerialization::jsonObject(std::string_view("[1e30, -1e30, 9223372036854775808.0, -9223372036854775808.0, 2.9]"));
    ASSERT_TRUE(value);
    auto& numbers = *value.value().asArray();
    EXPECT_EQ(numbers[0].asInteger(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(numbers[1].asInteger(), std::numeric_limits<std::int64_t>::min());
    // 9223372036854775808.0 is 2^63, one past the largest int64, so it clamps to max; -2^63 maps
    // to min; 2.9 drops its fraction and reads as 2.
    EXPECT_EQ(numbers[2].asInteger(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(numbers[3].asInteger(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(numbers[4].asInteger(), 2);
    EXPECT_EQ(Value(std::numeric_limits<double>::quiet_NaN()).asInteger(), 0);
}

TEST(JSONSerialization, ReportsMalformedDocumentsAsCocoaErrors)
{
    struct Case {
        std::string text;
        JSONReadingOptions options;
    };
    for (auto& c : std::vector<Case> {
             { "", JSONReadingOptions::FragmentsAllowed },
             { "{", JSONReadingOptions::FragmentsAllowed },
             { "{\"a\": }", JSONReadingOptions::FragmentsAllowed },
             { "[1, 2,]", JSONReadingOptions::FragmentsAllowed },
             { "\"\xff\xfe\"", JSONReadingOptions::FragmentsAllowed },
             { "<html>500</html>", JSONReadingOptions::FragmentsAllowed },
             { "42", JSONReadingOptions::TopLevelContainersOnly },
             { std::string(100000, '[') + std::string(100000, ']'), JSONReadingOptions::FragmentsAllowed },
         }) {
        auto value = JSONSerialization::jsonObject(c.text, c.options);
        ASSERT_FALSE(value) << c.text.substr(0, 20);
        EXPECT_EQ(value.error().domain, "NSCocoaErrorDomain");
        EXPECT_EQ(value.error().code, JSONSerialization::ReadCorruptError);
        EXPECT_FALSE(value.error().localizedDescription().empty());
    }
}

TEST(JSONSerialization, RefusesValuesJSONCannotHold)
{
    // Raw data, dates and non-finite reals have no JSON form, so writing them fails; the infinity
    // sits inside an array, so the check reaches into containers.
    for (auto& value : { Value(Data { 1 }), Value(Date { 1 }), Value(Value::Array { std::numeric_limits<double>::infinity() }) }) {
        auto text = JSONSerialization::string(value);
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().code, JSONSerialization::WriteInvalidError);
    }
    // The expected text puts a before b although b was given first, and has no whitespace between
    // tokens.
    EXPECT_EQ(JSONSerialization::string(Value(Value::Dictionary { { "b", 2 }, { "a", 1 } })).value(), R"({"a":1,"b":2})");
}
