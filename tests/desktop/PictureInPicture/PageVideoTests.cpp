// Page video in the real floating window: WebKitGTK on the display (Xvfb in
// CI), a loopback page with a small video made by GStreamer's encoders.
#include "../WebKitGTK/WebKitGTKTestSupport.h"

#include "PictureInPicture/PageVideoPresenter.h"
#include "WebmClip.h"
#include "WindowPlacement.h"

#include <chrono>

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

    // 20 s of a moving test picture at 160 x 90, made once.
    static const std::string& clip()
    {
        static const std::string bytes = QuillTesting::webmClip(160, 90, 200, 10);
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

    std::shared_ptr<WindowPlacement> placement = std::make_shared<WindowPlacement>();
    std::shared_ptr<Desktop::PageVideoPresenter> pip;
};

constexpr const char* videoPage = "<video src='/clip.webm' loop muted playsinline style='width:320px'></video>"
                                  "<script>window.pageState = 'set before';</script>";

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

    // The floating window holds the page's own web view; the video is the
    // page's fullscreen element, and the app's window is not fullscreen.
    EXPECT_EQ(floating->hostedWidget(), widget);
    EXPECT_EQ(gtk_widget_get_root(widget), GTK_ROOT(floating->window()));
    EXPECT_TRUE(floating->isKeptAbove());
    EXPECT_FALSE(gtk_window_is_fullscreen(GTK_WINDOW(home)));
    ASSERT_TRUE(runUntil([&] { return number(*webView, "document.fullscreenElement === document.querySelector('video') ? 1 : 0") == 1; }));
    EXPECT_EQ(gtk_widget_get_width(GTK_WIDGET(floating->window())), 320);
    EXPECT_EQ(gtk_widget_get_height(GTK_WIDGET(floating->window())), 180); // the clip's 16:9

    // No reload: the page's state is still there, and playback goes on.
    EXPECT_EQ(text(*webView, "window.pageState"), "set before");
    double first = number(*webView, "document.querySelector('video').currentTime");
    ASSERT_TRUE(runUntil([&] { return number(*webView, "document.querySelector('video').currentTime") > first + 0.5; }));

    // A second request for the same page changes nothing.
    webView->evaluateJavaScript("document.querySelector(\"video\").webkitSetPresentationMode(\"picture-in-picture\")");
    runUntil([] { return false; }, 0.5);
    EXPECT_EQ(pip->window(), floating);

    // Close: fullscreen ends and the web view is back where it was, still playing.
    floating->pressClose();
    EXPECT_EQ(gtk_widget_get_root(widget), home);
    EXPECT_EQ(placement->givenBack, 1);
    ASSERT_TRUE(runUntil([&] { return !pip->window(); }));
    ASSERT_TRUE(runUntil([&] { return number(*webView, "document.fullscreenElement ? 1 : 0") == 0; }));
    EXPECT_EQ(text(*webView, "window.pageState"), "set before");
    double later = number(*webView, "document.querySelector('video').currentTime");
    EXPECT_TRUE(runUntil([&] { return number(*webView, "document.querySelector('video').currentTime") > later + 0.3; }));

    // Back to the app does the same and brings the app forward.
    webView->evaluateJavaScript("document.querySelector(\"video\").webkitSetPresentationMode(\"picture-in-picture\")");
    ASSERT_TRUE(runUntil([&] { return pip->window() && pip->window()->isShown(); }));
    pip->window()->pressBackToApp();
    EXPECT_EQ(gtk_widget_get_root(widget), home);
    EXPECT_EQ(placement->appShown, 1);
    ASSERT_TRUE(runUntil([&] { return !pip->window(); }));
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
    EXPECT_EQ(number(*webView, "document.fullscreenElement ? 1 : 0"), 0);
    GtkWidget* widget = Desktop::WebKitGTKEngine::widget(webView->enginePage());
    EXPECT_NE(gtk_widget_get_root(widget), nullptr);
    EXPECT_EQ(placement->givenBack, 0);
}
