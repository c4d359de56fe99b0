// The host view in a real window: UIKit's picture, and each web view's live
// WebKitWebView exactly over its frame, hidden while it is off the visible
// tree, surviving its web process.
#include "Host/HostView.h"

#include "AVFoundation/AVPlayerLayer.h"
#include "AppBackend/App.h"
#include "Onboarding/OnboardingViewController.h"
#include "ScriptedBackendProvider.h"
#include "SwiftUI/UIHostingController.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIWindow.h"
#include "UIKit/UserInput.h"
#include "DrawnPicture.h"
#include "WebKitGTKTestSupport.h"

#include <gtest/gtest.h>

namespace {

using UIKit::CGRect;

using QuillTesting::DrawnPicture;
using QuillTesting::Pixel;

class HostViewWindowTest : public QuillTesting::WebKitGTKTest, private Desktop::HostView::Client {
protected:
    void SetUp() override
    {
        QuillTesting::WebKitGTKTest::SetUp();
        if (IsSkipped())
            return;
        window = UIKit::UIWindow::create(CGRect::make(0, 0, 390, 844));
        window->setBackgroundColor(UIKit::UIColor(1, 0, 0, 1));
        window->makeKeyAndVisible();
        webView = WebKit::WKWebView::create();
        webView->setFrame(webFrame);
        window->addSubview(webView);
        label = UIKit::UILabel::create(CGRect::make(10, 10, 200, 30));
        label->setText("Quillscope");
        window->addSubview(label);

        view = std::make_unique<Desktop::HostView>(static_cast<Desktop::HostView::Client&>(*this));
        gtkWindow = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(gtkWindow), 390, 844);
        gtk_window_set_child(GTK_WINDOW(gtkWindow), view->widget());
        gtk_window_present(GTK_WINDOW(gtkWindow));
        ASSERT_TRUE(settleUntil([&] { return view->statistics().paints > 0; }));
    }

    void TearDown() override
    {
        if (gtkWindow)
            gtk_window_destroy(GTK_WINDOW(gtkWindow));
        view.reset();
        QuillTesting::WebKitGTKTest::TearDown();
    }

    std::shared_ptr<UIKit::UIWindow> hostedWindow() override { return window; }
    void hostViewDidResize(UIKit::CGSize size, int) override { window->setFrame(CGRect::make(0, 0, size.width, size.height)); }

    // Turns the loop, with the host's per-turn update (as the desktop host
    // runs it), until `done` holds. What the window shows comes in its own
    // time (the frame clock, the web process, the X server): a test waits for
    // it, as long as a loaded machine may take.
    bool settleUntil(const std::function<bool()>& done, double seconds = 60)
    {
        return runUntil([&] { view->update(); return done(); }, seconds);
    }

    // Turns the loop for a while; only to show that nothing happens meanwhile.
    void settle(double seconds)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        settleUntil([&] { return std::chrono::steady_clock::now() >= until; }, seconds + 5);
    }

    // The window's content once it is drawn and nothing more is to come: no
    // animation runs, the host's update finds no change and no redraw waits.
    std::optional<DrawnPicture> settledPicture()
    {
        std::optional<DrawnPicture> picture;
        settleUntil([&] { return !view->isAnimating() && (picture = DrawnPicture::of(view->widget())); });
        return picture;
    }

    // Calls `check` with each frame GTK draws (in the frame clock's
    // after-paint, so the picture is the one on screen) until `done` holds.
    void watchFrames(const std::function<void(const DrawnPicture&)>& check, const std::function<bool()>& done, double seconds = 60)
    {
        struct Watch {
            GtkWidget* widget;
            const std::function<void(const DrawnPicture&)>& check;
        } watch { view->widget(), check };
        GdkFrameClock* clock = gtk_widget_get_frame_clock(view->widget());
        gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
            auto* watch = static_cast<Watch*>(data);
            if (auto picture = DrawnPicture::of(watch->widget))
                watch->check(*picture);
        }), &watch);
        EXPECT_TRUE(settleUntil(done, seconds));
        g_signal_handler_disconnect(clock, handler);
    }

    // Loads a page of one green into the web view and waits until the
    // window shows it at (x, y); the window's picture then.
    std::optional<DrawnPicture> showGreenPage(int x, int y)
    {
        site.route("/green", QuillTesting::LoopbackHttpServer::Response::ok(
            "<!DOCTYPE html><html><body style='margin:0;background:#00ff00'></body></html>", "text/html"));
        if (!loadAndWait(*webView, site.url("/green")))
            return std::nullopt;
        std::optional<DrawnPicture> pixels;
        auto shown = [&] { return pixels && pixels->at(x, y) == Pixel { 0, 255, 0 }; };
        settleUntil([&] { return (pixels = settledPicture()) && shown(); });
        return shown() ? pixels : std::nullopt;
    }

    const CGRect webFrame = CGRect::make(40, 120, 300, 400);
    std::shared_ptr<UIKit::UIWindow> window;
    std::shared_ptr<WebKit::WKWebView> webView;
    std::shared_ptr<UIKit::UILabel> label;
    std::unique_ptr<Desktop::HostView> view;
    GtkWidget* gtkWindow { nullptr };
};

