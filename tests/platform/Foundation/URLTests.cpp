/*
 * Checks how URL parses, refuses and resolves address text, how URLRequest stores header fields,
 * and how URLComponents rebuilds addresses. URL keeps the exact text it was given and answers each
 * part from it. Only the plain accessors, such as path(), decode percent escapes. URLComponents is
 * filled from a string, from a URL or piece by piece, and string() or url() joins the pieces
 * again. Only pieces set through the setters get escaped, so the rest come back as written.
 * Percent encoding of query items is also checked directly, for bytes that are not valid UTF-8.
 */
#include "Foundation/URL.h"
#include "Foundation/PercentEncoding.h"
#include "Foundation/URLComponents.h"
#include "Foundation/URLRequest.h"
#include "Foundation/URLResponse.h"

#include <gtest/gtest.h>

using namespace Foundation;

TEST(URL, KeepsTheTextAndSplitsItsParts)
{
    // Scheme and host keep their letter case, both in absoluteString and in scheme() and host();
    // only lowercasedScheme() folds it. path() decodes %20 to a space while percentEncodedPath()
    // keeps it, and query() stays encoded, so %2F is not turned into a slash there.
    auto url = URL::withString("HTTPS://user:pw@Example.COM:8443/a%20b/c.html?x=1&y=%2F#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), "HTTPS://user:pw@Example.COM:8443/a%20b/c.html?x=1&y=%2F#frag");
    EXPECT_EQ(url->scheme(), "HTTPS");
    EXPECT_EQ(url->lowercasedScheme(), "https");
    EXPECT_EQ(url->user(), "user");
    EXPECT_EQ(url->password(), "pw");
    EXPECT_EQ(url->host(), "Example.COM");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/a b/c.html");
    EXPECT_EQ(url->percentEncodedPath(), "/a%20b/c.html");
    EXPECT_EQ(url->query(), "x=1&y=%2F");
    EXPECT_EQ(url->fragment(), "frag");
    EXPECT_EQ(url->lastPathComponent(), "c.html");
    EXPECT_EQ(url->pathExtension(), "html");

    // An absent part differs from an empty one: with nothing after the host, path() is the empty
    // string rather than "/", while port() and query() are nullopt.
    auto bare = URL::withString("http://example.com");
    EXPECT_EQ(bare->path(), "");
    EXPECT_EQ(bare->port(), std::nullopt);
    EXPECT_EQ(bare->query(), std::nullopt);

    // The brackets around an IPv6 literal are not part of host(), and the port is read after the
    // closing bracket rather than at the first colon.
    auto v6 = URL::withString("http://[::1]:8080/x");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->host(), "::1");
    EXPECT_EQ(v6->port(), 8080);

    // Without a scheme the text is a relative reference: it has no scheme or host, and the path
    // ends at the "?".
    auto relative = URL::withString("watch?v=1");
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->scheme(), std::nullopt);
    EXPECT_EQ(relative->host(), std::nullopt);
    EXPECT_EQ(relative->path(), "watch");

    // With no "//" after the scheme there is no authority, so the whole rest, "@" included, is the
    // path.
    auto mail = URL::withString("mailto:someone@example.com");
    EXPECT_EQ(mail->scheme(), "mailto");
    EXPECT_EQ(mail->path(), "someone@example.com");
}

TEST(URL, RefusesWhatThePlatformRefuses)
{
    // Each entry breaks one rule: empty text, a space or tab, a character that must be escaped, a
    // percent sign not followed by two hex digits, a second "#", a port that is not all digits or
    // is above 65535, an unbalanced or misplaced bracket, a scheme starting with a digit, or a
    // non-ASCII host.
    for (const char* text : { "", "http://exa mple.com", "two words", "http://example.com/a b", "http://example.com/<x>",
                              "http://example.com/{}", "http://example.com/a|b", "http://example.com/\"", "http://example.com/%zz",
                              "http://example.com/%4", "http://example.com/a#b#c", "http://example.com:80a/", "http://example.com:99999/",
                              "http://[::1/", "http://ex[am]ple.com/", "1http://x", "http://exämple.com/", "http://a\tb/",
                              "http://example.com/\\" }) {
        EXPECT_FALSE(URL::withString(text)) << text;
    }
}

