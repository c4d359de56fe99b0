// Bearer credentials, their holder and dictionaries as JSON.
#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"
#include "Services/PocketSparkSessionManager.h"

#include "QuillTest.h"

#include <thread>

using namespace Quillscope;

TEST(CredentialsTest, AuthorizationValueAddsTheBearerPrefixOnlyForBearerTokens)
{
    struct Case {
        std::string token, type, value;
    };
    for (auto& c : std::vector<Case> {
             { "t0k", "bearer", "Bearer t0k" },
             { "t0k", "Bearer", "Bearer t0k" },
             { "t0k", "BEARER", "Bearer t0k" },
             { "t0k", "bearer ", "t0k" },
             { "t0k", "Basic", "t0k" },
             { "t0k", "", "t0k" },
             { "", "bearer", "Bearer " },
         })
        EXPECT_EQ((Credentials { c.token, c.type, "2030-01-01" }).authorizationValue(), c.value) << "type '" << c.type << "'";
}

TEST(CredentialsTest, TheSharedHolderReplacesAndClearsFromAnyThread)
{
    EXPECT_FALSE(PocketSparkSessionManager::shared().credentials());
    PocketSparkSessionManager::setCredentials(Credentials { "a", "bearer", "x" });
    PocketSparkSessionManager::setCredentials(Credentials { "b", "bearer", "y" });
    EXPECT_EQ(PocketSparkSessionManager::shared().credentials()->accessToken, "b");

    std::thread writer([] {
        for (int i = 0; i < 200; ++i)
            PocketSparkSessionManager::setCredentials(Credentials { std::to_string(i), "bearer", "" });
    });
    for (int i = 0; i < 200; ++i)
        (void)PocketSparkSessionManager::shared().credentials();
    writer.join();

    PocketSparkSessionManager::setCredentials(std::nullopt);
    EXPECT_FALSE(PocketSparkSessionManager::shared().credentials());
}

TEST(CredentialsTest, DictionaryJSONDataIsCompactOrNothing)
{
    auto text = [](const std::optional<Foundation::Data>& data) { return data ? std::string(data->begin(), data->end()) : "<none>"; };
    EXPECT_EQ(text(jsonData(Foundation::Value::Dictionary {})), "{}");
    EXPECT_EQ(text(jsonData(Foundation::Value::Dictionary { { "a", 1 }, { "b", "x" } })), "{\"a\":1,\"b\":\"x\"}");
    EXPECT_EQ(text(jsonData(Foundation::Value::Dictionary { { "n", std::numeric_limits<double>::infinity() } })), "<none>");
}

TEST(CredentialsTest, DecodesTheThreeMembersAndNothingLess)
{
    auto decode = [](const std::string& json) { return Foundation::JSONDecoder().decode<Credentials>(Foundation::Data(json.begin(), json.end())); };
    auto full = decode(R"({"accessToken": "t", "tokenType": "bearer", "expiresAt": "2030-01-01T00:00:00Z", "scope": "all"})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full.value(), (Credentials { "t", "bearer", "2030-01-01T00:00:00Z" }));
    EXPECT_FALSE(decode(R"({"accessToken": "t", "tokenType": "bearer"})"));
    EXPECT_FALSE(decode(R"({"accessToken": "t", "tokenType": "bearer", "expiresAt": 5})"));
    auto encoded = Foundation::JSONEncoder().encode(full.value());
    ASSERT_TRUE(encoded);
    EXPECT_EQ(decode(std::string(encoded.value().begin(), encoded.value().end())).value(), full.value());
}
