#include "Foundation/FileData.h"
#include "Foundation/PropertyListSerialization.h"

#include "QuillTest.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <memory>
#include <vector>

using namespace Foundation;

namespace {

Value sample()
{
    return Value(Value::Dictionary {
        { "flag", true },
        { "off", false },
        { "count", 42 },
        { "negative", -7 },
        { "big", 9007199254740993LL },
        { "ratio", 0.25 },
        { "name", "Grüße \"quoted\" <tag> & more" },
        { "bytes", Data { 0, 1, 2, 255 } },
        { "when", Date { 787320000 } },
        { "list", Value::Array { 1, "two", Value::Array {}, Value::Dictionary {} } },
        { "empty", "" },
    });
}

} // namespace

TEST(PropertyListSerialization, RoundTripsEveryKindInBothFormats)
{
    for (auto format : { PropertyListFormat::XML, PropertyListFormat::Binary }) {
        auto bytes = PropertyListSerialization::data(sample(), format);
        ASSERT_TRUE(bytes);
        PropertyListFormat found {};
        auto back = PropertyListSerialization::propertyList(bytes.value(), &found);
        ASSERT_TRUE(back) << back.error().localizedDescription();
        EXPECT_EQ(found, format);
        EXPECT_EQ(back.value(), sample());
        EXPECT_TRUE(back.value().find("flag")->isBool());
        EXPECT_TRUE(back.value().find("count")->isInteger());
    }
}

TEST(PropertyListSerialization, ReadsHandWrittenXML)
{
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>mainTabIndex</key>
	<integer>0</integer>
	<key>CFBundleVersion</key>
	<string>7</string>
	<key>enabled</key>
	<true/>
</dict>
</plist>
)";
    auto value = PropertyListSerialization::propertyList(std::string_view(xml));
    ASSERT_TRUE(value);
    EXPECT_EQ(value.value().find("mainTabIndex")->asInteger(), 0);
    EXPECT_EQ(*value.value().find("CFBundleVersion")->asString(), "7");
    EXPECT_EQ(value.value().find("enabled")->asBool(), true);
}

TEST(PropertyListSerialization, RejectsDamagedInputAndUnwritableValues)
{
    for (std::string bad : { std::string(), std::string("not a plist"), std::string("<plist><dict><key>a</key>"),
                             std::string("bplist00\x01\x02garbage", 17), std::string("{\"json\": true}") }) {
        auto value = PropertyListSerialization::propertyList(std::string_view(bad));
        ASSERT_FALSE(value) << bad;
        EXPECT_EQ(value.error().domain, "NSCocoaErrorDomain");
        EXPECT_EQ(value.error().code, PropertyListSerialization::ReadCorruptError);
    }
    // A null, or text a list could not give back as it was, is refused
    // rather than dropped or cut short.
    for (const Value& unwritable : { Value(Value::Array { 1, Value() }), Value(std::string("a\0b", 3)),
                                     Value(Value::Dictionary { { "\xff", 1 } }), Value("\xc3") }) {
        for (auto format : { PropertyListFormat::XML, PropertyListFormat::Binary }) {
            auto bytes = PropertyListSerialization::data(unwritable, format);
            ASSERT_FALSE(bytes);
            EXPECT_EQ(bytes.error().code, PropertyListSerialization::WriteInvalidError);
        }
    }
}

// Binary lists the fuzzer made: text that is not UTF-8, a NUL inside a string
// (which stopped the process inside libplist), a date that is not a number and
// a dictionary key laid over a date are refused as corrupt.
TEST(PropertyListSerialization, RejectsValuesThatCannotBeWrittenBack)
{
    auto corpus = std::filesystem::path(std::getenv("QUILLSCOPE_SOURCE_DIR")) / "fuzz" / "PropertyList" / "corpus";
    for (const char* name : { "regression-ascii-string-with-high-bytes.bplist", "regression-nul-inside-string.bplist",
                              "regression-date-not-a-number.bplist", "regression-key-laid-over-a-date.bplist" }) {
        auto value = PropertyListSerialization::propertyListFromFile(corpus / name);
        ASSERT_FALSE(value) << name;
        EXPECT_EQ(value.error().code, PropertyListSerialization::ReadCorruptError) << name;
    }
}

// A binary list keeps a date's double exactly: every microsecond of a second
// (libplist alone reads some back a microsecond early), finer fractions, dates
// before 2001 and the ends of the range. XML keeps the second a date falls in.
// Dates beyond 32-bit seconds from 2001 are refused, not wrapped around.
TEST(PropertyListSerialization, DatesRoundTripAsTheFormatHoldsThem)
{
    constexpr double mayFirst2024 = 736257536; // 2024-05-01 11:58:56 UTC
    std::vector<double> intervals { mayFirst2024 + 0.1234567, -0.25, -1.5, -2147483648.0, 2147483647.75 };
    for (int microseconds = 0; microseconds < 1000; ++microseconds)
        intervals.push_back(mayFirst2024 + microseconds / 1e6);
    for (double interval : intervals) {
        // Beside a real and an integer equal to the date's place in the
        // written list, which must stay themselves.
        Value value(Value::Array { Date { interval }, 0.0, 0, Date { interval } });
        auto binary = PropertyListSerialization::data(value, PropertyListFormat::Binary);
        ASSERT_TRUE(binary) << interval;
        auto back = PropertyListSerialization::propertyList(binary.value());
        ASSERT_TRUE(back) << interval;
        EXPECT_EQ(back.value(), value) << std::setprecision(17) << interval;

        auto xml = PropertyListSerialization::data(value, PropertyListFormat::XML);
        ASSERT_TRUE(xml) << interval;
        back = PropertyListSerialization::propertyList(xml.value());
        ASSERT_TRUE(back) << interval;
        EXPECT_EQ(back.value().asArray()->front(), Value(Date { std::floor(interval) })) << interval;
    }
    for (double interval : { -2147483648.5, -2147483650.0, 2147483648.0, 1e300 }) {
        for (auto format : { PropertyListFormat::XML, PropertyListFormat::Binary }) {
            auto bytes = PropertyListSerialization::data(Value(Date { interval }), format);
            ASSERT_FALSE(bytes) << interval;
            EXPECT_EQ(bytes.error().code, PropertyListSerialization::WriteInvalidError);
        }
    }
}