GtkAllocation allocationOf(GtkWidget* widget)
{
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    return allocation;
}

TEST_F(HostViewWindowTest, TheWebViewSitsExactlyInsideItsFrame)
{
    site.route("/green", QuillTesting::LoopbackHttpServer::Response::ok(
        "<!DOCTYPE html><html><body style='margin:0;background:#00ff00'></body></html>", "text/html"));
    ASSERT_TRUE(loadAndWait(*webView, site.url("/green")));
    const Pixel green { 0, 255, 0 }, red { 255, 0, 0 };
    // The web process paints the page in its own time.
    std::optional<DrawnPicture> pixels;
    ASSERT_TRUE(settleUntil([&] { return (pixels = settledPicture()) && pixels->at(190, 320) == green; }))
        << "the page never showed: " << (pixels ? ::testing::PrintToString(pixels->at(190, 320)) : "nothing drawn");
    GtkWidget* page = Desktop::WebKitGTKEngine::widget(webView->enginePage());
    ASSERT_EQ(gtk_widget_get_parent(page), view->widget());
    auto allocation = allocationOf(page);
    EXPECT_EQ(allocation.x, 40);
    EXPECT_EQ(allocation.y, 120);
    EXPECT_EQ(allocation.width, 300);
    EXPECT_EQ(allocation.height, 400);

    ASSERT_EQ(pixels->width(), 390);
    // Inside, on every edge's first and last pixel row or column: the page.
    for (auto [x, y] : { std::pair { 40, 120 }, { 339, 120 }, { 40, 519 }, { 339, 519 }, { 190, 320 } })
        EXPECT_EQ(pixels->at(x, y), green) << x << "," << y;
    // Just outside: the window's own background, drawn by UIKit.
    for (auto [x, y] : { std::pair { 39, 120 }, { 340, 120 }, { 40, 119 }, { 40, 520 }, { 5, 600 } })
        EXPECT_EQ(pixels->at(x, y), red) << x << "," << y;
}

TEST_F(HostViewWindowTest, AWebViewFollowsItsFrameAndHidesOffTheVisibleTree)
{
    GtkWidget* page = Desktop::WebKitGTKEngine::widget(webView->enginePage());
    auto mapped = [&] { return gtk_widget_get_mapped(page); };
    ASSERT_TRUE(settleUntil(mapped));
    webView->setFrame(CGRect::make(0, 200, 390, 300));
    // GTK places it on its next layout.
    settleUntil([&] { return allocationOf(page).y == 200 && allocationOf(page).width == 390; });
    auto allocation = allocationOf(page);
    EXPECT_EQ(allocation.y, 200);
    EXPECT_EQ(allocation.width, 390);
    EXPECT_TRUE(mapped());

    // Pushed under another screen: out of the visible tree, but alive.
    webView->removeFromSuperview();
    settleUntil([&] { return !mapped(); });
    EXPECT_EQ(gtk_widget_get_parent(page), view->widget());
    EXPECT_FALSE(mapped());

    window->addSubview(webView);
    EXPECT_TRUE(settleUntil(mapped));

    // A hidden ancestor hides it too.
    webView->setHidden(true);
    EXPECT_TRUE(settleUntil([&] { return !mapped(); }));

    // A web view that goes away leaves the window.
    webView->removeFromSuperview();
    g_object_ref(page);
    webView.reset();
    settleUntil([&] { return !gtk_widget_get_parent(page); });
    EXPECT_EQ(gtk_widget_get_parent(page), nullptr);
    g_object_unref(page);
}

