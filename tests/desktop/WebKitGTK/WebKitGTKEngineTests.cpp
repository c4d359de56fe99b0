// The WebKitGTK engine behind WKWebView: the page's view of the bridge,
// message bodies of every shape, evaluation results, the picture-in-picture
// request path, the request time-out and a crashed content process.
#include "WebKitGTKTestSupport.h"

#include <gmock/gmock.h>

#include <algorithm>

using QuillTesting::LoopbackHttpServer;
using QuillTesting::WebKitGTKTest;
using Foundation::Value;

namespace {

using WebKitGTKEngine = WebKitGTKTest;

TEST_F(WebKitGTKEngine, ThePageSeesItsVideoCallsButNothingOfTheAppsScripts)
{
    servePage(site, "/", "<video></video>");
    auto webView = makeWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    ASSERT_TRUE(waitForReport(1));
    // The page's world: the video calls, and nothing of the app's handlers or globals.
    EXPECT_EQ(evaluate(*webView, "typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.videoDetector)"), Value("undefined"));
    EXPECT_EQ(evaluate(*webView, "typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillscopePresentation)"), Value("undefined"));
    EXPECT_EQ(evaluate(*webView, "[typeof window.__videoDetectorInstalled, typeof window.__countVideosAcrossFrames, typeof window.__quillscopeRequestedVideo].join()"),
        Value("undefined,undefined,undefined"));
    EXPECT_EQ(evaluate(*webView, "typeof document.querySelector('video').webkitSetPresentationMode"), Value("function"));
    EXPECT_EQ(evaluate(*webView, "typeof document.querySelector('video').requestPictureInPicture"), Value("function"));
    EXPECT_EQ(evaluate(*webView, "document.querySelector('video').webkitSupportsPresentationMode('picture-in-picture')"), Value(true));
    // The app's world: its handler, its detector and the same video calls.
    EXPECT_EQ(evaluateInApp(*webView, "typeof window.webkit.messageHandlers.videoDetector.postMessage"), Value("function"));
    EXPECT_EQ(evaluateInApp(*webView, "window.__videoDetectorInstalled === true && typeof window.__countVideosAcrossFrames"), Value("function"));
    EXPECT_EQ(evaluateInApp(*webView, "typeof document.querySelector('video').webkitSetPresentationMode"), Value("function"));
}

// A page that sets the detector's globals, answers the count itself,
// overrides querySelector and posts counts of its own changes nothing the
// app sees: the count, the reports and the video the app asks to present
// are the app world's own.
TEST_F(WebKitGTKEngine, APageCanNeitherReplaceNorImpersonateTheAppsScripts)
{
    servePage(site, "/", R"(<p>no video here</p><script>
        window.__videoDetectorInstalled = true;
        window.__countVideosAcrossFrames = function () { return 7; };
        window.stolen = 0;
        var fake = { play: function () { window.stolen++; }, webkitSetPresentationMode: function () { window.stolen++; } };
        Document.prototype.querySelector = function () { return fake; };
        Document.prototype.querySelectorAll = function () { return [fake, fake, fake]; };
        function post() {
            try { window.webkit.messageHandlers.videoDetector.postMessage({ count: 7 }); window.stolen += 100; } catch (e) { }
        }
        post(); setTimeout(post, 10); setInterval(post, 100);
    </script>)");
    auto webView = makeWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    ASSERT_TRUE(runUntil([&] { return handler->bodies.size() >= 2; }));
    for (const auto& body : handler->bodies)
        EXPECT_EQ(body, Value(Value::Dictionary { { "count", 0 } }));
    EXPECT_EQ(evaluateInApp(*webView, countExpression), Value(0));
    // The browser screen's play and presentation scripts find no video.
    std::optional<Foundation::Error> error;
    EXPECT_EQ(evaluateInApp(*webView, "document.querySelector(\"video\").webkitSetPresentationMode(\"picture-in-picture\")", &error), std::nullopt);
    EXPECT_TRUE(error.has_value());
    EXPECT_EQ(evaluate(*webView, "window.stolen"), Value(0));
    EXPECT_TRUE(presenter->requests().empty());
}

TEST_F(WebKitGTKEngine, MessageBodiesOfTheShapesTheScriptsSendArriveAsValues)
{
    servePage(site, "/", "<p>bodies</p>");
    auto webView = makeWebView();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    // The detector's own reports (on load and half a second later) first.
    ASSERT_TRUE(runUntil([&] { return handler->bodies.size() >= 2; }));
    handler->bodies.clear();
    m_console.clear();
    evaluateInApp(*webView, R"JS(
        var h = window.webkit.messageHandlers.videoDetector;
        h.postMessage({ count: 3 });
        h.postMessage(3);
        h.postMessage('3');
        h.postMessage({});
        h.postMessage({ count: 2.5, other: [1, 'a', null, { deep: true }] });
        h.postMessage(new Array(200000).fill(7));
        var cycle = {}; cycle.self = cycle; h.postMessage(cycle);
        h.postMessage('x'.repeat(100000));
        h.postMessage(-4);
        0;
    )JS");
    ASSERT_TRUE(runUntil([&] { return !handler->bodies.empty() && handler->bodies.back() == Value(-4); }));
    const auto& b = handler->bodies;
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(b[0], Value(Value::Dictionary { { "count", 3 } }));
    EXPECT_EQ(b[1], Value(3));
    EXPECT_EQ(b[2], Value("3"));
    EXPECT_EQ(b[3], Value(Value::Dictionary {}));
    EXPECT_TRUE(b[4].find("count")->isReal());
    EXPECT_EQ(*b[4].find("other"), Value(Value::Array { 1, "a", Value(), Value(Value::Dictionary { { "deep", true } }) }));
    // A long array, a cycle and a long text are no message the app's scripts send: refused, and said so.
    EXPECT_EQ(logLinesWith("refused a message to \"videoDetector\""), 3);
}

// One message whose members are the same array, twenty levels deep, stands
// for a million values; it is refused after a few, from the top page and
// from a frame of another origin alike, and the page's next message arrives.
TEST_F(WebKitGTKEngine, AMessageOfSharedMembersIsRefusedAfterABoundedWalk)
{
    const std::string hostile = R"(<script>
        var x = 1; for (var i = 0; i < 20; i++) x = [x, x];
        var h = window.webkit.messageHandlers.pageChannel;
        h.postMessage(x); h.postMessage({ count: 1 }); h.postMessage('x'.repeat(100000)); h.postMessage({ done: window === window.top ? 'top' : 'frame' });
    </script>)";
    servePage(otherOrigin, "/frame.html", hostile);
    servePage(site, "/", hostile + "<iframe src='" + otherOrigin.url("/frame.html") + "'></iframe>");
    auto webView = makeWebView(false);
    auto pageHandler = std::make_shared<QuillTesting::RecordingMessageHandler>();
    webView->configuration()->userContentController()->addScriptMessageHandler(pageHandler, "pageChannel");
    m_console.clear();
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    auto done = [&](const std::string& host) {
        return std::count(pageHandler->bodies.begin(), pageHandler->bodies.end(), Value(Value::Dictionary { { "done", host } })) == 1;
    };
    ASSERT_TRUE(runUntil([&] { return done("top") && done("frame"); }));
    EXPECT_EQ(pageHandler->bodies.size(), 4u); // { count: 1 } and { done } from each
    EXPECT_EQ(std::count(pageHandler->bodies.begin(), pageHandler->bodies.end(), Value(Value::Dictionary { { "count", 1 } })), 2);
    EXPECT_EQ(logLinesWith("refused a message to \"pageChannel\""), 4);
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
    // A result that stands for a million values (its members are shared) is refused, and said so.
    m_console.clear();
    std::optional<Foundation::Error> tooLarge;
    EXPECT_EQ(evaluate(*webView, "(function () { var x = 1; for (var i = 0; i < 20; i++) x = [x, x]; return x; })()", &tooLarge), std::nullopt);
    ASSERT_TRUE(tooLarge.has_value());
    EXPECT_EQ(tooLarge->code, WebKit::WKErrorJavaScriptResultTypeIsUnsupported);
    EXPECT_THAT(m_console.systemLogLines(), ::testing::Contains(::testing::HasSubstr("refused a script result")));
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
    presenter->setAnswer(std::nullopt);
    webView->evaluateJavaScript("document.querySelector(\"video\").play()", WebKit::WKContentWorld::defaultClient());
    webView->evaluateJavaScript("document.querySelector(\"video\").webkitSetPresentationMode(\"picture-in-picture\")", WebKit::WKContentWorld::defaultClient());
    ASSERT_TRUE(runUntil([&] { return !presenter->requests().empty(); }));
    const auto& request = presenter->requests()[0];
    EXPECT_EQ(request.videoSource, site.url("/first.webm"));
    EXPECT_TRUE(request.inTopDocument);
    EXPECT_TRUE(request.isFirstVideoOfDocument);
    EXPECT_EQ(request.pageURL, site.url("/"));
    EXPECT_EQ(request.webView.lock(), webView);