// The same value always gives the same bytes. libplist's binary writer shared
// equal data only when their nodes' addresses fell into one bucket of its
// table, so a list with the same bytes in many places came out a different
// size from one call to the next (the fuzzer saw a list change when read and
// written again). Equal text, numbers, dates and data are now written once.
TEST(PropertyListSerialization, BinaryListIsTheSameBytesEveryTime)
{
    Value::Array list;
    for (int i = 0; i < 300; ++i)
        list.push_back(Value(Value::Dictionary { { "x", Data { '3' } }, { "empty", Data {} } }));
    Value value(Value::Dictionary { { "list", list }, { "n", Data { '3' } }, { "x", "x" } });

    auto first = PropertyListSerialization::data(value, PropertyListFormat::Binary);
    ASSERT_TRUE(first);
    for (int round = 0; round < 20; ++round) {
        // Other allocations between the calls move libplist's nodes around.
        std::vector<std::unique_ptr<char[]>> unrelated;
        for (int i = 0; i <= round; ++i)
            unrelated.push_back(std::make_unique<char[]>(std::size_t(48 * i + 16)));
        auto again = PropertyListSerialization::data(value, PropertyListFormat::Binary);
        ASSERT_TRUE(again);
        ASSERT_TRUE(again.value() == first.value()) << "round " << round;
    }
    // 300 dictionaries and the root, the list, and the three leaves ("x", '3'
    // and the empty data), with the keys "list", "n" and "empty".
    auto& bytes = first.value();
    std::uint64_t objects = 0;
    for (std::size_t i = bytes.size() - 24; i < bytes.size() - 16; ++i)
        objects = objects << 8 | bytes[i];
    EXPECT_EQ(objects, 300u + 2 + 3 + 3);

    auto back = PropertyListSerialization::propertyList(first.value());
    ASSERT_TRUE(back) << back.error().localizedDescription();
    EXPECT_EQ(back.value(), value);
}

// Text shared between a key and a value, text beyond ASCII, and counts of 15
// and more (written after the marker) read back as they were.
TEST(PropertyListSerialization, BinaryListSharesTextBetweenKeysAndValues)
{
    Value::Dictionary many;
    for (int i = 0; i < 40; ++i)
        many.emplace("key " + std::to_string(i), "key " + std::to_string(39 - i));
    Value value(Value::Array {
        "Grüße 🙂", Value::Dictionary { { "Grüße 🙂", "a" }, { "a", "Grüße 🙂" } }, many,
        Value::Array(20, Value(-1)), Data(300, 7), std::string(70000, 'a'), 1.5, 4294967296LL, 65535 });
    for (auto format : { PropertyListFormat::Binary, PropertyListFormat::XML }) {
        auto bytes = PropertyListSerialization::data(value, format);
        ASSERT_TRUE(bytes);
        auto back = PropertyListSerialization::propertyList(bytes.value());
        ASSERT_TRUE(back) << back.error().localizedDescription();
        EXPECT_EQ(back.value(), value);
    }
}

// Another writer's dates, one of which libplist alone reads a microsecond early.
TEST(PropertyListSerialization, ReadsAnotherWritersDatesExactly)
{
    auto corpus = std::filesystem::path(std::getenv("QUILLSCOPE_SOURCE_DIR")) / "fuzz" / "PropertyList" / "corpus";
    auto value = PropertyListSerialization::propertyListFromFile(corpus / "regression-date-microsecond.bplist");
    ASSERT_TRUE(value);
    auto* dates = value.value().find("when")->asArray();
    ASSERT_EQ(dates->size(), 2u);
    EXPECT_EQ(dates->at(0), Value(Date { 736257536 + 3e-6 }));
    EXPECT_EQ(dates->at(1), Value(Date { 736257536 + 4e-6 }));
}

TEST(PropertyListSerialization, WritesFilesAtomicallyAndReportsMissingOnes)
{
    QuillTesting::TemporaryDirectory folder;
    auto file = folder.path() / "sub" / "values.plist";
    ASSERT_TRUE(PropertyListSerialization::write(sample(), file, PropertyListFormat::Binary));
    auto back = PropertyListSerialization::propertyListFromFile(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), sample());
    // Nothing but the file itself is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

    auto missing = PropertyListSerialization::propertyListFromFile(folder.path() / "missing.plist");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, PropertyListSerialization::FileReadNoSuchFileError);
}
