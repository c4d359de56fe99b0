// Secrets in the lines the services print: names that carry them, and
// addresses inside running text.
#include "Services/LogRedaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quillscope;

TEST(LogRedactionTest, SecretNames)
{
    for (auto name : { "Authorization", "proxy-authorization", "Cookie", "Set-Cookie", "X-API-Key", "apikey", "access_token",
                       "X-Auth-Token", "client_secret", "PASSWORD", "oauth_signature" })
        EXPECT_TRUE(isSecretName(name)) << name;
    for (auto name : { "Accept", "Content-Type", "page", "q", "User-Agent", "" })
        EXPECT_FALSE(isSecretName(name)) << name;
}

TEST(LogRedactionTest, AddressesInTextLoseUserInfoAndSecretValues)
{
    struct Case {
        std::string text;
        std::string redacted;
    };
    for (auto& c : std::vector<Case> {
             { "no address here", "no address here" },
             { "https://example.com/a?page=2#top", "https://example.com/a?page=2#top" },
             { "https://ann:pw@example.com/a", "https://<redacted>@example.com/a" },
             { "https://ann@example.com", "https://<redacted>@example.com" },
             { "get http://h/p?token=abc&x=1&Api%5FKey=k, then", "get http://h/p?token=<redacted>&x=1&Api%5FKey=<redacted>, then" },
             { "Error Domain=NSURLErrorDomain Code=-1004 \"Could not connect to the server.\" "
               "UserInfo={NSErrorFailingURLKey=http://u:p@127.0.0.1:1/f.bin?secret=s, NSErrorFailingURLStringKey=http://u:p@127.0.0.1:1/f.bin?secret=s}",
               "Error Domain=NSURLErrorDomain Code=-1004 \"Could not connect to the server.\" "
               "UserInfo={NSErrorFailingURLKey=http://<redacted>@127.0.0.1:1/f.bin?secret=<redacted>, "
               "NSErrorFailingURLStringKey=http://<redacted>@127.0.0.1:1/f.bin?secret=<redacted>}" },
             { "(see https://h/#access_token=t&state=1).", "(see https://h/#access_token=<redacted>&state=1)." },
             { "://nothing before", "://nothing before" },
         }) {
        EXPECT_EQ(redactedText(c.text), c.redacted) << c.text;
    }
}