TEST(URL, ResolvesReferencesAgainstABase)
{
    // The base has a ";p" segment and a query, so each case shows what is carried over. "?y" keeps
    // the path and replaces the query, "#s" keeps both, "g" replaces only the last segment "d;p",
    // and "../../../g" climbs past the root and stops there. A reference with its own scheme, or
    // with "//" and a host, replaces the base from that part on.
    auto base = *URL::withString("http://a.com/b/c/d;p?q");
    struct Case {
        const char* reference;
        const char* expected;
    };
    for (auto& c : std::vector<Case> {
             { "g", "http://a.com/b/c/g" },
             { "./g", "http://a.com/b/c/g" },
             { "g/", "http://a.com/b/c/g/" },
             { "/g", "http://a.com/g" },
             { "//other.org/x", "http://other.org/x" },
             { "?y", "http://a.com/b/c/d;p?y" },
             { "#s", "http://a.com/b/c/d;p?q#s" },
             { "../g", "http://a.com/b/g" },
             { "../../../g", "http://a.com/g" },
             { "https://secure.com/", "https://secure.com/" },
             { "/favicon.ico", "http://a.com/favicon.ico" },
         }) {
        auto resolved = base.resolving(c.reference);
        ASSERT_TRUE(resolved) << c.reference;
        EXPECT_EQ(resolved->absoluteString(), c.expected) << c.reference;
    }
    // A reference that does not parse on its own resolves to nothing rather than to a partial
    // address.
    EXPECT_FALSE(base.resolving("bad link"));
    // A base with an empty path still gets a "/" between the host and the reference.
    EXPECT_EQ(URL::withString("http://a.com")->resolving("x")->absoluteString(), "http://a.com/x");
    // The new component goes after an inserted "/" and before the query, with its space escaped.
    EXPECT_EQ(URL::withString("http://a.com/dir?q=1")->appendingPathComponent("my file").absoluteString(), "http://a.com/dir/my%20file?q=1");
}

TEST(URLRequest, HeaderNamesAreCaseInsensitive)
{
    // A new request is GET with a 60-second timeout. Field names match without regard to case:
    // setValue replaces whatever case was stored, and addValue joins values with ", ", so the four
    // calls leave two fields. Setting nullopt removes a field.
    URLRequest request(*URL::withString("http://127.0.0.1/"));
    EXPECT_EQ(request.httpMethod, "GET");
    EXPECT_EQ(request.timeoutInterval, 60);
    request.setValue("text/html", "Accept");
    request.setValue("application/json", "ACCEPT");
    request.addValue("gzip", "accept-encoding");
    request.addValue("br", "Accept-Encoding");
    EXPECT_EQ(request.valueForHTTPHeaderField("accept"), "application/json");
    EXPECT_EQ(request.valueForHTTPHeaderField("Accept-Encoding"), "gzip, br");
    EXPECT_EQ(request.allHTTPHeaderFields.all().size(), 2u);
    request.setValue(std::nullopt, "accept");
    EXPECT_EQ(request.valueForHTTPHeaderField("Accept"), std::nullopt);
}

