// Building requests, their cache keys and curl lines, query parameters.
#include "Services/URLRequestBuilding.h"

#include "QuillTest.h"

#include <cstdlib>
#include <cstdio>

using namespace Quillscope;
using Foundation::Data;
using Foundation::URL;

using QuillTesting::bytes;

namespace {

URL address(const std::string& text) { return *URL::withString(text); }

} // namespace

TEST(URLMethodTest, RawValuesAreExactAndCaseSensitive)
{
    EXPECT_EQ(URLMethod::fromRawValue("PATCH"), URLMethod::PATCH);
    for (auto text : { "patch", "HEAD", " GET", "GET ", "" })
        EXPECT_FALSE(URLMethod::fromRawValue(text)) << text;
    for (auto method : URLMethod::allCases()) {
        EXPECT_EQ(URLMethod::fromRawValue(method.rawValue()), method);
        EXPECT_EQ(std::hash<URLMethod>()(method), std::hash<std::string>()(method.rawValue()));
    }
}

TEST(RequestBuildingTest, BuildsAddressMethodBodyHeadersAndTimeOut)
{
    auto request = URLRequestWithURL(address("https://api.example.com/items?old=1"), StringDictionary { { "q", "a b&c" } },
                                     URLMethod::POST, bytes("{}"), StringDictionary { { "Accept", "text/plain" }, { "accept", "application/json" } }, 30);
    EXPECT_EQ(request.url.absoluteString(), "https://api.example.com/items?q=a%20b%26c");
    EXPECT_EQ(request.httpMethod, "POST");
    EXPECT_EQ(request.httpBody, bytes("{}"));
    EXPECT_EQ(request.allHTTPHeaderFields.all().size(), 1u);
    EXPECT_EQ(request.valueForHTTPHeaderField("ACCEPT"), "text/plain, application/json");
    EXPECT_EQ(request.timeoutInterval, 30);

    auto plain = URLRequestWithURL(address("https://api.example.com/items?keep=1"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0);
    EXPECT_EQ(plain.url.absoluteString(), "https://api.example.com/items?keep=1");
    EXPECT_EQ(plain.httpMethod, "GET");
    EXPECT_FALSE(plain.httpBody);
    EXPECT_TRUE(plain.allHTTPHeaderFields.empty()) << "the builder adds no field of its own";
    EXPECT_EQ(plain.timeoutInterval, Foundation::URLRequest::defaultTimeoutInterval);

    EXPECT_EQ(URLRequestWithURL(address("https://h/p?x=1"), StringDictionary {}).url.absoluteString(), "https://h/p?") << "an empty query replaces the old one";
}

TEST(RequestBuildingTest, AQueryKeepsTheRestOfTheAddressAsWrittenAndEscapesAnyBytes)
{
    struct Case {
        std::string url;
        StringDictionary query;
        std::string result;
    };
    for (auto& c : std::vector<Case> {
             { "https://us%40er:p%40ss@h/p", { { "a", "1" } }, "https://us%40er:p%40ss@h/p?a=1" },
             { "https://us%25er:p%3Ass@h.example:8443/a%20b?old=1", { { "a", "1" } }, "https://us%25er:p%3Ass@h.example:8443/a%20b?a=1" },
             { "https://h/p", { { "n\xFF", "v\xFE" } }, "https://h/p?n%FF=v%FE" },
             { "https://h/p", { { "q", "caf\xC3\xA9 \xC3" } }, "https://h/p?q=caf%C3%A9%20%C3" },
         }) {
        EXPECT_EQ(URLRequestWithURL(address(c.url), c.query).url.absoluteString(), c.result) << c.url;
    }
}

TEST(RequestBuildingTest, CacheKeyIsPathMethodAndBodyWithoutBlanks)
{
    struct Case {
        std::string url;
        std::optional<URLMethod> method;
        std::optional<std::string> body;
        std::string key;
    };
    for (auto& c : std::vector<Case> {
             { "https://a.example/api/items", URLMethod::POST, "a b", "/api/items?keyHash=POSTab" },
             { "http://b.example:8080/api/items?page=2", URLMethod::POST, "a b", "/api/items?keyHash=POSTab" },
             { "https://a.example/x", URLMethod::PUT, "l1\r\nl2\nl3\t \rend", "/x?keyHash=PUTl1\r\nl2l3end" },
             { "https://a.example/x", URLMethod::PUT, " \xCC\x81x", "/x?keyHash=PUT \xCC\x81x" }, // a space with a combining accent is one character
             { "https://a.example/caf%C3%A9", std::nullopt, std::nullopt, "/caf\xC3\xA9?keyHash=GET" },
             { "https://a.example/x", URLMethod::POST, std::string("\xFF a"), "/x?keyHash=POST" },
         }) {
        auto request = URLRequestWithURL(address(c.url), std::nullopt, c.method, c.body ? std::optional(bytes(*c.body)) : std::nullopt);
        EXPECT_EQ(cacheKey(request), c.key) << c.url;
    }
}

TEST(RequestBuildingTest, CurlLineQuotesEveryPartAndHidesCredentials)
{
    auto put = URLRequestWithURL(address("https://h.example/p"), std::nullopt, URLMethod::PUT, std::nullopt, StringDictionary { { "Accept", "text/plain" } });
    EXPECT_EQ(curlCommand(put), "curl -X 'PUT' -H 'Accept: text/plain' 'https://h.example/p'");

    auto hostile = URLRequestWithURL(address("https://h.example/p?a=1&b=2"), std::nullopt, URLMethod::POST,
                                     bytes("it's \"$(touch /tmp/x)\" `id`"),
                                     StringDictionary { { "Authorization", "Bearer s3cret" }, { "X-Note", "a'b;$(id)" } });
    auto line = curlCommand(hostile);
    EXPECT_EQ(line.find("s3cret"), std::string::npos);
    EXPECT_EQ(line, "curl -X 'POST' -H 'Authorization: <redacted>' -H 'X-Note: a'\\''b;$(id)' "
                    "-d 'it'\\''s \"$(touch /tmp/x)\" `id`' 'https://h.example/p?a=1&b=2'");

    // The shell reads back exactly the words we meant: none of them runs.
    std::string echoLine = "printf '%s\\n' " + line.substr(5);
    FILE* shell = ::popen(echoLine.c_str(), "r");
    ASSERT_TRUE(shell);
    std::string output;
    char buffer[256];
    while (auto n = std::fread(buffer, 1, sizeof buffer, shell))
        output.append(buffer, n);
    EXPECT_EQ(::pclose(shell), 0);
    EXPECT_EQ(output, "-X\nPOST\n-H\nAuthorization: <redacted>\n-H\nX-Note: a'b;$(id)\n-d\nit's \"$(touch /tmp/x)\" `id`\nhttps://h.example/p?a=1&b=2\n");
}

TEST(RequestBuildingTest, CurlLineHidesEverySecret)
{
    auto request = URLRequestWithURL(address("https://ann:s3cret-pw@h.example/p?api_key=s3cret-key&page=2&Access_Token=s3cret-token#id_token=s3cret-id&x=1"),
                                     std::nullopt, URLMethod::GET, std::nullopt,
                                     StringDictionary { { "Cookie", "session=s3cret-cookie" },
                                                        { "X-API-Key", "s3cret-header" },
                                                        { "X-Auth-Token", "s3cret-auth" },
                                                        { "x-client-secret", "s3cret-client" },
                                                        { "Proxy-Authorization", "Basic s3cret-proxy" },
                                                        { "Accept", "text/plain" } });
    auto line = curlCommand(request);
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    EXPECT_EQ(line, "curl -X 'GET' -H 'Accept: text/plain' -H 'Cookie: <redacted>' -H 'Proxy-Authorization: <redacted>' "
                    "-H 'X-API-Key: <redacted>' -H 'X-Auth-Token: <redacted>' -H 'x-client-secret: <redacted>' "
                    "'https://<redacted>@h.example/p?api_key=<redacted>&page=2&Access_Token=<redacted>#id_token=<redacted>&x=1'");
}

TEST(RequestBuildingTest, QueryParametersKeepTheLastValueAndDropNamesWithoutOne)
{
    EXPECT_EQ(queryParameters(address("https://h/p?x=1&x=2&x")), StringDictionary {});
    EXPECT_EQ(queryParameters(address("https://h/p?a=1&b=%20two&a=3")), (StringDictionary { { "a", "3" }, { "b", " two" } }));
    EXPECT_FALSE(queryParameters(address("https://h/p")));
}

TEST(RequestBuildingTest, JSONResourcesAreReadFromTheMainBundle)
{
    auto colors = mainBundleJSONData("Colors");
    ASSERT_TRUE(colors);
    EXPECT_EQ(colors->front(), '{');
    EXPECT_EQ(jsonData(42, "Colors"), colors) << "any receiver reads the one bundle";
    EXPECT_FALSE(mainBundleJSONData("NoSuchResource"));
    EXPECT_FALSE(jsonData(42, "Colors.json")) << "the name comes without its extension";
}
