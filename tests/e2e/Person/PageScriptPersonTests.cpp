// Hostile pages against the browser's own page scripts, as a person meets
// them: a page that poses as the app's video detector still gets "Video not
// found" on the PiP button, and a frame of another origin that asks for PiP
// of its own video is refused, after the top page's video has been in PiP
// and closed, instead of the top page's video coming back; a page's own
// request is refused without the person's click and granted with it. What
// the pages learn from their requests shows in their own colours.
#include "PersonTest.h"

#include "WebmClip.h"

namespace {

using QuillTesting::LoopbackHttpServer;
using QuillTesting::PersonTest;

class PageScript : public PersonTest {
protected:
    // Waits for the floating window to open and show the video, then closes
    // it with its close control (in the bar under the picture).
    void closeTheFloatingWindowOnceItShowsTheVideo(const std::string& opener)
    {
        ASSERT_TRUE(waitUntil([&] { return !otherWindows().empty(); })) << opener << " opened no floating window";
        auto floating = otherWindows().front();
        ASSERT_TRUE(waitUntil([&] {
            return x->read(floating.x, floating.y, floating.width, floating.height).shareWhere([](Color c) { return std::max({ c.red, c.green, c.blue }) > 100; }) > 0.3;
        })) << "the floating window never showed the video";
        auto close = pageVideoWindowControl(floating, QuillTesting::FloatingControl::close);
        x->click(close.x, close.y);
        ASSERT_TRUE(waitUntil([&] { return otherWindows().empty(); })) << "the floating window's close control did not close it";
    }
};

// The page's colours and what they mean.
constexpr const char* pageColor = "#223";      // waiting
constexpr const char* stolenColor = "#c00";    // the page's own function got the app's PiP call
constexpr const char* refusedColor = "#e80";   // the page's PiP request was refused
constexpr const char* grantedColor = "#0a0";   // the page's PiP request was granted

bool isReddish(QuillTesting::ScreenPicture::Color c)
{
    return c.red > 150 && c.green < 60 && c.blue < 60;
}

} // namespace

TEST_F(PageScript, APagePosingAsTheVideoDetectorGetsVideoNotFound)
{
    servePage("/spoof.html", "Spoof", pageColor, std::string("<p style='color:#889'>no video here</p><script>"
        "window.__videoDetectorInstalled = true;"
        "window.__countVideosAcrossFrames = function () { return 7; };"
        "var fake = { play: function () { document.body.style.background = '") + stolenColor + "'; },"
        "  webkitSetPresentationMode: function () { document.body.style.background = '" + stolenColor + "'; } };"
        "Document.prototype.querySelector = function () { return fake; };"
        "Document.prototype.querySelectorAll = function () { return [fake, fake]; };"
        "setInterval(function () { try { window.webkit.messageHandlers.videoDetector.postMessage({ count: 7 }); } catch (e) { } }, 50);"
        "</script>");
    launchToTheHomeScreen();
    openFromHome("http://spoof.example.com/spoof.html");
    auto dark = Color::fromHex("#222233");
    ASSERT_GT(waitForPicture(0, Places::pageTop, Places::windowWidth, 200, [&](auto& p) { return p.shareNear(dark, 8) > 0.8; }).shareNear(dark, 8), 0.8);

    x->click(Places::browserPip.x, Places::browserPip.y);
    EXPECT_TRUE(waitForAlertBox()) << "no \"Video not found\" alert over the page";
    // The page's own function never got the call: no red anywhere on the page.
    EXPECT_EQ(pageArea().shareWhere(isReddish), 0.0);
    EXPECT_TRUE(otherWindows().empty());
}

