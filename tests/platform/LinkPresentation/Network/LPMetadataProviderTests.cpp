// The metadata provider against a real HTTP server on 127.0.0.1.
#include "LoopbackHttpServer.h"
#include "QuillTest.h"

#include "Foundation/RunLoop.h"
#include "Foundation/URLSession.h"
#include "LinkPresentation/LPMetadataProvider.h"

#include <chrono>
#include <future>
#include <thread>

using namespace LinkPresentation;
using QuillTesting::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;
using namespace std::chrono_literals;

namespace {

// Holds what a metadata fetch's completion handler delivered, and whether the handler ran on the
// main thread.
struct FetchResult {
    std::shared_ptr<LPLinkMetadata> metadata;
    std::optional<Foundation::Error> error;
    bool onMainThread { true };
};

// Holds the same for an icon data load.
struct IconResult {
    std::optional<Foundation::Data> data;
    std::optional<Foundation::Error> error;
    bool onMainThread { true };
};

// Starts a fresh loopback server before each test; each test adds its own routes.
class LPMetadataProviderTest : public QuillTesting::RealTimeQuillTest {
protected:
    void SetUp() override { server.start(); }

    // Starts one fetch and waits up to `wait` for its handler. The timeout, if given, is passed to
    // the provider before the fetch starts.
    FetchResult fetch(const std::string& url, std::optional<double> timeout = std::nullopt, std::chrono::seconds wait = 20s)
    {
        auto provider = LPMetadataProvider::create();
        if (timeout)
            provider->setTimeout(*timeout);
        // The promise is held by shared_ptr, so the handler, however it is copied or kept, fulfils
        // this one promise.
        auto promise = std::make_shared<std::promise<FetchResult>>();
        auto future = promise->get_future();
        auto parsed = Foundation::URL::withString(url);
        EXPECT_TRUE(parsed) << url;
        provider->startFetchingMetadataForURL(*parsed, [promise](auto metadata, auto error) {
            promise->set_value({ metadata, error, Foundation::RunLoop::isMainThread() });
        });
        // The provider may go: the fetch carries on.
        provider.reset();
        // If no answer comes in time, the failure names the URL.
        EXPECT_EQ(future.wait_for(wait), std::future_status::ready) << "no answer for " << url;
        return future.get();
    }

    // Asks the metadata's icon provider for image data and waits for the handler the same way as
    // fetch.
    IconResult loadIcon(const std::shared_ptr<LPLinkMetadata>& metadata, std::chrono::seconds wait = 20s)
    {
        EXPECT_TRUE(metadata && metadata->iconProvider());
        auto promise = std::make_shared<std::promise<IconResult>>();
        auto future = promise->get_future();
        metadata->iconProvider()->loadDataRepresentation(UniformTypeIdentifiers::UTType::image(), [promise](auto data, auto error) {
            promise->set_value({ data, error, Foundation::RunLoop::isMainThread() });
        });
        EXPECT_EQ(future.wait_for(wait), std::future_status::ready);
        return future.get();
    }

    static std::string bytes(const Foundation::Data& data) { return { data.begin(), data.end() }; }
    // The PNG signature followed by the start of a chunk length. It looks like a PNG but is not a
    // decodable image, so a test can see that the bytes pass through unchanged.
    static Foundation::Data pngBytes() { return { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13 }; }
    static std::string png() { auto d = pngBytes(); return { d.begin(), d.end() }; }

