#include "Services/CodableExtensions.h"

#include "QuillTest.h"

#include <limits>

using namespace Quillscope;

namespace {

struct Profile {
    std::string name;
    int age = 0;
    bool operator==(const Profile&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Profile, name, age)

struct Empty {
    bool operator==(const Empty&) const = default;
};
inline void to_json(nlohmann::json& json, const Empty&) { json = nlohmann::json::object(); }

// Only ever encoded.
struct Reading {
    double value = 0;
};
void to_json(nlohmann::json& json, const Reading& reading)
{
    json = { { "value", reading.value } };
}

Foundation::Data bytes(std::string_view text)
{
    return Foundation::Data(text.begin(), text.end());
}

class CodableExtensionsTest : public QuillTesting::QuillTest { };

TEST_F(CodableExtensionsTest, DecodingAbsentDataIsInvalidDataAndOtherErrorsPassThrough)
{
    Foundation::JSONDecoder decoder;
    auto absent = DecodableDecode<Profile>(decoder, std::nullopt);
    ASSERT_FALSE(absent.ok());
    EXPECT_TRUE(isCodableError(absent.error(), CodableError::invalidData));

    auto empty = DecodableDecode<Profile>(decoder, Foundation::Data {});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().code, Foundation::JSONDecoder::DataCorruptedErrorCode);

    auto profile = DecodableDecode<Profile>(decoder, bytes(R"({"name":"Ann","age":40})"));
    ASSERT_TRUE(profile.ok());
    EXPECT_EQ(profile.value(), (Profile { "Ann", 40 }));

    auto list = DecodableDecodeArray<Profile>(decoder, bytes("[]"));
    ASSERT_TRUE(list.ok());
    EXPECT_TRUE(list.value().empty());
    EXPECT_TRUE(isCodableError(DecodableDecodeArray<Profile>(decoder, std::nullopt).error(), CodableError::invalidData));
}

TEST_F(CodableExtensionsTest, AsDictionary)
{
    auto dictionary = asDictionary(Profile { "Ann", 40 });
    ASSERT_TRUE(dictionary.ok());
    EXPECT_EQ(dictionary.value().at("name"), Foundation::Value("Ann"));
    EXPECT_EQ(dictionary.value().at("age"), Foundation::Value(40));

    auto fromEmpty = asDictionary(Empty {});
    ASSERT_TRUE(fromEmpty.ok());
    EXPECT_TRUE(fromEmpty.value().empty());

    for (auto result : { asDictionary(std::vector<int> { 1, 2 }), asDictionary(std::string("text")), asDictionary(3) }) {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), Foundation::Error {}) << "a bare error: no domain, code 0, no user info";
    }
}

TEST_F(CodableExtensionsTest, Sha256FingerprintsTheDefaultEncoding)
{
    auto fingerprint = sha256(Profile { "Ann", 40 });
    ASSERT_EQ(fingerprint.size(), 64u);
    EXPECT_EQ(fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos);
    // SHA-256 of the exact bytes {"age":40,"name":"Ann"}.
    auto encodedBytes = encoded(Profile { "Ann", 40 }, Foundation::JSONEncoder()).value();
    EXPECT_EQ(std::string(encodedBytes.begin(), encodedBytes.end()), R"({"age":40,"name":"Ann"})");
    EXPECT_EQ(fingerprint, lowercaseHex(CryptoKit::SHA256::hash(encodedBytes)));
    EXPECT_EQ(sha256(Profile { "Ann", 40 }), fingerprint);
    EXPECT_NE(sha256(Profile { "Ann", 41 }), fingerprint);
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(CodableExtensionsTest, Sha256OfAValueThatDoesNotEncodeIsEmptyAfterALine)
{
    EXPECT_EQ(sha256(Reading { std::numeric_limits<double>::quiet_NaN() }), "");
    auto lines = consoleLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Error encoding DevoreVezid: Error Domain=NSCocoaErrorDomain Code=4866 ")) << lines[0];
}

} // namespace
