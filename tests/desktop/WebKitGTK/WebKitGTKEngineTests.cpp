// The WebKitGTK engine behind WKWebView: the page's view of the bridge,
// message bodies of every shape, evaluation results, the picture-in-picture
// request path, the request time-out and a crashed content process.
#include "WebKitGTKTestSupport.h"

#include <gmock/gmock.h>

using QuillTesting::LoopbackHttpServer;
using QuillTesting::WebKitGTKTest;
using Foundation::Value;

namespace {

using WebKitGTKEngine = WebKitGTKTest;

TEST_F(WebKitGTKEngine, ThePageSeesOnlyTheAppsMessageHandlerAndThePresentationCall)
{
    servePage(site, "/", "<video></video>");
    auto webView = makeWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    EXPECT_EQ(evaluate(*webView, "typeof window.webkit.messageHandlers.videoDetector.postMessage"), Value("function"));
    EXPECT_EQ(evaluate(*webView, "typeof window.webkit.messageHandlers.quillscopePresentation"), Value("undefined"));
    EXPECT_EQ(evaluate(*webView, "typeof document.querySelector('video').webkitSetPresentationMode"), Value("function"));
    EXPECT_EQ(evaluate(*webView, "document.querySelector('video').webkitSupportsPresentationMode('picture-in-picture')"), Value(true));
}

TEST_F(WebKitGTKEngine, MessageBodiesOfEveryShapeArriveAsValues)
{
    servePage(site, "/", "<p>bodies</p>");
    auto webView = makeWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    // The detector's own reports (on load and half a second later) first.
    ASSERT_TRUE(runUntil([&] { return handler->bodies.size() >= 2; }));
    handler->bodies.clear();
    evaluate(*webView, R"JS(
        var h = window.webkit.messageHandlers.videoDetector;
        h.postMessage({ count: 3 });
        h.postMessage(3);
        h.postMessage('3');
        h.postMessage({});
        h.postMessage({ count: 2.5, other: [1, 'a', null, { deep: true }] });
        h.postMessage(new Array(200000).fill(7));
        var cycle = {}; cycle.self = cycle; h.postMessage(cycle);
        h.postMessage(-4);
        0;
    )JS");
    ASSERT_TRUE(runUntil([&] { return handler->bodies.size() >= 8; }));
    const auto& b = handler->bodies;
    EXPECT_EQ(b[0], Value(Value::Dictionary { { "count", 3 } }));
    EXPECT_EQ(b[1], Value(3));
    EXPECT_EQ(b[2], Value("3"));
    EXPECT_EQ(b[3], Value(Value::Dictionary {}));
    EXPECT_TRUE(b[4].find("count")->isReal());
    EXPECT_EQ(*b[4].find("other"), Value(Value::Array { 1, "a", Value(), Value(Value::Dictionary { { "deep", true } }) }));
    ASSERT_TRUE(b[5].isArray());
    EXPECT_EQ(b[5].asArray()->size(), 200000u);
    EXPECT_TRUE(b[6].isDictionary()); // a cycle ends in NSNull at the depth limit
    EXPECT_EQ(b[7], Value(-4));
}

TEST_F(WebKitGTKEngine, EvaluationResultsBridgeLikeThePlatform)
{
    servePage(site, "/", "<p>x</p>");
    auto webView = makeWebView(false);
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    EXPECT_EQ(evaluate(*webView, "6 * 7"), Value(42));
    EXPECT_EQ(evaluate(*webView, "0.5"), Value(0.5));
    EXPECT_EQ(evaluate(*webView, "({ a: [true, 'x'] })"), Value(Value::Dictionary { { "a", Value::Array { true, "x" } } }));
    EXPECT_EQ(evaluate(*webView, "undefined"), std::nullopt);
    std::optional<Foundation::Error> error;
    EXPECT_EQ(evaluate(*webView, "document.querySelector('video').play()", &error), std::nullopt);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, WebKit::WKErrorJavaScriptExceptionOccurred);
}

TEST_F(WebKitGTKEngine, ThePlayAndPresentationScriptsReachThePresenterForTheFirstTopLevelVideo)
{
    servePage(site, "/", "<video src='/first.webm'></video><video src='/second.webm'></video>");
    auto webView = makeWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    webView->evaluateJavaScript("document.querySelector(\"video\").play()");
    webView->evaluateJavaScript("document.querySelector(\"video\").webkitSetPresentationMode(\"picture-in-picture\")");
    ASSERT_TRUE(runUntil([&] { return !presenter->requests().empty(); }));
    const auto& request = presenter->requests()[0];
    EXPECT_EQ(request.videoSource, site.url("/first.webm"));
    EXPECT_TRUE(request.inTopDocument);
    EXPECT_TRUE(request.isFirstVideoOfDocument);
    EXPECT_EQ(request.pageURL, site.url("/"));
    EXPECT_EQ(request.webView.lock(), webView);
}