    LoopbackHttpServer server;
};

TEST_F(LPMetadataProviderTest, FindsTitleAndIconLinkAndDownloadsTheIconOnRequest)
{
    // The page has a stylesheet link that must be ignored, two icons of which only the 64x64 one
    // is served, and a script that would change the title. The title comes out trimmed, with its
    // inner line break and spaces collapsed, and the script is not run.
    server.route("/page", Response::ok(R"(<!doctype html><html><head>
        <title>  Example
        Site </title>
        <link rel="stylesheet" href="/style.css">
        <link rel="icon" href="/static/small.png" sizes="16x16">
        <link rel="icon" href="/static/big.png" sizes="64x64">
        </head><body><script>document.title = "changed"</script></body></html>)", "text/html; charset=utf-8"));
    server.route("/static/big.png", Response::ok(png(), "image/png"));

    // With no redirect, url() and originalURL() are both the requested address.
    auto result = fetch(server.url("/page"));
    ASSERT_FALSE(result.error) << result.error->localizedDescription();
    EXPECT_FALSE(result.onMainThread);
    EXPECT_EQ(result.metadata->title(), "Example Site");
    EXPECT_EQ(result.metadata->originalURL()->absoluteString(), server.url("/page"));
    EXPECT_EQ(result.metadata->url()->absoluteString(), server.url("/page"));
    // Nothing but the page so far.
    EXPECT_EQ(server.requestCount("/static/big.png"), 0u);

    // The icon is fetched only now, and only the larger one; neither the smaller icon nor the
    // stylesheet is ever requested.
    auto icon = loadIcon(result.metadata);
    ASSERT_TRUE(icon.data);
    EXPECT_EQ(*icon.data, pngBytes());
    EXPECT_FALSE(icon.onMainThread);
    EXPECT_EQ(server.requestCount("/static/small.png"), 0u);
    EXPECT_EQ(server.requestCount("/style.css"), 0u);
}

TEST_F(LPMetadataProviderTest, FallsBackToTheSitesFavicon)
{
    // With no icon link, the icon comes from /favicon.ico on the page's host.
    server.route("/page", Response::ok("<html><head><title>No icons</title></head><body></body></html>", "text/html"));
    server.route("/favicon.ico", Response::ok("ICO-BYTES", "image/x-icon"));
    auto result = fetch(server.url("/page"));
    ASSERT_TRUE(result.metadata);
    auto icon = loadIcon(result.metadata);
    ASSERT_TRUE(icon.data);
    EXPECT_EQ(bytes(*icon.data), "ICO-BYTES");
}

TEST_F(LPMetadataProviderTest, MissingIconFallsThroughToTheFaviconThenFails)
{
    // Neither linked icon has a route. Each is requested exactly once before the load falls back
    // to the favicon.
    server.route("/page", Response::ok(R"(<link rel="apple-touch-icon" href="gone.png"><link rel="icon" href="also-gone.png">)", "text/html"));
    server.route("/favicon.ico", Response::ok("FAVICON", "image/x-icon"));
    auto result = fetch(server.url("/page"));
    ASSERT_TRUE(result.metadata);
    auto icon = loadIcon(result.metadata);
    ASSERT_TRUE(icon.data);
    EXPECT_EQ(bytes(*icon.data), "FAVICON");
    EXPECT_EQ(server.requestCount("/gone.png"), 1u);
    EXPECT_EQ(server.requestCount("/also-gone.png"), 1u);

    // With the favicon gone too, the load ends with an error and no data.
    server.removeRoute("/favicon.ico");
    auto again = loadIcon(fetch(server.url("/page")).metadata);
    EXPECT_FALSE(again.data);
    ASSERT_TRUE(again.error);
}

TEST_F(LPMetadataProviderTest, AnIconThatIsNotAnImageIsStillItsBytes)
{
    // The icon is served as text/html and linked with an unquoted rel, yet its bytes are returned
    // as they are.
    server.route("/page", Response::ok(R"(<link rel=icon href="/icon">)", "text/html"));
    server.route("/icon", Response::ok("<html>not an image</html>", "text/html"));
    auto icon = loadIcon(fetch(server.url("/page")).metadata);
    ASSERT_TRUE(icon.data);
    EXPECT_EQ(bytes(*icon.data), "<html>not an image</html>");
}

TEST_F(LPMetadataProviderTest, LinksResolveAgainstTheFinalAddressAndBase)
{
    // The relative href "icons/a.ico" resolves against the final address /new/page, not against
    // /old, giving /new/icons/a.ico.
    server.route("/old", Response::redirect("/new/page"));
    server.route("/new/page", Response::ok(R"(<head><link rel="shortcut icon" href="icons/a.ico"></head>)", "text/html"));
    server.route("/new/icons/a.ico", Response::ok("A", "image/x-icon"));
    auto redirected = fetch(server.url("/old"));
    ASSERT_TRUE(redirected.metadata);
    EXPECT_EQ(redirected.metadata->url()->absoluteString(), server.url("/new/page"));
    EXPECT_EQ(redirected.metadata->originalURL()->absoluteString(), server.url("/old"));
    EXPECT_EQ(bytes(*loadIcon(redirected.metadata).data), "A");

    // The base element changes where relative links resolve. The href's surrounding spaces are
    // trimmed and its inner space escaped, giving /assets/b%20c.png.
    server.route("/based", Response::ok(R"(<base href="/assets/"><link rel="icon" href=" b c.png ">)", "text/html"));
    server.route("/assets/b%20c.png", Response::ok("BC", "image/png"));
    EXPECT_EQ(bytes(*loadIcon(fetch(server.url("/based")).metadata).data), "BC");
}

TEST_F(LPMetadataProviderTest, IconLinksToOtherSchemesAreNeverFollowed)
{
    // Icons with file, javascript and data schemes are skipped, and a base pointing at a file
    // address is not applied, so the icon loaded is the site's favicon.
    server.route("/page", Response::ok(R"html(<link rel="icon" href="file:///etc/passwd"><link rel="icon" href="javascript:alert(1)">
        <link rel="icon" href="data:image/png;base64,AAAA"><base href="file:///etc/">)html", "text/html"));
    server.route("/favicon.ico", Response::ok("SAFE", "image/x-icon"));
    auto icon = loadIcon(fetch(server.url("/page")).metadata);
    ASSERT_TRUE(icon.data);
    EXPECT_EQ(bytes(*icon.data), "SAFE");
}

TEST_F(LPMetadataProviderTest, OnlyHttpAndHttpsAreFetched)
{
    // Other schemes, and http without a host, fail with LPErrorMetadataFetchNotAllowed. The
    // failure is still reported through the handler, off the main thread.
    for (const char* url : { "file:///etc/passwd", "ftp://127.0.0.1/x", "javascript:alert(1)", "about:blank", "http:///nohost" }) {
        auto result = fetch(url);
        EXPECT_FALSE(result.metadata) << url;
        ASSERT_TRUE(result.error) << url;
        EXPECT_EQ(result.error->domain, LPErrorDomain);
        EXPECT_EQ(result.error->code, LPErrorMetadataFetchNotAllowed) << url;
        EXPECT_FALSE(result.onMainThread);
    }
}

// Describes one failing page: a name for the test's title, the route it installs, and the error
// code it must produce.
struct FailingPage {
    const char* name;
    std::function<void(LoopbackHttpServer&)> route;
    long expectedCode;
};

class FailingPageTest : public LPMetadataProviderTest, public ::testing::WithParamInterface<FailingPage> { };

TEST_P(FailingPageTest, ReportsAnError)
{
    // Every case uses a one-second timeout and must end within ten seconds. The slow page answers
    // only after four seconds, so it must end as a timeout.
    GetParam().route(server);
    auto started = std::chrono::steady_clock::now();
    auto result = fetch(server.url("/page"), 1.0);
    EXPECT_FALSE(result.metadata);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->domain, LPErrorDomain);
    EXPECT_EQ(result.error->code, GetParam().expectedCode) << result.error->localizedDescription();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

// A 404 or 500 status gives an error rather than metadata. A redirect to itself fails instead of
// repeating, and so do a 3 MiB page and a connection closed without a reply.
INSTANTIATE_TEST_SUITE_P(Pages, FailingPageTest,
    ::testing::Values(
        FailingPage { "NotFound", [](auto& s) { s.route("/page", Response::withStatus(404, "gone")); }, LPErrorMetadataFetchFailed },
        FailingPage { "ServerError", [](auto& s) { s.route("/page", Response::withStatus(500)); }, LPErrorMetadataFetchFailed },
        FailingPage { "Slow", [](auto& s) { s.route("/page", Response::ok("late").after(4000ms)); }, LPErrorMetadataFetchTimedOut },
        FailingPage { "RedirectLoop", [](auto& s) { s.route("/page", Response::redirect("/page")); }, LPErrorMetadataFetchFailed },
        FailingPage { "Huge", [](auto& s) { s.route("/page", Response::ok(std::string(3 * 1024 * 1024, 'x'), "text/html")); },
            LPErrorMetadataFetchFailed },
        FailingPage { "ClosedWithoutAnswer", [](auto& s) { s.route("/page", Response::closeWithoutAnswer()); }, LPErrorMetadataFetchFailed }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LPMetadataProviderTest, HugePageIsRefusedForItsSize)
{
    // The page is one byte over MaximumPageBytes. The size refusal shows in the underlying error
    // text, which must contain URLErrorDataLengthExceedsMaximum's number.
    server.route("/page", Response::ok(std::string(LPMetadataProvider::MaximumPageBytes + 1, 'x'), "text/html"));
    auto result = fetch(server.url("/page"));
    ASSERT_TRUE(result.error);
    EXPECT_NE(result.error->userInfo["NSUnderlyingError"].find(std::to_string(Foundation::URLErrorDataLengthExceedsMaximum)), std::string::npos)
        << result.error->userInfo["NSUnderlyingError"];
}

TEST_F(LPMetadataProviderTest, BrokenAndHostileHTMLStillGivesMetadataQuickly)
{
    // The title comes first, followed by 300000 unclosed div tags.
    std::string deep = "<html><head><title>Deep</title>";
    for (int i = 0; i < 300000; ++i)
        deep += "<div>";
    // Giving a count of 20 keeps the leading NUL and every byte after it. Each page must still
    // yield metadata within five seconds, with an icon provider that falls back to the favicon
    // route.
    const std::pair<const char*, std::string> pages[] = {
        { "/garbage", std::string("\0\xff\xfe<<<>>><title>\x80\x81</ti", 20) },
        { "/unclosed", "<html><head><title>Half<link rel=icon href=\"/i.png\"" },
        { "/deep", deep },
        { "/empty", "" },
    };
    server.route("/favicon.ico", Response::ok("F", "image/x-icon"));
    for (auto& [path, body] : pages) {
        server.route(path, Response::ok(body, "text/html"));
        auto started = std::chrono::steady_clock::now();
        auto result = fetch(server.url(path));
        ASSERT_TRUE(result.metadata) << path;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << path;
        EXPECT_TRUE(result.metadata->iconProvider()) << path;
    }
    // Deep nesting does not hide a title that comes before it.
    EXPECT_EQ(fetch(server.url("/deep")).metadata->title(), "Deep");
}

TEST_F(LPMetadataProviderTest, IconLoadsAreBoundedToo)
{
    // Each icon source fails its own way: one is a byte over MaximumIconBytes, another answers
    // after the one-second timeout, and the favicon is slow too. The load must end with an error
    // within ten seconds.
    server.route("/page", Response::ok(R"(<link rel=icon href="/huge.png"><link rel=icon href="/slow.png">)", "text/html"));
    server.route("/huge.png", Response::ok(std::string(LPMetadataProvider::MaximumIconBytes + 1, 'x'), "image/png"));
    server.route("/slow.png", Response::ok("late", "image/png").after(4000ms));
    server.route("/favicon.ico", Response::ok("F", "image/x-icon").after(4000ms));
    auto provider = LPMetadataProvider::create();
    provider->setTimeout(1);
    auto promise = std::make_shared<std::promise<FetchResult>>();
    provider->startFetchingMetadataForURL(*Foundation::URL::withString(server.url("/page")),
        [promise](auto metadata, auto error) { promise->set_value({ metadata, error, false }); });
    auto result = promise->get_future().get();
    ASSERT_TRUE(result.metadata);
    auto started = std::chrono::steady_clock::now();
    auto icon = loadIcon(result.metadata);
    EXPECT_FALSE(icon.data);
    EXPECT_TRUE(icon.error);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(LPMetadataProviderTest, CancelReportsCancellation)
{
    // The page answers only after three seconds, so cancel() arrives while the fetch is in flight.
    // The handler still runs, with LPErrorMetadataFetchCancelled, within five seconds.
    server.route("/page", Response::ok("late").after(3000ms));
    auto provider = LPMetadataProvider::create();
    auto promise = std::make_shared<std::promise<FetchResult>>();
    auto future = promise->get_future();
    provider->startFetchingMetadataForURL(*Foundation::URL::withString(server.url("/page")),
        [promise](auto metadata, auto error) { promise->set_value({ metadata, error, false }); });
    provider->cancel();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    auto result = future.get();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, LPErrorMetadataFetchCancelled);

    // A provider fetches once.
    EXPECT_DEATH(provider->startFetchingMetadataForURL(*Foundation::URL::withString(server.url("/page")), [](auto, auto) { }),
        "fetches only once");
}

} // namespace
