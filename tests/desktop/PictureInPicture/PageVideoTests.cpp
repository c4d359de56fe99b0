// Page video in the real floating window: WebKitGTK on the display (Xvfb in
// CI), a loopback page with a small video made by GStreamer's encoders (the
// colour bars scrolling sideways), and what the X server shows of it read
// back as pixels.
#include "../WebKitGTK/WebKitGTKTestSupport.h"

#include "PictureInPicture/PageVideoPresenter.h"
#include "WebmClip.h"
#include "WindowPixels.h"
#include "WindowPlacement.h"

#include <gdk/x11/gdkx.h>

#include <chrono>
#include <cmath>
#include <optional>

namespace {

using QuillTesting::WindowPlacement;

class PageVideoTest : public QuillTesting::WebKitGTKTest {
protected:
    void SetUp() override
    {
        QuillTesting::WebKitGTKTest::SetUp();
        if (IsSkipped())
            return;
        pip = Desktop::PageVideoPresenter::create(placement);
        WebKit::PictureInPicturePresenter::setShared(pip);
        site.route("/clip.webm", QuillTesting::LoopbackHttpServer::Response::ok(clip(), "video/webm"));
    }

    void TearDown() override
    {
        if (pip)
            pip->stop();
        pip.reset();
        QuillTesting::WebKitGTKTest::TearDown();
    }

    // Two minutes of a colourful moving picture at 320 x 180, made once.
    static const std::string& clip()
    {
        static const std::string bytes = QuillTesting::webmClip(320, 180, 600, 5, QuillTesting::colourfulMovingPicture);
        EXPECT_FALSE(bytes.empty()) << "gst-launch-1.0 could not make the clip";
        return bytes;
    }

    double number(WebKit::WKWebView& webView, const std::string& script)
    {
        auto value = evaluate(webView, script);
        if (!value)
            return -1;
        if (auto d = value->asDouble())
            return *d;
        return -1;
    }

    std::string text(WebKit::WKWebView& webView, const std::string& script)
    {
        auto value = evaluate(webView, script);
        return value && value->asString() ? *value->asString() : std::string("(none)");
    }

    static std::string xWindow(GtkWindow* window)
    {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
        if (!surface || !GDK_IS_X11_SURFACE(surface))
            return {};
        return std::to_string(gdk_x11_surface_get_xid(surface));
    }

    // Waits until the page's video has played on `by` seconds from `from`,
    // or has come round to its start again (the clip loops: on a loaded
    // machine a test can outlast its two minutes).
    bool playsOn(WebKit::WKWebView& webView, double from, double by)
    {
        return runUntil([&] {
            double now = number(webView, "document.querySelector('video').currentTime");
            return now > from + by || (now >= 0 && now < from - 1);
        });
    }

    // Where the page's video is in the X window of its web view.
    std::pair<int, int> videoOriginInWindow(WebKit::WKWebView& webView)
    {
        GtkWidget* widget = Desktop::WebKitGTKEngine::widget(webView.enginePage());
        GtkNative* native = gtk_widget_get_native(widget);
        graphene_point_t origin {};
        EXPECT_TRUE(gtk_widget_compute_point(widget, GTK_WIDGET(native), graphene_point_init(&origin, 0, 0), &origin));
        double surfaceX = 0, surfaceY = 0;
        gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
        return { int(std::lround(origin.x + surfaceX + number(webView, "document.querySelector('video').getBoundingClientRect().left"))),
            int(std::lround(origin.y + surfaceY + number(webView, "document.querySelector('video').getBoundingClientRect().top"))) };
    }

