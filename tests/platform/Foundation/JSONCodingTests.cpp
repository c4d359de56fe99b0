/*
 * Checks JSONEncoder and JSONDecoder on structs made codable by FOUNDATION_CODABLE and on standard
 * containers and optionals. Encoding writes object keys in sorted order and leaves an empty
 * optional member out of a struct, but writes null inside dictionaries, lists and at the top
 * level. Decoding is strict: a number must fit its member's type. Any mismatch, missing required
 * member or malformed text fails with the Cocoa data-corrupted error. NaN, infinity and invalid
 * UTF-8 fail to encode with the invalid-value error.
 */
#include "Foundation/JSONDecoder.h"
#include "QuillTest.h"
#include "Foundation/JSONEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

using QuillTesting::bytes;

namespace {

struct Item {
    std::string name;
    int count = 0;
    // The only member that may be absent from the JSON object.
    std::optional<double> price;
    std::vector<std::string> tags;
    bool operator==(const Item&) const = default;
};
// Lists the four members to code; each key is the member's name.
FOUNDATION_CODABLE(Item, name, count, price, tags)

std::string text(const Foundation::Data& data)
{
    // Copies the encoded bytes into a string so the JSON text can be compared.
    return std::string(data.begin(), data.end());
}

TEST(JSONCoding, RoundTripsCodableValuesWithSortedKeys)
{
    Item item { "pen", 3, 1.5, { "a", "b" } };
    auto encoded = Foundation::JSONEncoder().encode(item);
    ASSERT_TRUE(encoded.ok());
    // Keys come out sorted, count before name, not in declaration order.
    EXPECT_EQ(text(encoded.value()), R"({"count":3,"name":"pen","price":1.5,"tags":["a","b"]})");
    auto decoded = Foundation::JSONDecoder().decode<Item>(encoded.value());
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), item);
}

TEST(JSONCoding, AnEmptyOptionalIsLeftOutOfItsObjectAndMayBeMissing)
{
    Item item { "x", 0, std::nullopt, {} };
    auto encoded = Foundation::JSONEncoder().encode(item);
    ASSERT_TRUE(encoded.ok());
    // No price key appears at all.
    EXPECT_EQ(text(encoded.value()), R"({"count":0,"name":"x","tags":[]})");
    auto decoded = Foundation::JSONDecoder().decode<Item>(encoded.value());
    ASSERT_TRUE(decoded.ok()) << decoded.error().description();
    EXPECT_EQ(decoded.value(), item);
    // An explicit null also decodes to an empty price.
    auto fromNull = Foundation::JSONDecoder().decode<Item>(bytes(R"({"count":0,"name":"x","price":null,"tags":[]})"));
    ASSERT_TRUE(fromNull.ok());
    EXPECT_EQ(fromNull.value(), item);

    // Outside an object an empty optional is null.
    std::vector<std::optional<int>> list { 1, std::nullopt };
    EXPECT_EQ(text(Foundation::JSONEncoder().encode(list).value()), "[1,null]");
    EXPECT_EQ(text(Foundation::JSONEncoder().encode(std::optional<int>()).value()), "null");
    EXPECT_EQ(text(Foundation::JSONEncoder().encode(std::vector<Item> { item }).value()), R"([{"count":0,"name":"x","tags":[]}])");
}

// A struct leaves its empty optional members out; a dictionary keeps every key
// it holds, an absent value written as null, as the platform's encoder writes
// a dictionary of optionals.
struct Shelf {
    std::map<std::string, std::optional<int>> counts;
    // Empty in the struct case below, so its key is dropped while the nulls inside counts stay.
    std::optional<Item> featured;
    std::map<std::string, Item> items;
};
FOUNDATION_CODABLE(Shelf, counts, featured, items)