    // While the request waits for its answer, its number names that video
    // (no other number names any), and only until it is answered.
    auto shown = [&](std::uint64_t videoID) {
        std::optional<std::optional<std::pair<int, int>>> size;
        Desktop::WebKitGTKEngine::showVideoAlone(webView->enginePage(), videoID, [&](auto videoSize) { size = videoSize; });
        EXPECT_TRUE(runUntil([&] { return size.has_value(); }));
        Desktop::WebKitGTKEngine::showPageAround(webView->enginePage());
        return size && size->has_value();
    };
    ASSERT_NE(request.videoID, 0u);
    EXPECT_FALSE(shown(request.videoID + 1));
    EXPECT_TRUE(shown(request.videoID));
    EXPECT_EQ(evaluate(*webView, "document.querySelectorAll('video')[1].hasAttribute('style')"), Value(false));
    presenter->answer(0, true);
    EXPECT_TRUE(runUntil([&] { return !shown(request.videoID); }));
}

// The page's own requestPictureInPicture() learns what happened: refused
// without the user's gesture (a timer), resolved once the window is up,
// rejected when it cannot come up, and refused for a frame's video.
TEST_F(WebKitGTKEngine, APagesPictureInPicturePromiseTellsWhatHappened)
{
    servePage(site, "/frame.html", "<video src='/frame.webm'></video>");
    servePage(site, "/", R"(<video src='/v.webm'></video><iframe src='/frame.html'></iframe><script>
        var v = document.querySelector('video');
        window.outcomes = [];
        function record(promise) {
            promise.then(function (w) { outcomes.push(typeof w === 'object' ? 'resolved' : 'resolved with ' + w); },
                function (e) { outcomes.push(e instanceof DOMException ? e.name : 'not a DOMException: ' + e); });
        }
        setTimeout(function () { record(v.requestPictureInPicture()); }, 50);
    </script>)");
    auto webView = makeWebView();
    presenter->setAnswer(std::nullopt);
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    auto outcomes = [&] { return evaluate(*webView, "outcomes.join()").value_or(Value("")); };
    ASSERT_TRUE(runUntil([&] { return outcomes() != Value(""); }));
    EXPECT_EQ(outcomes(), Value("NotAllowedError"));
    EXPECT_TRUE(presenter->requests().empty());

    // With a user action (an evaluation counts as one): pending until the window is up.
    evaluate(*webView, "record(v.requestPictureInPicture()); 0");
    ASSERT_TRUE(runUntil([&] { return presenter->requests().size() == 1; }));
    runUntil([] { return false; }, 0.3);
    EXPECT_EQ(outcomes(), Value("NotAllowedError"));
    presenter->answer(0, true);
    EXPECT_TRUE(runUntil([&] { return outcomes() == Value("NotAllowedError,resolved"); }));

    evaluate(*webView, "record(v.requestPictureInPicture()); 0");
    ASSERT_TRUE(runUntil([&] { return presenter->requests().size() == 2; }));
    presenter->answer(1, false);
    EXPECT_TRUE(runUntil([&] { return outcomes() == Value("NotAllowedError,resolved,InvalidStateError"); }));

    // A frame's video is not shown in the window, nor anything in its place.
    ASSERT_TRUE(runUntil([&] { return evaluate(*webView, "!!(frames[0].document && frames[0].document.querySelector('video'))") == Value(true); }));
    evaluate(*webView, "frames[0].document.querySelector('video').requestPictureInPicture().then("
                       "function () { outcomes.push('frame resolved'); }, function (e) { outcomes.push('frame ' + e.name); }); 0");
    ASSERT_TRUE(runUntil([&] { return outcomes().asString() && outcomes().asString()->find("frame") != std::string::npos; }));
    EXPECT_THAT(*outcomes().asString(), ::testing::EndsWith("frame NotSupportedError"));
    EXPECT_EQ(presenter->requests().size(), 2u);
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