TEST_F(HostViewWindowTest, AWidgetThatDiesWhileBorrowedLeavesItsPlaceToALaterWebView)
{
    // The page's widget is lent (to the picture-in-picture window) and its
    // web view goes meanwhile: the widget is never given back.
    settle(0.2);
    GtkWidget* page = Desktop::WebKitGTKEngine::widget(webView->enginePage());
    view->setWidgetBorrowed(page, true);
    ASSERT_TRUE(view->isBorrowed(page));
    GtkWidget* address = page;
    g_object_add_weak_pointer(G_OBJECT(page), reinterpret_cast<gpointer*>(&page));
    webView->removeFromSuperview();
    webView.reset();
    ASSERT_TRUE(runUntil([&] { view->update(); return page == nullptr; }, 10)) << "the widget is finalized";
    EXPECT_FALSE(view->isBorrowed(address)) << "a later widget made where it was would never be placed";

    // Later web views, their widgets likely made where the old one was, show.
    for (int round = 0; round < 3; ++round) {
        webView = WebKit::WKWebView::create();
        webView->setFrame(webFrame);
        window->addSubview(webView);
        GtkWidget* next = Desktop::WebKitGTKEngine::widget(webView->enginePage());
        ASSERT_TRUE(runUntil([&] { view->update(); return gtk_widget_get_parent(next) == view->widget(); }, 5)) << "round " << round;
        EXPECT_FALSE(view->isBorrowed(next));
        webView->removeFromSuperview();
        webView.reset();
        settle(0.1);
    }
}

TEST_F(HostViewWindowTest, AnUnchangedWindowRepaintsNothingAndAChangeOnlyItsArea)
{
    ASSERT_TRUE(settledPicture());
    auto paints = view->statistics().paints;
    settle(1.0);
    EXPECT_EQ(view->statistics().paints, paints);

    label->setText("Changed");
    ASSERT_TRUE(settledPicture());
    EXPECT_EQ(view->statistics().paints, paints + 1);
    EXPECT_EQ(view->statistics().lastDamage, std::vector<CGRect> { CGRect::make(10, 10, 200, 30) });
    EXPECT_EQ(view->statistics().lastPaintedPixels, 200u * 30u);
}

TEST_F(HostViewWindowTest, ACrashedWebProcessLeavesTheWindowUsable)
{
    site.route("/page", QuillTesting::LoopbackHttpServer::Response::ok("<!DOCTYPE html><p>hello</p>", "text/html"));
    ASSERT_TRUE(loadAndWait(*webView, site.url("/page")));
    auto button = UIKit::UIButton::create(CGRect::make(10, 700, 100, 44));
    button->setTitle("Tap", UIKit::UIControl::State::normal);
    window->addSubview(button);
    ASSERT_TRUE(settledPicture());

    Desktop::WebKitGTKEngine::terminateContentProcess(webView->enginePage());
    ASSERT_TRUE(settleUntil([&] {
        auto lines = m_console.systemLogLines();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return line.find("web content process ended") != std::string::npos; });
    })) << "the web view never heard that its process ended";
    ASSERT_TRUE(settledPicture());
    auto paints = view->statistics().paints;
    EXPECT_TRUE(UIKit::UserInput::tapAt(window, { 50, 720 }));
    label->setText("Still here");
    ASSERT_TRUE(settledPicture());
    EXPECT_GT(view->statistics().paints, paints);
    // The page loads again in a fresh process.
    EXPECT_TRUE(loadAndWait(*webView, site.url("/page")));
}

} // namespace