TEST(URLComponents, BuildsQueriesThatNoValueCanBreakOutOf)
{
    // setQueryItems replaces the whole query and leaves the fragment. In each value "&", "=", "+"
    // and "#" are escaped, and a space becomes %20 rather than "+", so no value can end its item,
    // start a new one or cut the query short. A nil value writes the name alone, with no "=".
    // Reading the query back through url() restores each value exactly.
    auto components = URLComponents::withString("https://www.example.com/search?old=1#top");
    ASSERT_TRUE(components);
    EXPECT_EQ(components->queryItems(), (std::vector<URLQueryItem> { { "old", "1" } }));
    components->setQueryItems(std::vector<URLQueryItem> { { "q", "cats & dogs=friends+more #1" }, { "flag", std::nullopt }, { "é", "ü" } });
    EXPECT_EQ(components->string(), "https://www.example.com/search?q=cats%20%26%20dogs%3Dfriends%2Bmore%20%231&flag&%C3%A9=%C3%BC#top");
    auto url = components->url();
    ASSERT_TRUE(url);
    auto back = URLComponents(*url).queryItems();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at(0).value, "cats & dogs=friends+more #1");
    EXPECT_EQ(back->at(1).value, std::nullopt);
    EXPECT_EQ(back->at(2).name, "é");

    // setPath escapes the space into percentEncodedPath, and path() on the resulting URL decodes
    // it again. Assigning percentEncodedPath directly skips escaping; a path without a leading "/"
    // next to a host makes url() return nothing.
    URLComponents built;
    built.scheme = "http";
    built.setHost("127.0.0.1");
    built.port = 8080;
    built.setPath("/a folder/file");
    EXPECT_EQ(built.string(), "http://127.0.0.1:8080/a%20folder/file");
    EXPECT_EQ(built.url()->path(), "/a folder/file");
    built.percentEncodedPath = "relative";
    EXPECT_EQ(built.url(), std::nullopt);
    // withString refuses what URL refuses, here a space in the host.
    EXPECT_FALSE(URLComponents::withString("http://bad host/"));
}

TEST(URLComponents, PiecesThatAreNotChangedComeBackAsWritten)
{
    struct Case {
        const char* address;
        const char* withQuery;
    };
    // Each address holds escapes no setter would write, such as %2D, or an IPv6 host with a user.
    // string() reproduces them byte for byte, and after the query is set only the query differs.
    for (auto& c : std::vector<Case> {
             { "https://us%40er:p%40ss@h/p", "https://us%40er:p%40ss@h/p?q=1" },
             { "https://us%2Fer:p%3Ass%25@h%2Dx.example:8080/a%20b?old=1#f%20x", "https://us%2Fer:p%3Ass%25@h%2Dx.example:8080/a%20b?q=1#f%20x" },
             { "http://user@[::1]:81/", "http://user@[::1]:81/?q=1" },
         }) {
        auto components = URLComponents::withString(c.address);
        ASSERT_TRUE(components) << c.address;
        EXPECT_EQ(components->string(), c.address);
        components->setQueryItems(std::vector<URLQueryItem> { { "q", "1" } });
        EXPECT_EQ(components->string(), c.withQuery);
    }
    // The plain accessors decode; the percentEncoded fields do not. setUser escapes ":" and "@",
    // which would otherwise end the user part. setPassword(nullopt) drops the ":" and the password
    // entirely. setHost escapes the space that withString would refuse.
    auto components = URLComponents::withString("https://us%40er:p%40ss@h/p");
    EXPECT_EQ(components->user(), "us@er");
    EXPECT_EQ(components->password(), "p@ss");
    EXPECT_EQ(components->percentEncodedUser, "us%40er");
    components->setUser("a:b@c");
    components->setPassword(std::nullopt);
    components->setHost("ex ample");
    EXPECT_EQ(components->string(), "https://a%3Ab%40c@ex%20ample/p");
    EXPECT_EQ(components->host(), "ex ample");
}

TEST(URLComponents, QueryItemsThatAreNotUTF8AreEscapedByteByByte)
{
    // Query items are escaped byte by byte. A byte outside valid UTF-8 becomes its own %XX, and
    // valid sequences are escaped as usual. addingPercentEncodingOfBytes does the same, whereas
    // addingPercentEncoding returns nullopt for such text.
    URLComponents components;
    components.scheme = "https";
    components.setHost("example.com");
    components.setPath("/");
    components.setQueryItems(std::vector<URLQueryItem> { { "n\xFF", "v\xC3" }, { "ok", "\xE2\x82\xAC\xFF" } });
    EXPECT_EQ(components.percentEncodedQuery, "n%FF=v%C3&ok=%E2%82%AC%FF");
    EXPECT_EQ(addingPercentEncodingOfBytes("a\xFF b", CharacterSet::urlQueryAllowed()), "a%FF%20b");
    EXPECT_EQ(addingPercentEncoding("a\xFF b", CharacterSet::urlQueryAllowed()), std::nullopt) << "the UTF-8 form still refuses such text";
}
