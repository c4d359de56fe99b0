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
                       "X-Auth-Token", "client_secret", "PASSWORD", "oauth_signature", "passwd", "pwd", "pass", "PHPSESSID",
                       "session", "jwt", "X-Amz-Signature", "X-Amz-Credential", "X-Goog-Credential" })
        EXPECT_TRUE(isSecretName(name)) << name;
    for (auto name : { "Accept", "Content-Type", "page", "q", "User-Agent", "X-Amz-Date", "X-Amz-Expires", "next", "" })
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
             // An address inside a query value, a path or a fragment.
             { "Download failed: http://127.0.0.1:8/f.bin?next=https://ann:s3cret-pw@h2.example/ (404)",
               "Download failed: http://127.0.0.1:8/f.bin?next=https://<redacted>@h2.example/ (404)" },
             { "https://h/login?next=https://h2/cb?code=1&session=abc&v=3", "https://h/login?next=https://h2/cb?code=1&session=<redacted>&v=3" },
             { "https://h/login?next=https://h2/cb%3Fsid%3D1&v=3", "https://h/login?next=https://h2/cb%3Fsid%3D1&v=3" },
             { "https://h/login?next=https%3A%2F%2Fann%3Apw%40h2.example%2F&v=3", "https://h/login?next=<redacted>&v=3" },
             { "https://h/login?next=https%3A%2F%2Fh2.example%2Fa&v=3", "https://h/login?next=https%3A%2F%2Fh2.example%2Fa&v=3" },
             { "https://h/go?u=https%3A%2F%2Fh2%2F%3Fjwt%3Dey.J&v=3", "https://h/go?u=<redacted>&v=3" },
             // Escapes that do not decode to UTF-8 hide nothing.
             { "https://h/go?u=https%3A%2F%2Fann%3Apw%40h2%2F%FF&v=3", "https://h/go?u=<redacted>&v=3" },
             { "https://h/go?to%6Ben%FF=abc&v=3", "https://h/go?to%6Ben%FF=<redacted>&v=3" },
             { "https://archive.example/web/2020/https://ann:pw@h2.example/p", "https://archive.example/web/2020/https://<redacted>@h2.example/p" },
             { "https://h/#redirect=https://u:p@h2/", "https://h/#redirect=https://<redacted>@h2/" },
             // Names that carry secrets in signed storage addresses and logins.
             { "https://bucket.s3.example/o.bin?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKIA%2F20260101%2Fus&X-Amz-Date=20260101T000000Z"
               "&X-Amz-Expires=900&X-Amz-SignedHeaders=host&X-Amz-Signature=9f86d081",
               "https://bucket.s3.example/o.bin?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=<redacted>&X-Amz-Date=20260101T000000Z"
               "&X-Amz-Expires=900&X-Amz-SignedHeaders=host&X-Amz-Signature=<redacted>" },
             { "http://h/l?user=ann&passwd=a&pwd=b&pass=c&jwt=d&session=e&q=x", "http://h/l?user=ann&passwd=<redacted>&pwd=<redacted>&pass=<redacted>&jwt=<redacted>&session=<redacted>&q=x" },
             // Items after ";", in the query and as a path segment's parameters.
             { "http://h/p?a=1;token=abc;b=2", "http://h/p?a=1;token=<redacted>;b=2" },
             { "http://h/p?a=1&b=2;password=pw", "http://h/p?a=1&b=2;password=<redacted>" },
             { "http://h/shop;jsessionid=0AB1/cart;v=2?x=1", "http://h/shop;jsessionid=<redacted>/cart;v=2?x=1" },
             // Addresses nested past any sensible depth are hidden, not followed.
             { "http://h/?a=http://h/?a=http://h/?a=http://h/?a=http://h/?a=http://h/?a=http://h/?a=http://h/?a=http://h/?a=http://u:p@h/",
               "http://h/?a=http://h/?a=http://h/?a=http://h/?a=http://h/?a=http://h/?a=http://h/?a=http://h/?a=http://h/?a=<redacted>" },
         }) {
        EXPECT_EQ(redactedText(c.text), c.redacted) << c.text;
    }
}