namespace {

TEST_F(HostViewWindowTest, PushesAndTransitionsAnimateOnTheFrameClockThenTheWindowGoesIdle)
{
    const Pixel blue { 0, 0, 255 }, yellow { 255, 255, 0 };
    auto first = UIKit::UIViewController::create();
    first->view()->setBackgroundColor(UIKit::UIColor(0, 0, 1, 1));
    auto navigation = UIKit::UINavigationController::create(first);
    window->setRootViewController(navigation);
    std::optional<DrawnPicture> pixels;
    ASSERT_TRUE(settleUntil([&] { return (pixels = settledPicture()) && pixels->at(5, 600) == blue; })) << "the first screen never showed";
    auto framesBefore = view->statistics().frames;

    auto second = UIKit::UIViewController::create();
    second->view()->setBackgroundColor(UIKit::UIColor(1, 1, 0, 1));
    navigation->pushViewController(second, UIKit::Animated::Yes);
    // The host notices the push on its next update, as the window's own loop
    // does right after this turn (it must still be running then).
    view->update();
    ASSERT_TRUE(view->isAnimating());
    // Every frame of the push shows both screens along a row: the old one up
    // to the new one's edge, moving left, and the new one from there on.
    // Where the edge is depends on when the frame comes (the first frame is
    // all old screen; a starved machine may draw only that and the last).
    int framesMidway = 0;
    watchFrames([&](const DrawnPicture& frame) {
        if (!view->isAnimating())
            return; // the last frame: only the new screen
        ++framesMidway;
        int edge = 0;
        while (edge < frame.width() && frame.at(edge, 600) == blue)
            ++edge;
        for (int x = edge + 2; x < frame.width(); x += 7)
            EXPECT_EQ(frame.at(x, 600), yellow) << "x " << x << ", the edge at " << edge;
    }, [&] { return !navigation->isTransitioning() && !view->isAnimating(); });
    EXPECT_GE(framesMidway, 1);
    ASSERT_TRUE(pixels = settledPicture());
    auto framesAfterPush = view->statistics().frames;
    EXPECT_GE(framesAfterPush, framesBefore + 2); // stepped, not jumped
    EXPECT_EQ(pixels->at(5, 600), yellow);

    // A cross-dissolve: each frame in between shows the old colour fading
    // over the new one (yellow to green: only red changes).
    UIKit::UIView::transition(second->view(), Foundation::Seconds(0.3), UIKit::UIViewAnimationOptions::transitionCrossDissolve,
        [&] { second->view()->setBackgroundColor(UIKit::UIColor(0, 1, 0, 1)); }, {});
    view->update();
    ASSERT_TRUE(view->isAnimating());
    watchFrames([&](const DrawnPicture& frame) {
        auto pixel = frame.at(5, 600);
        EXPECT_EQ(pixel.green, 255) << pixel;
        EXPECT_EQ(pixel.blue, 0) << pixel;
    }, [&] { return !view->isAnimating(); });
    ASSERT_TRUE(pixels = settledPicture());
    EXPECT_GE(view->statistics().frames, framesAfterPush + 2);
    EXPECT_EQ(pixels->at(5, 600), (Pixel { 0, 255, 0 }));

    auto idle = view->statistics().frames;
    settle(1.0);
    EXPECT_EQ(view->statistics().frames, idle);
}

std::shared_ptr<UIKit::UIView> viewWithTitle(const std::shared_ptr<UIKit::UIView>& view, const std::string& title)
{
    Foundation::Value::Dictionary properties;
    view->automationProperties(properties);
    if (auto found = properties.find("title"); found != properties.end() && found->second == Foundation::Value(title))
        return view;
    for (const auto& subview : view->subviews()) {
        if (auto found = viewWithTitle(subview, title))
            return found;
    }
    return nullptr;
}

// Hides the views that play a video (a layer with a player layer in it): a
// page's looping background moves on its own, frame by frame as the decoder
// delivers them, so with it no picture of the fade could be exact.
void hideVideos(const std::shared_ptr<UIKit::UIView>& view)
{
    for (const auto& sublayer : view->layer()->sublayers()) {
        if (std::dynamic_pointer_cast<AVFoundation::AVPlayerLayer>(sublayer))
            view->setHidden(true);
    }
    for (const auto& subview : view->subviews())
        hideVideos(subview);
}

TEST_F(HostViewWindowTest, OnboardingPagesCrossFadeInTheWindow)
{
    webView->removeFromSuperview();
    label->removeFromSuperview();
    // The second page reads a remote value (whether to ask for a review).
    AppBackend::App::configure(AppBackend::AppOptions { "quillscope", std::nullopt }, QuillTesting::ScriptedBackendProvider::make());
    auto onboarding = Quillscope::OnboardingViewController::create();
    window->setRootViewController(onboarding);
    hideVideos(window);
    ASSERT_TRUE(settledPicture());
    // The window's animations step by this clock: "half-way" is exact.
    gint64 now = 1'000'000'000;
    view->setAnimationClock([&] { return now; });

    // GTK draws frames when it will; each shows the moment the clock says.
    // The picture is taken as a frame is drawn (after-paint): while a frame
    // is due there is none to read.
    auto nextPicture = [&]() -> std::optional<DrawnPicture> {
        std::optional<DrawnPicture> taken;
        watchFrames([&](const DrawnPicture& frame) { if (!taken) taken = frame; }, [&] { return taken.has_value(); });
        return taken;
    };
    // The first page as shown: what the window holds when the page changes.
    view->update();
    gtk_widget_queue_draw(view->widget());
    auto before = nextPicture();
    ASSERT_TRUE(before);

    // Continue: the content renders the next page on a later turn; the window
    // looks at it only on its next update.
    auto content = std::dynamic_pointer_cast<SwiftUI::HostingView>(onboarding->contentViewController()->view());
    ASSERT_TRUE(content);
    auto renders = content->renderCount();
    auto button = std::dynamic_pointer_cast<UIKit::UIControl>(viewWithTitle(window, "CONTINUE"));
    ASSERT_TRUE(button && button->tap());
    ASSERT_TRUE(runUntil([&] { return content->renderCount() > renders; }));
    hideVideos(window);
    view->update();
    ASSERT_TRUE(view->isAnimating()) << "the page change fades";

    auto start = nextPicture();
    ASSERT_TRUE(start);
    double fade = SwiftUI::Animation::defaultAnimation().duration.count();
    now += gint64(fade / 2 * 1e6);
    auto middle = nextPicture();
    ASSERT_TRUE(middle);
    now += gint64(fade * 1e6);
    ASSERT_TRUE(settleUntil([&] { return !view->isAnimating(); }));
    gtk_widget_queue_draw(view->widget());
    auto after = nextPicture();
    ASSERT_TRUE(after);
    const int width = before->width(), height = before->height();
    ASSERT_TRUE(after->width() == width && middle->width() == width && start->width() == width);
    ASSERT_TRUE(after->height() == height && middle->height() == height && start->height() == height);

    // Where the pages differ (their texts), half-way is half of each.
    std::size_t differing = 0, blended = 0, startAsBefore = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto old = before->at(x, y), fresh = after->at(x, y), half = middle->at(x, y), first = start->at(x, y);
            if (std::abs(old.red - fresh.red) + std::abs(old.green - fresh.green) + std::abs(old.blue - fresh.blue) < 90)
                continue;
            ++differing;
            auto near = [](int value, int a, int b) { return std::abs(2 * value - a - b) <= 6; };
            blended += near(half.red, old.red, fresh.red) && near(half.green, old.green, fresh.green) && near(half.blue, old.blue, fresh.blue);
            startAsBefore += std::abs(first.red - old.red) <= 2 && std::abs(first.green - old.green) <= 2 && std::abs(first.blue - old.blue) <= 2;
        }
    }
    view->setAnimationClock(nullptr);
    ASSERT_GT(differing, 500u) << "the two pages' texts differ";
    EXPECT_EQ(blended, differing) << "half-way through the fade each pixel is half the old page and half the new";
    EXPECT_EQ(startAsBefore, differing) << "the fade starts from the page as it was";
}

} // namespace