TEST_F(PageScript, AFramesRequestAfterTheTopVideoLeftPipIsRefusedNotAnsweredWithTheTopVideo)
{
    server.route("/clip.webm", LoopbackHttpServer::Response::ok(
                                   QuillTesting::webmClip(320, 180, 300, 10, QuillTesting::colourfulMovingPicture), "video/webm"));
    // The frame of another origin: its body is its PiP button.
    server.route("/frame.html", LoopbackHttpServer::Response::ok(std::string("<!doctype html><html><body style='margin:0;height:100vh;background:")
            + pageColor + "'><video src='http://top.example.com/clip.webm' muted playsinline style='width:80px'></video><script>"
              "var v = document.querySelector('video');"
              "document.body.addEventListener('click', function () {"
              "  v.requestPictureInPicture().then(function () { document.body.style.background = '" + grantedColor + "'; },"
              "    function () { document.body.style.background = '" + refusedColor + "'; });"
              "});</script></body></html>",
        "text/html"));
    servePage("/top.html", "Top", pageColor,
        "<video src='/clip.webm' loop muted playsinline style='display:block;width:390px;height:220px'></video>"
        "<iframe src='http://frame.example.com/frame.html' style='display:block;border:0;width:390px;height:300px'></iframe>");
    launchToTheHomeScreen();
    openFromHome("http://top.example.com/top.html");
    const int frameTop = Places::pageTop + 220, frameHeight = 300;
    auto dark = Color::fromHex("#222233");
    ASSERT_GT(waitForPicture(0, frameTop + 100, Places::windowWidth, 150, [&](auto& p) { return p.shareNear(dark, 8) > 0.8; }).shareNear(dark, 8), 0.8)
        << "the frame never showed";

    // The top page's video into PiP, and out again with the window's close control.
    x->click(Places::browserPip.x, Places::browserPip.y);
    closeTheFloatingWindowOnceItShowsTheVideo("the PiP button");
    if (HasFatalFailure())
        return;
    ASSERT_GT(waitForPicture(0, frameTop + 100, Places::windowWidth, 150, [&](auto& p) { return p.shareNear(dark, 8) > 0.8; }).shareNear(dark, 8), 0.8)
        << "the frame is not back in the app's window";

    // A click in the frame: its own request is refused, and nothing opens.
    x->click(Places::windowWidth / 2, frameTop + frameHeight / 2);
    auto refused = Color::fromHex("#ee8800");
    auto frame = waitForPicture(0, frameTop + 100, Places::windowWidth, 150,
        [&](auto& p) { return p.shareNear(refused, 12) > 0.8 || p.shareNear(Color::fromHex("#00aa00"), 12) > 0.8; }, 60);
    EXPECT_GT(frame.shareNear(refused, 12), 0.8) << "the frame's request was not refused";
    EXPECT_TRUE(otherWindows().empty()) << "a floating window opened for the frame's request";
}

// A page's own requestPictureInPicture(): from a timer it is refused with
// NotAllowedError (the strip at the top turns orange); from the person's
// click it opens the floating window, and the page learns it did (its body
// turns green, seen when the page is back).
TEST_F(PageScript, APagesOwnPipRequestIsAnsweredAsItWent)
{
    server.route("/clip.webm", LoopbackHttpServer::Response::ok(
                                   QuillTesting::webmClip(320, 180, 300, 10, QuillTesting::colourfulMovingPicture), "video/webm"));
    servePage("/own.html", "Own", pageColor, std::string(
        "<div id='strip' style='height:100px'></div>"
        "<video src='/clip.webm' loop muted playsinline style='display:block;width:390px;height:220px'></video><script>"
        "var v = document.querySelector('video');"
        "function told(element) { return [function () { element.style.background = '") + grantedColor + "'; },"
        "  function (e) { element.style.background = e instanceof DOMException && e.name === 'NotAllowedError' ? '" + refusedColor + "' : '#f0f'; }]; }"
        "setTimeout(function () { var t = told(document.getElementById('strip')); v.requestPictureInPicture().then(t[0], t[1]); }, 300);"
        "document.addEventListener('click', function () { var t = told(document.body); v.requestPictureInPicture().then(t[0], t[1]); });"
        "</script>");
    launchToTheHomeScreen();
    openFromHome("http://own.example.com/own.html");
    auto refused = Color::fromHex("#ee8800");
    auto strip = waitForPicture(0, Places::pageTop, Places::windowWidth, 100,
        [&](auto& p) { return p.shareNear(refused, 12) > 0.8 || p.shareNear(Color::fromHex("#00aa00"), 12) > 0.8; }, 60);
    EXPECT_GT(strip.shareNear(refused, 12), 0.8) << "the page's request from a timer was not refused with NotAllowedError";
    EXPECT_TRUE(otherWindows().empty());

    // The person's click below the video: the floating window, and the page told so.
    x->click(Places::windowWidth / 2, Places::pageTop + 500);
    closeTheFloatingWindowOnceItShowsTheVideo("the page's own PiP request from a click");
    if (HasFatalFailure())
        return;
    auto green = Color::fromHex("#00aa00");
    auto below = waitForPicture(0, Places::pageTop + 400, Places::windowWidth, 200, [&](auto& p) { return p.shareNear(green, 12) > 0.8; }, 60);
    EXPECT_GT(below.shareNear(green, 12), 0.8) << "the page was not told its request succeeded";
}
