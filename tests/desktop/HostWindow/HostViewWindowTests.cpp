// The host view in a real window: UIKit's picture, and each web view's live
// WebKitWebView exactly over its frame, hidden while it is off the visible
// tree, surviving its web process.
#include "Host/HostView.h"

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
#include "WebKitGTKTestSupport.h"

#include <gtest/gtest.h>

namespace {

using UIKit::CGRect;

struct Pixel {
    int red, green, blue;
    bool operator==(const Pixel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << p.red << "," << p.green << "," << p.blue << ")";
}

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
        ASSERT_TRUE(runUntil([&] { view->update(); return view->statistics().paints > 0; }, 10));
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

    // Turns the loop, with the host's per-turn update, for a while.
    void settle(double seconds)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        runUntil([&] { view->update(); return std::chrono::steady_clock::now() >= until; }, seconds + 5);
    }

    // The window's content as GTK would put it on screen, in points (scale 1 under Xvfb).
    std::vector<std::uint8_t> capture(int& width, int& height)
    {
        GdkPaintable* paintable = gtk_widget_paintable_new(view->widget());
        width = gtk_widget_get_width(view->widget());
        height = gtk_widget_get_height(view->widget());
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable, snapshot, width, height);
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        std::vector<std::uint8_t> bytes(std::size_t(width) * std::size_t(height) * 4);
        if (node) {
            GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(view->widget()));
            graphene_rect_t area;
            graphene_rect_init(&area, 0, 0, float(width), float(height));
            GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &area);
            gdk_texture_download(texture, bytes.data(), std::size_t(width) * 4);
            g_object_unref(texture);
            gsk_render_node_unref(node);
        }
        g_object_unref(paintable);
        return bytes;
    }

    static Pixel at(const std::vector<std::uint8_t>& bytes, int width, int x, int y)
    {
        const std::uint8_t* p = &bytes[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
        return { p[2], p[1], p[0] }; // cairo's ARGB32 in memory: B, G, R, A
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
    settle(1.0);
    GtkWidget* page = Desktop::WebKitGTKEngine::widget(webView->enginePage());
    ASSERT_EQ(gtk_widget_get_parent(page), view->widget());
    auto allocation = allocationOf(page);
    EXPECT_EQ(allocation.x, 40);
    EXPECT_EQ(allocation.y, 120);
    EXPECT_EQ(allocation.width, 300);
    EXPECT_EQ(allocation.height, 400);

    int width = 0, height = 0;
    auto pixels = capture(width, height);
    ASSERT_EQ(width, 390);
    const Pixel green { 0, 255, 0 }, red { 255, 0, 0 };
    // Inside, on every edge's first and last pixel row or column: the page.
    for (auto [x, y] : { std::pair { 40, 120 }, { 339, 120 }, { 40, 519 }, { 339, 519 }, { 190, 320 } })
        EXPECT_EQ(at(pixels, width, x, y), green) << x << "," << y;
    // Just outside: the window's own background, drawn by UIKit.
    for (auto [x, y] : { std::pair { 39, 120 }, { 340, 120 }, { 40, 119 }, { 40, 520 }, { 5, 600 } })
        EXPECT_EQ(at(pixels, width, x, y), red) << x << "," << y;
}

TEST_F(HostViewWindowTest, AWebViewFollowsItsFrameAndHidesOffTheVisibleTree)
{
    GtkWidget* page = Desktop::WebKitGTKEngine::widget(webView->enginePage());
    settle(0.2);
    webView->setFrame(CGRect::make(0, 200, 390, 300));
    settle(0.3);
    auto allocation = allocationOf(page);
    EXPECT_EQ(allocation.y, 200);
    EXPECT_EQ(allocation.width, 390);
    EXPECT_TRUE(gtk_widget_get_mapped(page));

    // Pushed under another screen: out of the visible tree, but alive.
    webView->removeFromSuperview();
    settle(0.3);
    EXPECT_EQ(gtk_widget_get_parent(page), view->widget());
    EXPECT_FALSE(gtk_widget_get_mapped(page));

    window->addSubview(webView);
    settle(0.3);
    EXPECT_TRUE(gtk_widget_get_mapped(page));

    // A hidden ancestor hides it too.
    webView->setHidden(true);
    settle(0.3);
    EXPECT_FALSE(gtk_widget_get_mapped(page));

    // A web view that goes away leaves the window.
    webView->removeFromSuperview();
    g_object_ref(page);
    webView.reset();
    settle(0.3);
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
    settle(0.5);
    auto paints = view->statistics().paints;
    settle(1.0);
    EXPECT_EQ(view->statistics().paints, paints);

    label->setText("Changed");
    settle(0.3);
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
    settle(0.3);

    Desktop::WebKitGTKEngine::terminateContentProcess(webView->enginePage());
    settle(1.0);
    auto paints = view->statistics().paints;
    EXPECT_TRUE(UIKit::UserInput::tapAt(window, { 50, 720 }));
    label->setText("Still here");
    settle(0.3);
    EXPECT_GT(view->statistics().paints, paints);
    // The page loads again in a fresh process.
    EXPECT_TRUE(loadAndWait(*webView, site.url("/page")));
}

} // namespace