namespace {

TEST_F(HostViewWindowTest, APageThatDrewBeforeAPopEndedShowsAndTakesClicksAfterIt)
{
    // The page has drawn long before the screen over it goes: nothing in it
    // changes after the pop, so only the window's own last frame can show it.
    webView->removeFromSuperview();
    label->removeFromSuperview();
    auto first = UIKit::UIViewController::create();
    first->view()->setBackgroundColor(UIKit::UIColor(0, 0, 1, 1));
    first->view()->addSubview(webView);
    auto navigation = UIKit::UINavigationController::create(first);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    const Pixel green { 0, 255, 0 };
    GtkWidget* page = Desktop::WebKitGTKEngine::widget(webView->enginePage());
    auto frame = webView->convertRectTo(webView->bounds(), nullptr);
    int insideX = int(frame.midX()), insideY = int(frame.midY());
    auto pixels = showGreenPage(insideX, insideY);
    ASSERT_TRUE(pixels) << "the page never showed";

    for (int round = 0; round < 3; ++round) {
        auto second = UIKit::UIViewController::create();
        second->view()->setBackgroundColor(UIKit::UIColor(1, 1, 0, 1));
        navigation->pushViewController(second, UIKit::Animated::Yes);
        ASSERT_TRUE(settleUntil([&] { return !navigation->isTransitioning() && !view->isAnimating() && !gtk_widget_get_mapped(page); }));
        navigation->popViewController(UIKit::Animated::Yes);
        view->update();
        ASSERT_TRUE(view->isAnimating()) << "round " << round;
        ASSERT_TRUE(settleUntil([&] { return !navigation->isTransitioning() && !view->isAnimating(); }));
        EXPECT_TRUE(settleUntil([&] { return (pixels = settledPicture()) && pixels->at(insideX, insideY) == green; }, 20))
            << "round " << round << ": the page stayed hidden after the pop, showing " << (pixels ? ::testing::PrintToString(pixels->at(insideX, insideY)) : "nothing");
        EXPECT_TRUE(gtk_widget_get_can_target(page)) << "round " << round << ": the page takes no clicks after the pop";
    }
}

TEST_F(HostViewWindowTest, ViewsAboveAPageAreDrawnOverItAndTakeItsInputWhileThere)
{
    const Pixel green { 0, 255, 0 }, blue { 0, 0, 255 };
    auto pixels = showGreenPage(190, 320);
    ASSERT_TRUE(pixels) << "the page never showed";
    GtkWidget* page = Desktop::WebKitGTKEngine::widget(webView->enginePage());
    gtk_widget_grab_focus(page);
    ASSERT_TRUE(settleUntil([&] { return gtk_widget_has_focus(page); }));

    // What a presented alert is to the window: views after the page's, a
    // dimming over everything and a box in the middle.
    auto dimming = UIKit::UIView::create(CGRect::make(0, 0, 390, 844));
    dimming->setBackgroundColor(UIKit::UIColor(0, 0, 0, 0.5));
    auto box = UIKit::UIView::create(CGRect::make(100, 250, 150, 100));
    box->setBackgroundColor(UIKit::UIColor(0, 0, 1, 1));
    dimming->addSubview(box);
    window->addSubview(dimming);
    const Pixel dimmedGreen { 0, 128, 0 };
    auto near = [](Pixel a, Pixel b) { return std::abs(a.red - b.red) <= 2 && std::abs(a.green - b.green) <= 2 && std::abs(a.blue - b.blue) <= 2; };
    EXPECT_TRUE(settleUntil([&] { return (pixels = settledPicture()) && pixels->at(175, 300) == blue && near(pixels->at(60, 150), dimmedGreen); }))
        << "inside the box " << (pixels ? ::testing::PrintToString(pixels->at(175, 300)) : "nothing")
        << ", beside it " << (pixels ? ::testing::PrintToString(pixels->at(60, 150)) : "nothing");
    // Just outside the page the window's own picture is dimmed once, not twice.
    EXPECT_TRUE(near(pixels->at(20, 150), Pixel { 128, 0, 0 })) << pixels->at(20, 150);
    EXPECT_FALSE(gtk_widget_get_can_target(page));
    EXPECT_FALSE(gtk_widget_has_focus(page)) << "keys meant for the alert would reach the page";
    EXPECT_TRUE(gtk_widget_has_focus(view->widget()));
    gtk_widget_grab_focus(page);
    EXPECT_FALSE(gtk_widget_has_focus(page)) << "the covered page took the focus back";

    // A change inside what covers the page shows over it too.
    box->setBackgroundColor(UIKit::UIColor(1, 1, 0, 1));
    EXPECT_TRUE(settleUntil([&] { return (pixels = settledPicture()) && pixels->at(175, 300) == (Pixel { 255, 255, 0 }); }));

    dimming->removeFromSuperview();
    EXPECT_TRUE(settleUntil([&] { return (pixels = settledPicture()) && pixels->at(175, 300) == green && pixels->at(60, 150) == green; }));
    EXPECT_TRUE(gtk_widget_get_can_target(page));
    gtk_widget_grab_focus(page);
    EXPECT_TRUE(gtk_widget_has_focus(page));
}

} // namespace