TEST(JSONCoding, ADictionaryWritesItsAbsentValuesAsNullWhereAStructLeavesItsMembersOut)
{
    using Counts = std::map<std::string, std::optional<int>>;
    // Each case encodes while the list is built and keeps the expected text; what names the case
    // in failure messages.
    Item noPrice { "x", 0, std::nullopt, {} };
    struct Case {
        const char* what;
        Foundation::Result<Foundation::Data> encoded;
        std::string json;
    };
    for (auto& c : std::vector<Case> {
             { "dictionary", Foundation::JSONEncoder().encode(Counts { { "a", std::nullopt }, { "b", 1 } }), R"({"a":null,"b":1})" },
             { "dictionary of only absent values", Foundation::JSONEncoder().encode(Counts { { "a", std::nullopt } }), R"({"a":null})" },
             { "dictionary of dictionaries",
               Foundation::JSONEncoder().encode(std::map<std::string, Counts> { { "k", Counts { { "a", std::nullopt } } } }), R"({"k":{"a":null}})" },
             { "list of dictionaries", Foundation::JSONEncoder().encode(std::vector<Counts> { { { "a", std::nullopt } } }), R"([{"a":null}])" },
             { "dictionary of structs", Foundation::JSONEncoder().encode(std::map<std::string, Item> { { "k", noPrice } }),
               R"({"k":{"count":0,"name":"x","tags":[]}})" },
             { "struct holding both", Foundation::JSONEncoder().encode(Shelf { { { "a", std::nullopt }, { "b", 2 } }, std::nullopt, { { "k", noPrice } } }),
               R"({"counts":{"a":null,"b":2},"items":{"k":{"count":0,"name":"x","tags":[]}}})" },
         }) {
        ASSERT_TRUE(c.encoded.ok()) << c.what;
        EXPECT_EQ(text(c.encoded.value()), c.json) << c.what;
    }
    auto decoded = Foundation::JSONDecoder().decode<Counts>(bytes(R"({"a":null,"b":1})"));
    ASSERT_TRUE(decoded.ok());
    // A null decodes back to an absent value with its key kept.
    EXPECT_EQ(decoded.value(), (Counts { { "a", std::nullopt }, { "b", 1 } }));
}

// A number member reads only a JSON number that fits its type.
struct Numbers {
    int count = 0;
    std::uint8_t level = 0;
    double ratio = 0;
    float scale = 0;
    std::int64_t big = 0;
    std::uint64_t huge = 0;
    bool operator==(const Numbers&) const = default;
};
FOUNDATION_CODABLE(Numbers, count, level, ratio, scale, big, huge)