namespace {

TEST_F(HostViewWindowTest, PushesAndTransitionsAnimateOnTheFrameClockThenTheWindowGoesIdle)
{
    auto first = UIKit::UIViewController::create();
    first->view()->setBackgroundColor(UIKit::UIColor(0, 0, 1, 1));
    auto navigation = UIKit::UINavigationController::create(first);
    window->setRootViewController(navigation);
    settle(0.5);
    auto framesBefore = view->statistics().frames;

    auto second = UIKit::UIViewController::create();
    second->view()->setBackgroundColor(UIKit::UIColor(1, 1, 0, 1));
    navigation->pushViewController(second, UIKit::Animated::Yes);
    // Mid-push both screens show: the old one moving left, the new one coming
    // in. (On a starved machine the push may end before a frame shows it.)
    bool midway = false;
    ASSERT_TRUE(runUntil([&] {
        view->update();
        midway = view->isAnimating() && view->statistics().frames > framesBefore + 2;
        return midway || (!navigation->isTransitioning() && !view->isAnimating() && view->statistics().frames > framesBefore);
    }, 5));
    int width = 0, height = 0;
    if (midway) {
        // Along a row: the old screen up to the new one's edge, the new one from
        // there on. Where the edge is depends on how far the push got before this
        // frame (on a loaded machine it may be at the very end).
        auto pixels = capture(width, height);
        int edge = 0;
        while (edge < width && at(pixels, width, edge, 600) == (Pixel { 0, 0, 255 }))
            ++edge;
        for (int x = edge + 2; x < width; x += 7)
            EXPECT_EQ(at(pixels, width, x, 600), (Pixel { 255, 255, 0 })) << "x " << x << ", the edge at " << edge;
    }
    // Animations run on real time: a loaded machine stretches them, so wait for their end.
    ASSERT_TRUE(runUntil([&] { view->update(); return !navigation->isTransitioning() && !view->isAnimating(); }, 10));
    settle(0.1);
    auto framesAfterPush = view->statistics().frames;
    EXPECT_GE(framesAfterPush, framesBefore + 2); // stepped, not jumped
    EXPECT_FALSE(view->isAnimating());
    auto pixels = capture(width, height);
    EXPECT_EQ(at(pixels, width, 5, 600), (Pixel { 255, 255, 0 }));

    UIKit::UIView::transition(second->view(), Foundation::Seconds(0.3), UIKit::UIViewAnimationOptions::transitionCrossDissolve,
        [&] { second->view()->setBackgroundColor(UIKit::UIColor(0, 1, 0, 1)); }, {});
    ASSERT_TRUE(runUntil([&] { view->update(); return view->isAnimating(); }, 5));
    ASSERT_TRUE(runUntil([&] { view->update(); return !view->isAnimating(); }, 10));
    settle(0.1);
    EXPECT_GE(view->statistics().frames, framesAfterPush + 2);
    EXPECT_FALSE(view->isAnimating());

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

TEST_F(HostViewWindowTest, OnboardingPagesCrossFadeInTheWindow)
{
    webView->removeFromSuperview();
    label->removeFromSuperview();
    // The second page reads a remote value (whether to ask for a review).
    AppBackend::App::configure(AppBackend::AppOptions { "quillscope", std::nullopt }, QuillTesting::ScriptedBackendProvider::make());
    auto onboarding = Quillscope::OnboardingViewController::create();
    window->setRootViewController(onboarding);
    settle(0.5);
    // The window's animations step by this clock: "half-way" is exact.
    gint64 now = 1'000'000'000;
    view->setAnimationClock([&] { return now; });

    // GTK draws frames when it will; each shows the moment the clock says.
    // (A picture is taken right after a frame: while a frame is due there is none.)
    auto nextFrame = [&] {
        auto frames = view->statistics().frames;
        return runUntil([&] { return view->statistics().frames > frames; }, 5);
    };
    // The first page as shown: what the window holds when the page changes.
    view->update();
    gtk_widget_queue_draw(view->widget());
    ASSERT_TRUE(nextFrame());
    int width = 0, height = 0;
    auto before = capture(width, height);

    // Continue: the content renders the next page on a later turn; the window
    // looks at it only on its next update.
    auto content = std::dynamic_pointer_cast<SwiftUI::HostingView>(onboarding->contentViewController()->view());
    ASSERT_TRUE(content);
    auto renders = content->renderCount();
    auto button = std::dynamic_pointer_cast<UIKit::UIControl>(viewWithTitle(window, "CONTINUE"));
    ASSERT_TRUE(button && button->tap());
    ASSERT_TRUE(runUntil([&] { return content->renderCount() > renders; }, 5));
    view->update();
    ASSERT_TRUE(view->isAnimating()) << "the page change fades";

    ASSERT_TRUE(nextFrame());
    auto start = capture(width, height);
    double fade = SwiftUI::Animation::defaultAnimation().duration.count();
    now += gint64(fade / 2 * 1e6);
    ASSERT_TRUE(nextFrame());
    auto middle = capture(width, height);
    now += gint64(fade * 1e6);
    ASSERT_TRUE(runUntil([&] { return !view->isAnimating(); }, 5));
    gtk_widget_queue_draw(view->widget());
    ASSERT_TRUE(nextFrame());
    auto after = capture(width, height);

    // Where the pages differ (their texts), half-way is half of each.
    std::size_t differing = 0, blended = 0, startAsBefore = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto old = at(before, width, x, y), fresh = at(after, width, x, y), half = at(middle, width, x, y), first = at(start, width, x, y);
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
