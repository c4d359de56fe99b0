// The browser screen on real WebKitGTK under Xvfb, against a loopback site:
// the detector installed by the screen reports, and the picture-in-picture
// button plays the first video of the top document and hands it to the
// presenter; a page without video gets the alert.
#include "AppBackend/App.h"
#include "AppBackend/RemoteConfig.h"
#include "Browser/BrowserViewController.h"
#include "Browser/FavoriteObject.h"
#include "Services/Config.h"
#include "Services/ReviewPrompt.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "WebKit/PictureInPicturePresenter.h"
#include "WebKitGTK/WebKitGTKEngine.h"

#include "LoopbackHttpServer.h"
#include "QuillTest.h"

#include <gtk/gtk.h>

using Foundation::Value;
using QuillTesting::LoopbackHttpServer;
using Quillscope::BrowserViewController;

namespace {

// Real-time fixture: runUntil waits on the real engine and gives up at its timeout.
class BrowserScreenOnWebKitGTK : public QuillTesting::RealTimeQuillTest {
protected:
    void SetUp() override
    {
        // Without an X11 or Wayland display WebKitGTK cannot start, so the test is skipped rather
        // than failed.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "WebKitGTK needs a display: run under xvfb-run";
        Desktop::WebKitGTKEngineOptions options;
        // Ephemeral storage keeps nothing between tests, and hardware acceleration is off.
        options.storage = Desktop::WebKitGTKEngineOptions::Storage::ephemeral;
        options.hardwareAcceleration = Desktop::WebKitGTKEngineOptions::HardwareAcceleration::off;
        // Installs WebKitGTK as the engine the screen's web view will use; a failed install stops
        // the test.
        ASSERT_TRUE(Desktop::WebKitGTKEngine::install(options).ok());
        WebKit::PictureInPicturePresenter::setShared(presenter);
        AppBackend::App::configure(AppBackend::AppOptions { "quillscope", std::nullopt });
        // Two videos, the second inside a .plyr container, so the first top-level video is
        // /a.webm.
        site.route("/video", LoopbackHttpServer::Response::ok(
                                 "<title>Clip</title><video src='/a.webm'></video><div class='plyr'><video src='/b.webm'></video></div>", "text/html"));
        site.route("/text", LoopbackHttpServer::Response::ok("<title>Text</title><p>no video</p>", "text/html"));
        // A page without video that poses as the detector, answers the count
        // itself and hands its own object to whoever looks for a video.
        site.route("/spoof", LoopbackHttpServer::Response::ok(R"(<title>Spoof</title><p>no video</p><script>
            window.__videoDetectorInstalled = true;
            window.__countVideosAcrossFrames = function () { return 7; };
            window.calls = 0;
            var fake = { play: function () { calls++; }, webkitSetPresentationMode: function () { calls++; } };
            Document.prototype.querySelector = function () { return fake; };
            Document.prototype.querySelectorAll = function () { return [fake, fake]; };
            setInterval(function () {
                try { window.webkit.messageHandlers.videoDetector.postMessage({ count: 7 }); } catch (e) { }
            }, 50);
        </script>)", "text/html"));
        // The server starts only after all its routes are set.
        site.start();
    }

    // The GTK window is destroyed before the app window, and the shared engine and presenter are
    // cleared so that the next test installs its own.
    void TearDown() override
    {
        if (gtkWindow)
            gtk_window_destroy(GTK_WINDOW(gtkWindow));
        window.reset();
        WebKit::WebEngine::setShared(nullptr);
        WebKit::PictureInPicturePresenter::setShared(nullptr);
    }

    std::shared_ptr<BrowserViewController> open(const std::string& address)
    {
        // Typed, 127.0.0.1 would be a web search (its last label is no
        // word); a favourite opens its address as stored.
        auto favorite = Quillscope::FavoriteObject::create();
        favorite->title = "Loopback";
        favorite->urlString = address;
        auto screen = BrowserViewController::create();
        screen->favModel = favorite;
        navigation = UIKit::UINavigationController::create(UIKit::UIViewController::create());
        window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Pushed without animation: the real engine loads on its own, so nothing needs advancing
        // here.
        navigation->pushViewController(screen, UIKit::Animated::No);
        // Show the page in a real window, so its timers run as on a visible page.
        gtkWindow = gtk_window_new();
        // The page behind the screen's web view is wrapped as a GTK widget and shown in a real GTK
        // window.
        gtk_window_set_child(GTK_WINDOW(gtkWindow), Desktop::WebKitGTKEngine::widget(screen->webView.lock()->enginePage()));
        gtk_window_present(GTK_WINDOW(gtkWindow));
        return screen;
    }

    LoopbackHttpServer site;
    std::shared_ptr<WebKit::RecordingPictureInPicturePresenter> presenter = WebKit::RecordingPictureInPicturePresenter::create();
    std::shared_ptr<UIKit::UINavigationController> navigation;
    std::shared_ptr<UIKit::UIWindow> window;
    GtkWidget* gtkWindow { nullptr };
};

TEST_F(BrowserScreenOnWebKitGTK, ThePipButtonMovesTheFirstTopLevelVideoIntoPictureInPicture)
{
    auto screen = open(site.url("/video"));
    // Two videos and one player container.
    ASSERT_TRUE(runUntil([&] { return screen->detectedVideoCount == 3; }));
    // The favourite's title stays while the page is on the favourite's own site.
    EXPECT_EQ(screen->title(), "Loopback");

    screen->bPip.lock()->tap();
    ASSERT_TRUE(runUntil([&] { return !presenter->requests().empty(); }));
    // The presenter must get the first top-level video and see it marked as in the top document.
    EXPECT_EQ(presenter->requests()[0].videoSource, site.url("/a.webm"));
    EXPECT_TRUE(presenter->requests()[0].inTopDocument);
    EXPECT_TRUE(Quillscope::reviewRequestPending());
}

TEST_F(BrowserScreenOnWebKitGTK, APageWithoutVideoShowsTheAlertOnTheFirstTab)
{
    Quillscope::Config::shared().remoteConfig()->setDefaults(Value::Dictionary { { "mainTabIndex", 0 } });
    auto screen = open(site.url("/text"));
    // Waiting for the document title makes sure the page has loaded before the button is tapped.
    ASSERT_TRUE(runUntil([&] { return screen->webView.lock()->title() == "Text"; }));
    screen->bPip.lock()->tap();
    ASSERT_TRUE(runUntil([&] { return navigation->presentedViewController() != nullptr; }));
    auto alert = std::dynamic_pointer_cast<UIKit::UIAlertController>(navigation->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Video not found");
    EXPECT_TRUE(presenter->requests().empty());
}

TEST_F(BrowserScreenOnWebKitGTK, APagePosingAsTheDetectorStillGetsTheAlertAndNeverThePipCall)
{
    Quillscope::Config::shared().remoteConfig()->setDefaults(Value::Dictionary { { "mainTabIndex", 0 } });
    auto screen = open(site.url("/spoof"));
    auto webView = screen->webView.lock();
    ASSERT_TRUE(runUntil([&] { return webView->title() == "Spoof"; }));
    // Reads window.calls from the page, waiting until the evaluation's callback has run; the fake
    // play and presentation functions bump that counter.
    auto calls = [&] {
        std::optional<Value> result;
        bool done = false;
        webView->evaluateJavaScript("window.calls", [&](std::optional<Value> value, auto) { result = value; done = true; });
        runUntil([&] { return done; });
        return result;
    };
    // The page's own messages never reach the screen.
    runUntil([&] { return screen->detectedVideoCount == 7; }, 1.5);
    EXPECT_EQ(screen->detectedVideoCount, 0);

    screen->bPip.lock()->tap();
    ASSERT_TRUE(runUntil([&] { return navigation->presentedViewController() != nullptr; }, 10));
    auto alert = std::dynamic_pointer_cast<UIKit::UIAlertController>(navigation->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Video not found");
    // Zero calls means the screen's scripts never reached the fake element that the page's patched
    // querySelector hands out; the presenter and the review prompt saw nothing either.
    EXPECT_EQ(calls(), Value(0));
    EXPECT_TRUE(presenter->requests().empty());
    EXPECT_FALSE(Quillscope::reviewRequestPending());
}

} // namespace
