#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct Item {
    std::string name;
    int count = 0;
    std::optional<double> price;
    std::vector<std::string> tags;
    bool operator==(const Item&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Item, name, count, price, tags)

Foundation::Data bytes(std::string_view text)
{
    return Foundation::Data(text.begin(), text.end());
}

std::string text(const Foundation::Data& data)
{
    return std::string(data.begin(), data.end());
}

TEST(JSONCoding, RoundTripsCodableValuesWithSortedKeys)
{
    Item item { "pen", 3, 1.5, { "a", "b" } };
    auto encoded = Foundation::JSONEncoder().encode(item);
    ASSERT_TRUE(encoded.ok());
    EXPECT_EQ(text(encoded.value()), R"({"count":3,"name":"pen","price":1.5,"tags":["a","b"]})");
    auto decoded = Foundation::JSONDecoder().decode<Item>(encoded.value());
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), item);
    EXPECT_EQ(text(Foundation::JSONEncoder().encode(Item { "x", 0, std::nullopt, {} }).value()),
        R"({"count":0,"name":"x","price":null,"tags":[]})");
}

TEST(JSONCoding, DecodingFailuresAreTheDataCorruptedError)
{
    for (const char* input : { "", "{", "[1,2]", R"({"name":"x"})", R"({"name":1,"count":0,"price":null,"tags":[]})", "{\"name\":\"\xFF\"}" }) {
        auto decoded = Foundation::JSONDecoder().decode<Item>(bytes(input));
        ASSERT_FALSE(decoded.ok()) << input;
        EXPECT_EQ(decoded.error().domain, "NSCocoaErrorDomain");
        EXPECT_EQ(decoded.error().code, Foundation::JSONDecoder::DataCorruptedErrorCode);
        EXPECT_EQ(decoded.error().localizedDescription(), "The data couldn’t be read because it isn’t in the correct format.");
    }
    auto list = Foundation::JSONDecoder().decode<std::vector<int>>(bytes("[]"));
    ASSERT_TRUE(list.ok());
    EXPECT_TRUE(list.value().empty());
}

TEST(JSONCoding, WhatJSONCannotHoldFailsToEncode)
{
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        auto encoded = Foundation::JSONEncoder().encode(Item { "x", 0, bad, {} });
        ASSERT_FALSE(encoded.ok());
        EXPECT_EQ(encoded.error().code, Foundation::JSONEncoder::InvalidValueErrorCode);
    }
    auto badText = Foundation::JSONEncoder().encode(std::string("a\xFF"));
    ASSERT_FALSE(badText.ok());
    EXPECT_EQ(badText.error().code, Foundation::JSONEncoder::InvalidValueErrorCode);
}

} // namespace