TEST_F(WebKitGTKEngine, APageThatAsksForPictureInPictureByItselfGetsNothing)
{
    servePage(site, "/", R"(<video src='/v.webm'></video><script>
        var v = document.querySelector('video');
        v.webkitSetPresentationMode('picture-in-picture');
        setTimeout(function () { v.webkitSetPresentationMode('picture-in-picture'); }, 100);
        var n = 0; var timer = setInterval(function () {
            v.dispatchEvent(new CustomEvent('quillscope-presentation-request', { detail: 'picture-in-picture' }));
            if (++n > 20) clearInterval(timer);
        }, 50);
    </script>)");
    auto webView = makeWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    // While the app's own scripts run, the page's timers keep firing, until
    // the last has asked (a request would have come before this answer).
    ASSERT_TRUE(runUntil([&] { return evaluate(*webView, "n > 20") == Value(true); }));
    EXPECT_TRUE(presenter->requests().empty());
}

TEST_F(WebKitGTKEngine, ALoadWithoutAResponseWithinItsTimeOutIsStopped)
{
    site.route("/slow", LoopbackHttpServer::Response::ok(page("late"), "text/html").after(std::chrono::seconds(5)));
    auto webView = makeWebView(false);
    webView->load(Foundation::URLRequest(*Foundation::URL::withString(site.url("/slow")), Foundation::URLRequestCachePolicy::UseProtocolCachePolicy, 1));
    ASSERT_TRUE(runUntil([&] { return webView->lastLoadError().has_value(); }));
    EXPECT_EQ(webView->lastLoadError()->code, -1001);
    // A time-out can come before WebKitGTK has launched its web process (on a
    // busy machine, many seconds); the load is stopped once it has started.
    EXPECT_TRUE(runUntil([&] { return !webView->isLoading(); }, 60));
    // The late answer (after 5 s) is not shown.
    runUntil([] { return false; }, 6);
    EXPECT_FALSE(webView->isLoading());
    EXPECT_NE(evaluate(*webView, "document.body ? document.body.textContent : ''"), Value("late"));
}

TEST_F(WebKitGTKEngine, TheViewSurvivesACrashedContentProcessAndReloads)
{
    servePage(site, "/", "<video></video>");
    auto webView = makeWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    ASSERT_EQ(evaluate(*webView, countExpression), Value(1));

    Desktop::WebKitGTKEngine::terminateContentProcess(webView->enginePage());
    std::optional<Foundation::Error> error;
    EXPECT_EQ(evaluate(*webView, countExpression, &error), std::nullopt);
    // WebKitGTK forgets the address of a page whose process ended; the view
    // itself stays usable.
    EXPECT_FALSE(webView->url().has_value());

    webView->reload();
    ASSERT_TRUE(runUntil([&] { return evaluate(*webView, countExpression) == Value(1); }));
}

TEST_F(WebKitGTKEngine, URLAndTitleFollowNavigationBackAndForward)
{
    site.route("/a", LoopbackHttpServer::Response::ok("<title>A</title><a id='l' href='/b'>b</a>", "text/html"));
    site.route("/b", LoopbackHttpServer::Response::ok("<title>B</title>", "text/html"));
    site.route("/moved", LoopbackHttpServer::Response::redirect("/a"));
    auto webView = makeWebView(false);
    std::vector<std::string> urls;
    auto observation = webView->observeURL(Foundation::NSKeyValueObservingOptionNew, [&](WebKit::WKWebView&, const auto& change) {
        if (change.newValue && *change.newValue)
            urls.push_back((*change.newValue)->absoluteString());
    });
    ASSERT_TRUE(loadAndWait(*webView, site.url("/moved")));
    EXPECT_EQ(webView->url()->absoluteString(), site.url("/a"));
    EXPECT_TRUE(runUntil([&] { return webView->title() == "A"; }));
    evaluate(*webView, "document.getElementById('l').click()");
    ASSERT_TRUE(runUntil([&] { return webView->title() == "B"; }));
    EXPECT_TRUE(webView->canGoBack());
    webView->goBack();
    ASSERT_TRUE(runUntil([&] { return webView->title() == "A"; }));
    webView->goForward();
    ASSERT_TRUE(runUntil([&] { return webView->title() == "B"; }));
    EXPECT_THAT(urls, ::testing::Contains(site.url("/moved")));
    EXPECT_EQ(urls.back(), site.url("/b"));
}

} // namespace
