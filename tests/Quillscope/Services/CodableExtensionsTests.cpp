/*
 * Exercises the codable helpers: DecodableDecode and DecodableDecodeArray over optional bytes,
 * asDictionary over an encoded value, and encoded and sha256 over the default JSON encoding.
 * Profile and Member share key names, so equal fields encode to equal bytes. Empty encodes to an
 * empty object, and Reading can be made to fail encoding. Each test also checks what is printed to
 * the console.
 */
#include "Services/CodableExtensions.h"

#include "QuillTest.h"

#include <limits>
#include <optional>
#include <vector>

using namespace Quillscope;

using QuillTesting::bytes;

namespace {

struct Profile {
    std::string name;
    int age = 0;
    bool operator==(const Profile&) const = default;
};
FOUNDATION_CODABLE(Profile, name, age)

struct Member {
    std::string name;
    std::optional<int> age;
    // Absent optionals are left out of the encoding, so Member { "Ann" } encodes as
    // {"name":"Ann"}.
    std::optional<std::string> nickname;
};
FOUNDATION_CODABLE(Member, name, age, nickname)

struct Empty {
    bool operator==(const Empty&) const = default;
};
// Encodes to an empty object, so asDictionary succeeds with no entries rather than failing.
inline void to_json(nlohmann::json& json, const Empty&) { json = nlohmann::json::object(); }

// Only ever encoded.
struct Reading {
    double value = 0;
};
// A NaN value makes encoding fail, which the last test uses to reach sha256's failure path.
void to_json(nlohmann::json& json, const Reading& reading)
{
    json = { { "value", reading.value } };
}

class CodableExtensionsTest : public QuillTesting::QuillTest { };

// Absent bytes fail with CodableError::invalidData before the decoder runs. Present but empty
// bytes reach the decoder and fail with its own data-corrupted code.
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

    // An array, a string or a number encodes to something other than an object, so each fails with
    // a default Error.
    for (auto result : { asDictionary(std::vector<int> { 1, 2 }), asDictionary(std::string("text")), asDictionary(3) }) {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), Foundation::Error {}) << "a bare error: no domain, code 0, no user info";
    }
}

TEST_F(CodableExtensionsTest, Sha256FingerprintsTheDefaultEncoding)
{
    // Known answers: `printf '%s' '<the JSON>' | sha256sum` over the exact bytes in each comment.
    struct Case {
        std::string fingerprint;
        std::string expected;
        const char* json;
    };
    for (auto& [fingerprint, expected, json] : std::vector<Case> {
             { sha256(Profile { "Ann", 40 }), "5ec85013cf66062316eb3466b443e1643d2309b2f0435f4d12336a40b4f7f2f8", R"({"age":40,"name":"Ann"})" },
             // Absent optionals are left out, not written as null.
             { sha256(Member { "Ann", std::nullopt, std::nullopt }), "fb782b5cf1b735bfe202a30415a038c4ed123eed33e98f6d40211a8955e63203", R"({"name":"Ann"})" },
             { sha256(Member { "Ann", 40, "A" }), "817a9fa043ab92a0a0ccb7ef07eb16cb74542c6ee5cba7edd9e2adcd5da484bc", R"({"age":40,"name":"Ann","nickname":"A"})" },
         })
        EXPECT_EQ(fingerprint, expected) << json;
    auto encodedBytes = encoded(Member { "Ann", std::nullopt, std::nullopt }, Foundation::JSONEncoder()).value();
    EXPECT_EQ(std::string(encodedBytes.begin(), encodedBytes.end()), R"({"name":"Ann"})");
    // Profile {Ann, 40} and Member {Ann, 40, nullopt} both encode to {"age":40,"name":"Ann"}, so
    // the hashes match.
    EXPECT_EQ(sha256(Profile { "Ann", 40 }), sha256(Member { "Ann", 40, std::nullopt })) << "equal encodings, equal fingerprints";
    EXPECT_NE(sha256(Profile { "Ann", 41 }), sha256(Profile { "Ann", 40 }));
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(CodableExtensionsTest, Sha256OfAValueThatDoesNotEncodeIsEmptyAfterALine)
{
    // NaN cannot be written as JSON, so sha256 prints one error line and returns an empty string.
    EXPECT_EQ(sha256(Reading { std::numeric_limits<double>::quiet_NaN() }), "");
    auto lines = consoleLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Error encoding DevoreVezid: Error Domain=NSCocoaErrorDomain Code=4866 ")) << lines[0];
}

} // namespace
