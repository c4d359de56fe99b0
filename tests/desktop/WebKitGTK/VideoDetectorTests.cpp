// The video-detector script in real WebKitGTK: what it counts in each kind of
// page and when it reports.
#include "WebKitGTKTestSupport.h"

using QuillTesting::WebKitGTKTest;
using Foundation::Value;

namespace {

using VideoDetector = WebKitGTKTest;

TEST_F(VideoDetector, CountsATopLevelVideoAndReportsIt)
{
    servePage(site, "/", "<video src='/clip.webm'></video>");
    auto webView = makeWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    EXPECT_TRUE(waitForReport(1));
    EXPECT_EQ(evaluateInApp(*webView, countExpression), Value(1));
}

TEST_F(VideoDetector, CountsVideosOfNestedSameOriginFrames)
{
    servePage(site, "/", "<iframe src='/outer.html'></iframe>");
    servePage(site, "/outer.html", "<video></video><iframe src='/inner.html'></iframe>");
    servePage(site, "/inner.html", "<video></video><video></video>");
    auto webView = makeWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    EXPECT_TRUE(runUntil([&] { return evaluateInApp(*webView, countExpression) == Value(3); }));
    // The top document reports the whole tree once the frames have loaded.
    EXPECT_TRUE(waitForReport(3));
}

TEST_F(VideoDetector, AFrameOfAnotherOriginAddsNothingButReportsItsOwnCount)
{
    servePage(otherOrigin, "/player.html", "<video></video>");
    servePage(site, "/", "<iframe src='" + otherOrigin.url("/player.html") + "'></iframe>");
    auto webView = makeWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    ASSERT_TRUE(runUntil([&] { return otherOrigin.requestCount("/player.html") > 0; }));
    // The frame runs its own copy and posts its own count through the same handler.
    EXPECT_TRUE(waitForReport(1));
    EXPECT_EQ(evaluateInApp(*webView, countExpression), Value(0));
}

TEST_F(VideoDetector, CountsEveryPlayerContainerBesideItsVideo)
{
    servePage(site, "/", "<div class='video-js'><video></video></div><div class='plyr'></div>"
                         "<div class='html5-video-player'><div class='html5-video-container'></div></div>");
    auto webView = makeWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    EXPECT_EQ(evaluateInApp(*webView, countExpression), Value(5));
}

TEST_F(VideoDetector, AVideoAddedLaterIsReportedByTheMutationObserver)
{
    servePage(site, "/", "<script>setTimeout(function () { document.body.appendChild(document.createElement('video')); }, 800);</script>");
    auto webView = makeWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    EXPECT_TRUE(waitForReport(0));
    EXPECT_TRUE(waitForReport(1));
}

TEST_F(VideoDetector, ReportsOnLoadAndHalfASecondLaterOnAStillPage)
{
    servePage(site, "/", "<p>no video</p>");
    auto webView = makeWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    EXPECT_TRUE(runUntil([&] { return handler->bodies.size() >= 2; }));
    for (const auto& body : handler->bodies)
        EXPECT_EQ(body, Value(Value::Dictionary { { "count", 0 } }));
}

TEST_F(VideoDetector, BeforeTheScriptHasInstalledTheCountIsTheTopDocumentsVideos)
{
    servePage(site, "/", "<video></video><video></video><div class='plyr'></div><iframe src='/inner.html'></iframe>");
    servePage(site, "/inner.html", "<video></video>");
    auto webView = makeWebView(false);
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    EXPECT_EQ(evaluateInApp(*webView, countExpression), Value(2));
}

TEST_F(VideoDetector, InstallsOncePerDocument)
{
    servePage(site, "/", "<video></video>");
    auto webView = makeWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    EXPECT_EQ(evaluateInApp(*webView, "window.__videoDetectorInstalled === true"), Value(true));
    // The load report and the one half a second later.
    ASSERT_TRUE(runUntil([&] { return handler->bodies.size() >= 2; }));
    // Running the script again in the same document changes nothing: a
    // second copy would report by half a second later, before the page's own
    // message a little after that.
    handler->bodies.clear();
    evaluateInApp(*webView, detectorScript());
    evaluateInApp(*webView, "setTimeout(function () { window.webkit.messageHandlers.videoDetector.postMessage('later'); }, 700); 0;");
    ASSERT_TRUE(runUntil([&] { return !handler->bodies.empty(); }));
    EXPECT_EQ(handler->bodies, std::vector<Value> { Value("later") });
}

} // namespace
