#include "Foundation/FileData.h"
#include "Foundation/PropertyListSerialization.h"

#include "QuillTest.h"

#include <cstdlib>
#include <fstream>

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
    auto withNull = PropertyListSerialization::data(Value(Value::Array { 1, Value() }));
    ASSERT_FALSE(withNull);
    EXPECT_EQ(withNull.error().code, PropertyListSerialization::WriteInvalidError);
}

// Binary lists the fuzzer made: text that is not UTF-8, a NUL inside a string
// (which stopped the process inside libplist) and a date that is not a number
// are refused as corrupt.
TEST(PropertyListSerialization, RejectsValuesThatCannotBeWrittenBack)
{
    auto corpus = std::filesystem::path(std::getenv("QUILLSCOPE_SOURCE_DIR")) / "fuzz" / "PropertyList" / "corpus";
    for (const char* name : { "regression-ascii-string-with-high-bytes.bplist", "regression-nul-inside-string.bplist",
                              "regression-date-not-a-number.bplist" }) {
        auto value = PropertyListSerialization::propertyListFromFile(corpus / name);
        ASSERT_FALSE(value) << name;
        EXPECT_EQ(value.error().code, PropertyListSerialization::ReadCorruptError) << name;
    }
}

// Dates at the ends of what the format holds (32-bit seconds from 2001) are
// written; dates beyond them are refused, not wrapped around.
TEST(PropertyListSerialization, DatesAtTheEndsOfTheRange)
{
    for (double interval : { -2147483648.5, -2147483648.0, 2147483647.25, -1.5 }) {
        auto bytes = PropertyListSerialization::data(Value(Date { interval }), PropertyListFormat::Binary);
        ASSERT_TRUE(bytes) << interval;
        auto back = PropertyListSerialization::propertyList(bytes.value());
        ASSERT_TRUE(back) << interval;
        EXPECT_NEAR(back.value().asDate()->timeIntervalSinceReferenceDate, interval, 1e-6);
    }
    for (double interval : { -2147483650.0, 2147483648.0, 1e300 }) {
        auto bytes = PropertyListSerialization::data(Value(Date { interval }), PropertyListFormat::Binary);
        ASSERT_FALSE(bytes) << interval;
        EXPECT_EQ(bytes.error().code, PropertyListSerialization::WriteInvalidError);
    }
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