    // Waits until the area of the window shows the clip playing; answers
    // what was seen.
    std::string waitForMovingPicture(GtkWindow* window, int x, int y, int width, int height, double seconds = 60)
    {
        auto id = xWindow(window);
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window));
        auto drawnFrames = [&] { return clock ? gdk_frame_clock_get_frame_counter(clock) : 0; };
        QuillTesting::MovingPicture picture;
        // A read blocks this loop, which is also the web view's and GTK's:
        // after a read the loop runs until GTK has drawn the window again,
        // and 0.4 s at least, before the next read. (A read on a loaded
        // machine takes a second; with the pause counted from its start,
        // the loop turned once between reads, GTK drew nothing in a minute
        // and the picture stood still while the video played on.)
        std::optional<gint64> drawnAtRead;
        gint64 drawnAtStart = drawnFrames();
        auto next = std::chrono::steady_clock::now();
        bool moving = runUntil([&] {
            if (std::chrono::steady_clock::now() < next || (drawnAtRead && drawnFrames() == *drawnAtRead))
                return false;
            drawnAtRead = drawnFrames();
            bool seen = picture.seen(QuillTesting::WindowPixels::read(id, x, y, width, height));
            next = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
            return seen;
        }, seconds);
        EXPECT_TRUE(moving) << "no moving picture in the window: " << picture.describe() << "; GTK drew the window "
                            << drawnFrames() - drawnAtStart << " times meanwhile";
        return picture.describe();
    }

    std::shared_ptr<WindowPlacement> placement = std::make_shared<WindowPlacement>();
    std::shared_ptr<Desktop::PageVideoPresenter> pip;
};

constexpr const char* videoPage = "<video src='/clip.webm' loop muted playsinline style='width:320px;display:block'></video>"
                                  "<script>window.pageState = 'set before';</script>";
// The video covers the whole viewport (1 when it does).
constexpr const char* videoFillsTheView = "(function () { var r = document.querySelector('video').getBoundingClientRect(); "
                                          "return r.left === 0 && r.top === 0 && r.width === innerWidth && r.height === innerHeight ? 1 : 0; })()";

} // namespace

TEST_F(PageVideoTest, TheAppsRequestMovesTheLiveWebViewIntoTheWindowAndBack)
{
    servePage(site, "/", videoPage);
    auto webView = makeWebView(false);
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    GtkWidget* widget = Desktop::WebKitGTKEngine::widget(webView->enginePage());
    GtkRoot* home = gtk_widget_get_root(widget);
    EXPECT_EQ(text(*webView, "window.pageState"), "set before");

    // The browser screen's picture-in-picture action: play, then present.
    auto tapped = std::chrono::steady_clock::now();
    webView->evaluateJavaScript("document.querySelector(\"video\").play()");
    webView->evaluateJavaScript("document.querySelector(\"video\").webkitSetPresentationMode(\"picture-in-picture\")");
    ASSERT_TRUE(runUntil([&] { return pip->window() && pip->window()->firstPaint(); }));
    auto* floating = pip->window();
    std::printf("page video: tap to first frame in the floating window %.3f s\n",
        std::chrono::duration<double>(*floating->firstPaint() - tapped).count());

    // The floating window holds the page's own web view, the video alone in
    // it; the app's window is not fullscreen.
    EXPECT_EQ(floating->hostedWidget(), widget);
    EXPECT_EQ(gtk_widget_get_root(widget), GTK_ROOT(floating->window()));
    EXPECT_TRUE(floating->isKeptAbove());
    EXPECT_FALSE(gtk_window_is_fullscreen(GTK_WINDOW(home)));
    EXPECT_EQ(gtk_widget_get_width(GTK_WIDGET(floating->window())), 320);
    EXPECT_GT(floating->barHeight(), 0); // the window's controls, under the video
    EXPECT_EQ(gtk_widget_get_height(GTK_WIDGET(floating->window())), 180 + floating->barHeight()); // the clip's 16:9
    ASSERT_TRUE(runUntil([&] { return number(*webView, videoFillsTheView) == 1; }));

    // What the X server shows in the floating window: the video's picture, moving.
    auto shown = waitForMovingPicture(floating->window(), 0, 0, 320, 180);
    std::printf("page video in the floating window: %s\n", shown.c_str());

    // No reload: the page's state is still there, and playback goes on.
    EXPECT_EQ(text(*webView, "window.pageState"), "set before");
    double first = number(*webView, "document.querySelector('video').currentTime");
    ASSERT_TRUE(playsOn(*webView, first, 0.5))
        << text(*webView, "(function () { var v = document.querySelector('video'); return [v.currentTime, v.paused, v.readyState, v.networkState, v.error && v.error.message].join(' '); })()");

    // A second request for the same page changes nothing.
    webView->evaluateJavaScript("document.querySelector(\"video\").webkitSetPresentationMode(\"picture-in-picture\")");
    runUntil([] { return false; }, 0.5);
    EXPECT_EQ(pip->window(), floating);

    // Close: the web view is back where it was, the page as it had it, and
    // its window draws the video again, still playing.
    floating->pressClose();
    EXPECT_EQ(gtk_widget_get_root(widget), home);
    EXPECT_EQ(placement->givenBack, 1);
    ASSERT_TRUE(runUntil([&] { return !pip->window(); }));
    ASSERT_TRUE(runUntil([&] { return text(*webView, "document.querySelector('video').getAttribute('style')") == "width:320px;display:block"; }));
    EXPECT_EQ(number(*webView, "document.querySelector('video').hasAttribute('popover') ? 1 : 0"), 0);
    EXPECT_EQ(number(*webView, videoFillsTheView), 0);
    EXPECT_EQ(text(*webView, "window.pageState"), "set before");
    auto [x, y] = videoOriginInWindow(*webView);
    auto back = waitForMovingPicture(GTK_WINDOW(home), x, y, 320, 180);
    std::printf("page video back in its window: %s\n", back.c_str());
    double later = number(*webView, "document.querySelector('video').currentTime");
    EXPECT_TRUE(playsOn(*webView, later, 0.3));

    // Back to the app does the same and brings the app forward.
    webView->evaluateJavaScript("document.querySelector(\"video\").webkitSetPresentationMode(\"picture-in-picture\")");
    ASSERT_TRUE(runUntil([&] { return pip->window() && pip->window()->isShown(); }));
    pip->window()->pressBackToApp();
    EXPECT_EQ(gtk_widget_get_root(widget), home);
    EXPECT_EQ(placement->appShown, 1);
    ASSERT_TRUE(runUntil([&] { return !pip->window(); }));
}