TEST(JSONCoding, NumbersAreReadStrictly)
{
    // withMember builds an object with every member set to 0 and one member's text replaced. The
    // map sorts the keys, and a comma precedes each entry once json holds more than the opening
    // brace. For level = 300 this gives
    // {"big":0,"count":0,"huge":0,"level":300,"ratio":0,"scale":0}.
    auto withMember = [](const std::string& member, const std::string& value) {
        std::map<std::string, std::string> members { { "count", "0" }, { "level", "0" }, { "ratio", "0" },
                                                     { "scale", "0" },  { "big", "0" },   { "huge", "0" } };
        members[member] = value;
        std::string json = "{";
        for (auto& [name, text] : members)
            json += (json.size() > 1 ? "," : "") + ("\"" + name + "\":" + text);
        return bytes(json + "}");
    };
    struct Case {
        std::string member;
        std::string value;
    };
    // Each value lies just outside its type or is the wrong kind. 4294967297 and -2147483649 fall
    // outside int, and 300 and -1 outside uint8. 1e300 exceeds float, while 9223372036854775808
    // and 1e19 exceed int64. -1 and 1.5 are not uint64, and strings and booleans never read as
    // numbers.
    for (auto& [member, value] : std::vector<Case> {
             { "count", "1.9" }, { "count", "true" }, { "count", "4294967297" }, { "count", "1e300" }, { "count", "-2147483649" },
             { "count", "\"1\"" }, { "level", "300" }, { "level", "-1" }, { "level", "255.5" }, { "scale", "1e300" },
             { "ratio", "false" }, { "big", "9223372036854775808" }, { "big", "1e19" }, { "huge", "-1" }, { "huge", "1.5" } }) {
        auto decoded = Foundation::JSONDecoder().decode<Numbers>(withMember(member, value));
        ASSERT_FALSE(decoded.ok()) << member << " = " << value << " decoded";
        EXPECT_EQ(decoded.error().domain, "NSCocoaErrorDomain");
        EXPECT_EQ(decoded.error().code, Foundation::JSONDecoder::DataCorruptedErrorCode) << member << " = " << value;
    }

    // The exact limits of each type still read.
    auto fitting = Foundation::JSONDecoder().decode<Numbers>(
        bytes(R"({"count":-2147483648,"level":255,"ratio":4294967297,"scale":1.5,"big":-9223372036854775808,"huge":18446744073709551615})"));
    ASSERT_TRUE(fitting.ok()) << fitting.error().description();
    EXPECT_EQ(fitting.value(), (Numbers { -2147483648, 255, 4294967297.0, 1.5f, std::numeric_limits<std::int64_t>::min(),
                                          std::numeric_limits<std::uint64_t>::max() }));
    // 1.0 and 2e2 are whole, so they read as the integers 1 and 200.
    auto whole = Foundation::JSONDecoder().decode<Numbers>(bytes(R"({"count":1.0,"level":2e2,"ratio":1e300,"scale":0,"big":-1,"huge":0})"));
    ASSERT_TRUE(whole.ok()) << "a whole number written with a fraction or an exponent reads as an integer";
    EXPECT_EQ(whole.value().count, 1);
    EXPECT_EQ(whole.value().level, 200);
    EXPECT_EQ(whole.value().ratio, 1e300);
    auto list = Foundation::JSONDecoder().decode<std::vector<int>>(bytes("[1,2.5]"));
    EXPECT_FALSE(list.ok()) << "elements of a list are read strictly too";
}

TEST(JSONCoding, DecodingFailuresAreTheDataCorruptedError)
{
    // The inputs are empty, truncated, an array for an object, an object missing count and tags, a
    // number for name, and a name holding a byte that is not valid UTF-8.
    for (const char* input : { "", "{", "[1,2]", R"({"name":"x"})", R"({"name":1,"count":0,"price":null,"tags":[]})", "{\"name\":\"\xFF\"}" }) {
        auto decoded = Foundation::JSONDecoder().decode<Item>(bytes(input));
        ASSERT_FALSE(decoded.ok()) << input;
        EXPECT_EQ(decoded.error().domain, "NSCocoaErrorDomain");
        EXPECT_EQ(decoded.error().code, Foundation::JSONDecoder::DataCorruptedErrorCode);
        EXPECT_EQ(decoded.error().localizedDescription(), "The data couldn’t be read because it isn’t in the correct format.");
    }
    // An empty array is valid and decodes to an empty vector.
    auto list = Foundation::JSONDecoder().decode<std::vector<int>>(bytes("[]"));
    ASSERT_TRUE(list.ok());
    EXPECT_TRUE(list.value().empty());
}

TEST(JSONCoding, WhatJSONCannotHoldFailsToEncode)
{
    // NaN and infinity as price both fail.
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        auto encoded = Foundation::JSONEncoder().encode(Item { "x", 0, bad, {} });
        ASSERT_FALSE(encoded.ok());
        EXPECT_EQ(encoded.error().code, Foundation::JSONEncoder::InvalidValueErrorCode);
    }
    // A string holding invalid UTF-8 cannot be written as JSON text.
    auto badText = Foundation::JSONEncoder().encode(std::string("a\xFF"));
    ASSERT_FALSE(badText.ok());
    EXPECT_EQ(badText.error().code, Foundation::JSONEncoder::InvalidValueErrorCode);
}

} // namespace