// A muted video that plays by itself, inline as a page's video is by
// default: shown alone it becomes a block of its own and back, which the
// page reports as leaving the viewport and coming back, and moving the web
// view does the same; WebKit's player of such a video may not come back from
// either.
TEST_F(PageVideoTest, AVideoPlayingByItselfGoesOnPlayingInTheWindowAndBack)
{
    servePage(site, "/", "<video src='/clip.webm' autoplay loop muted playsinline style='width:320px'></video>");
    auto webView = makeWebView(false);
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    ASSERT_TRUE(runUntil([&] { return number(*webView, "document.querySelector('video').currentTime") > 0.5; }, 20));
    GtkWidget* widget = Desktop::WebKitGTKEngine::widget(webView->enginePage());
    GtkRoot* home = gtk_widget_get_root(widget);

    webView->evaluateJavaScript("document.querySelector(\"video\").webkitSetPresentationMode(\"picture-in-picture\")");
    ASSERT_TRUE(runUntil([&] { return pip->window() && pip->window()->firstPaint(); }, 20));
    std::printf("playing by itself, in the floating window: %s\n", waitForMovingPicture(pip->window()->window(), 0, 0, 320, 180).c_str());

    pip->window()->pressClose();
    ASSERT_TRUE(runUntil([&] { return !pip->window(); }));
    auto [x, y] = videoOriginInWindow(*webView);
    std::printf("playing by itself, back in its window: %s\n", waitForMovingPicture(GTK_WINDOW(home), x, y, 320, 180).c_str());
    std::printf("video state: %s\n", text(*webView, "(function () { var v = document.querySelector('video'); return [v.currentTime, v.paused, v.readyState, v.networkState, v.error && v.error.message, v.getAttribute('style'), JSON.stringify(v.getBoundingClientRect())].join(' '); })()").c_str());
}

// WebKit pauses a muted video while it is out of the viewport; it must play
// on when it is back (the floating window's moves report the same).
TEST_F(PageVideoTest, AMutedVideoScrolledOutOfViewAndBackPlaysOn)
{
    servePage(site, "/", "<video src='/clip.webm' autoplay loop muted playsinline style='width:320px;display:block'></video>"
                         "<div style='height:5000px'></div>");
    auto webView = makeWebView(false);
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    ASSERT_TRUE(runUntil([&] { return number(*webView, "document.querySelector('video').currentTime") > 0.5; }, 20));
    // Out of view until the page has drawn twice without it, then back.
    webView->evaluateJavaScript("window.scrollTo(0, 4000); window.outOfView = 0; "
                                "requestAnimationFrame(function () { requestAnimationFrame(function () { window.outOfView = 1; }); });");
    ASSERT_TRUE(runUntil([&] { return number(*webView, "window.outOfView") == 1; }));
    webView->evaluateJavaScript("window.scrollTo(0, 0)");
    ASSERT_TRUE(runUntil([&] { return number(*webView, "window.scrollY") == 0; }));
    double back = number(*webView, "document.querySelector('video').currentTime");
    EXPECT_TRUE(playsOn(*webView, back, 1))
        << text(*webView, "(function () { var v = document.querySelector('video'); return [v.currentTime, v.paused, v.readyState].join(' '); })()");
}

TEST_F(PageVideoTest, APageAskingByItselfGetsNothing)
{
    servePage(site, "/", std::string(videoPage)
            + "<script>setTimeout(function () { document.querySelector('video').webkitSetPresentationMode('picture-in-picture'); "
              "window.asked = true; }, 200);</script>");
    auto webView = makeWebView(false);
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    ASSERT_TRUE(runUntil([&] { return number(*webView, "window.asked ? 1 : 0") == 1; }));
    runUntil([] { return false; }, 1);
    EXPECT_FALSE(pip->window());
    EXPECT_EQ(number(*webView, videoFillsTheView), 0);
    GtkWidget* widget = Desktop::WebKitGTKEngine::widget(webView->enginePage());
    EXPECT_NE(gtk_widget_get_root(widget), nullptr);
    EXPECT_EQ(placement->givenBack, 0);
}

// The page's own PiP button: its promise resolves once the floating window
// is up, not before; a request for a video that cannot be shown (out of the
// document, or taken out before the window came up) is rejected.
TEST_F(PageVideoTest, APagesPromiseResolvesOnceTheWindowIsUp)
{
    servePage(site, "/", std::string(videoPage)
            + "<script>window.outcomes = [];"
              "function ask(video) { return video.requestPictureInPicture().then("
              "  function () { outcomes.push(document.querySelector('video') === video ? 'resolved' : 'resolved for another'); },"
              "  function (e) { outcomes.push(e.name); }); }</script>");
    auto webView = makeWebView(false);
    ASSERT_TRUE(loadAndWait(*webView, site.url("/")));
    // An evaluation counts as the user's click on the page's button.
    evaluate(*webView, "ask(document.querySelector('video')); 0");
    ASSERT_TRUE(runUntil([&] { return text(*webView, "outcomes.join()") != ""; }));
    EXPECT_EQ(text(*webView, "outcomes.join()"), "resolved");
    ASSERT_TRUE(pip->window());
    EXPECT_TRUE(pip->window()->isShown());
    pip->window()->pressClose();
    ASSERT_TRUE(runUntil([&] { return !pip->window(); }));

    evaluate(*webView, "ask(document.createElement('video')); 0");
    ASSERT_TRUE(runUntil([&] { return text(*webView, "outcomes.join()") != "resolved"; }));
    EXPECT_EQ(text(*webView, "outcomes.join()"), "resolved,InvalidStateError");
    evaluate(*webView, "var v = document.querySelector('video'); ask(v); v.remove(); 0");
    ASSERT_TRUE(runUntil([&] { return text(*webView, "outcomes.join()") != "resolved,InvalidStateError"; }));
    EXPECT_EQ(text(*webView, "outcomes.join()"), "resolved,InvalidStateError,InvalidStateError");
    EXPECT_FALSE(pip->window());
}
