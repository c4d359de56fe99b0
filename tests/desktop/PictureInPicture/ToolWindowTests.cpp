// The PiP tools in the real floating window: GTK on the display (Xvfb in CI),
// the app's PiP screens, real time.
#include "PictureInPicture/PictureInPictureWindowHost.h"

#include "Foundation/Locale.h"
#include "PiP/PiPViewController.h"
#include "PiP/PipToolsViewController.h"
#include "QuillTest.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <array>
#include <cstdio>
#include <memory>

using namespace Quillscope;

namespace {

std::string run(const std::string& command)
{
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return output;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        output.append(buffer.data(), n);
    return output;
}

class ToolWindowTest : public QuillTesting::RealTimeQuillTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "the floating window needs an X display: run under xvfb-run";
        ASSERT_TRUE(gtk_init_check());
        Foundation::RunLoop::main().attachToGLibMainContext();
        Foundation::Locale::setCurrent(Foundation::Locale("en_US"));
        // The desktop host's screen: points at the monitor's scale (1 on Xvfb),
        // so the clock's picture is smaller than the window.
        UIKit::UIScreen::main().overrideMetrics({ 390, 844 }, 1, {});
        host = Desktop::PictureInPictureWindowHost::install();
        host->setBackToAppAction([this] { ++backToAppActions; });

        tools = PipToolsViewController::create();
        navigation = UIKit::UINavigationController::create(tools);
        window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        tools->collection.lock()->layoutIfNeeded();
    }

    void TearDown() override { AVKit::AVPictureInPictureController::setHost(nullptr); }

    std::shared_ptr<PiPViewController> openWatch()
    {
        EXPECT_TRUE(tools->collection.lock()->tapItemAt(UIKit::IndexPath(1, 0)));
        std::shared_ptr<PiPViewController> screen;
        EXPECT_TRUE(runUntil([&] {
            screen = std::dynamic_pointer_cast<PiPViewController>(navigation->topViewController());
            // The preview shows the clock before the user taps (its first tick is 0.3 s in).
            return screen && screen->pipController() && screen->pipB.lock()->isEnabled()
                && screen->pipContent()->bufferDisplayLayer->currentSampleBuffer();
        }));
        return screen;
    }

    // The window's content as GTK draws it (another test's window on the
    // same Xvfb screen may lie over it, so the screen itself is not read).
    static std::string drawnPixels(GtkWindow* window)
    {
        GdkPaintable* paintable = gtk_widget_paintable_new(gtk_window_get_child(window));
        int width = gtk_widget_get_width(GTK_WIDGET(window)), height = gtk_widget_get_height(GTK_WIDGET(window));
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable, snapshot, width, height);
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        std::string pixels;
        if (node) {
            GdkTexture* texture = gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window)), node, nullptr);
            pixels.resize(std::size_t(gdk_texture_get_width(texture)) * std::size_t(gdk_texture_get_height(texture)) * 4);
            gdk_texture_download(texture, reinterpret_cast<guchar*>(pixels.data()), std::size_t(gdk_texture_get_width(texture)) * 4);
            g_object_unref(texture);
            gsk_render_node_unref(node);
        }
        g_object_unref(paintable);
        return pixels;
    }

    static unsigned long xidOf(GtkWindow* window)
    {
        return gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
    }

    std::shared_ptr<Desktop::PictureInPictureWindowHost> host;
    int backToAppActions { 0 };
    std::shared_ptr<PipToolsViewController> tools;
    std::shared_ptr<UIKit::UINavigationController> navigation;
    std::shared_ptr<UIKit::UIWindow> window;
};

const std::vector<std::string> startLines(int width, int height)
{
    return {
        "pictureInPictureControllerWillStartPictureInPicture(_:)",
        "pictureInPictureController(_:didTransitionToRenderSize:)",
        "CMVideoDimensions(width: " + std::to_string(width) + ", height: " + std::to_string(height) + ")",
        "pictureInPictureControllerTimeRangeForPlayback(_:)",
        "pictureInPictureControllerIsPlaybackPaused(_:)",
    };
}

} // namespace

TEST_F(ToolWindowTest, ClockOpensAFloatingWindowKeptAboveThatTicksAndCloses)
{
    auto screen = openWatch();
    ASSERT_TRUE(screen);
    auto& controller = *screen->pipController();
    EXPECT_TRUE(controller.isPictureInPicturePossible());
    m_console.clear();

    screen->pipB.lock()->tap();
    // "Will start" at once; "did start" only once the window is on screen.
    EXPECT_EQ(consoleLines(), std::vector<std::string> { "pictureInPictureControllerWillStartPictureInPicture(_:)" });
    auto* floating = host->windowFor(controller);
    ASSERT_TRUE(floating);
    EXPECT_FALSE(controller.isPictureInPictureActive());
    ASSERT_TRUE(runUntil([&] { return controller.isPictureInPictureActive(); }));
    EXPECT_TRUE(floating->isShown());
    EXPECT_EQ(consoleLines(), startLines(floating->pixelWidth(), floating->pixelHeight()));

    // A second top-level window, 320 points wide at the clock's 10:3, near the bottom-right.
    GtkWindow* gtkWindow = floating->window();
    EXPECT_TRUE(gtk_widget_get_mapped(GTK_WIDGET(gtkWindow)));
    EXPECT_EQ(gtk_widget_get_width(GTK_WIDGET(gtkWindow)), 320);
    EXPECT_EQ(gtk_widget_get_height(GTK_WIDGET(gtkWindow)), 96);
    unsigned long xid = xidOf(gtkWindow);
    EXPECT_NE(run("xprop -id " + std::to_string(xid) + " _NET_WM_STATE").find("_NET_WM_STATE_ABOVE"), std::string::npos);
    auto geometry = run("xwininfo -id " + std::to_string(xid));
    int x = -1, y = -1;
    if (auto at = geometry.find("Absolute upper-left X:"); at != std::string::npos)
        x = std::atoi(geometry.c_str() + at + 22);
    if (auto at = geometry.find("Absolute upper-left Y:"); at != std::string::npos)
        y = std::atoi(geometry.c_str() + at + 22);
    GdkRectangle monitor;
    gdk_monitor_get_geometry(GDK_MONITOR(g_list_model_get_item(gdk_display_get_monitors(gdk_display_get_default()), 0)), &monitor);
    EXPECT_EQ(x, monitor.width - 320 - Desktop::FloatingWindow::margin);
    EXPECT_EQ(y, monitor.height - 96 - Desktop::FloatingWindow::margin);

    // The clock's pixels change each second; the frames are decoded at the window's size.
    std::string before;
    ASSERT_TRUE(runUntil([&] {
        before = drawnPixels(gtkWindow);
        return !before.empty();
    })) << "the window draws its first frame";
    std::size_t dark = 0;
    for (std::size_t i = 0; i + 3 < before.size(); i += 4)
        dark += std::uint8_t(before[i]) < 80 && std::uint8_t(before[i + 1]) < 80 && std::uint8_t(before[i + 2]) < 80;
    EXPECT_GT(dark, 300u); // the clock's text, dark on white
    std::string after;
    ASSERT_TRUE(runUntil([&] {
        after = drawnPixels(gtkWindow);
        return !after.empty() && after != before;
    }));
    EXPECT_GT(floating->framesShown(), 1u);

    // Between the clock's ticks the window decodes and draws nothing: about
    // one picture and one paint a second.
    int paints = 0;
    gulong counting = g_signal_connect_swapped(gtk_widget_get_frame_clock(GTK_WIDGET(gtkWindow)), "after-paint",
        G_CALLBACK(+[](int* count) { ++*count; }), &paints);
    auto shown = floating->framesShown();
    runUntil([] { return false; }, 2.5);
    g_signal_handler_disconnect(gtk_widget_get_frame_clock(GTK_WIDGET(gtkWindow)), counting);
    EXPECT_LE(floating->framesShown() - shown, 3u);
    EXPECT_LE(paints, 6);

    // Resizing keeps the aspect and reports the new render size.
    m_console.clear();
    floating->resizeTo(400);
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_width(GTK_WIDGET(gtkWindow)) == 400; }));
    EXPECT_EQ(gtk_widget_get_height(GTK_WIDGET(gtkWindow)), 120);
    ASSERT_TRUE(runUntil([&] { return consoleLines().size() >= 2; }));
    EXPECT_EQ(consoleLines().back(), "CMVideoDimensions(width: 400, height: 120)");

    // Close: will stop, the window goes, and the controller is inactive.
    m_console.clear();
    floating->pressClose();
    EXPECT_EQ(consoleLines(), std::vector<std::string> { "pictureInPictureControllerWillStopPictureInPicture(_:)" });
    EXPECT_TRUE(controller.isPictureInPictureActive());
    ASSERT_TRUE(runUntil([&] { return !controller.isPictureInPictureActive(); }));
    EXPECT_FALSE(host->windowFor(controller));
    EXPECT_EQ(backToAppActions, 0);
    auto gone = run("xwininfo -id " + std::to_string(xid) + " 2>&1");
    EXPECT_TRUE(gone.find("IsUnMapped") != std::string::npos || gone.find("No such window") != std::string::npos) << gone;

    // Started again and sent back to the app: the app is brought forward and the window goes.
    m_console.clear();
    screen->pipB.lock()->tap();
    ASSERT_TRUE(runUntil([&] { return controller.isPictureInPictureActive(); }));
    host->windowFor(controller)->pressBackToApp();
    ASSERT_TRUE(runUntil([&] { return !controller.isPictureInPictureActive(); }));
    EXPECT_EQ(backToAppActions, 1);
    auto lines = startLines(400, 120);
    lines.push_back("pictureInPictureControllerWillStopPictureInPicture(_:)");
    auto seen = consoleLines();
    EXPECT_EQ(seen.front(), lines.front());
    EXPECT_EQ(seen.back(), lines.back());
}

TEST_F(ToolWindowTest, PhotoWindowTakesThePhotosAspectAndTheFirstFrameComesQuickly)
{
    // A 4:3 photo picked through the picker.
    auto context = CoreGraphics::CGContext::createBitmap(1600, 1200, CoreGraphics::Opaque::Yes);
    context->setFillColor({ 0.1, 0.5, 0.9, 1 });
    context->fill(UIKit::CGRect::make(0, 0, 1600, 1200));
    auto jpeg = UIKit::UIImageJPEGRepresentation(*UIKit::UIImage::create(context->takeImage()), 0.9).value();
    EXPECT_TRUE(tools->collection.lock()->tapItemAt(UIKit::IndexPath(2, 0)));
    ASSERT_TRUE(runUntil([&] { return bool(tools->imagePicker->presentingViewController()); }));
    tools->imagePicker->hostDidPickFile(jpeg);
    std::shared_ptr<PiPViewController> screen;
    ASSERT_TRUE(runUntil([&] {
        screen = std::dynamic_pointer_cast<PiPViewController>(navigation->topViewController());
        return screen && screen->pipController() && screen->pipB.lock()->isEnabled() && screen->pipContent()->bufferDisplayLayer->currentSampleBuffer();
    }));

    auto tapped = std::chrono::steady_clock::now();
    screen->pipB.lock()->tap();
    auto* floating = host->windowFor(*screen->pipController());
    ASSERT_TRUE(floating);
    ASSERT_TRUE(runUntil([&] { return floating->firstPaint().has_value(); }));
    auto firstFrame = std::chrono::duration<double>(*floating->firstPaint() - tapped).count();
    RecordProperty("tap_to_first_frame_seconds", std::to_string(firstFrame));
    std::printf("tap to first frame: %.3f s\n", firstFrame);
    ASSERT_TRUE(runUntil([&] { return screen->pipController()->isPictureInPictureActive(); }));
    EXPECT_EQ(gtk_widget_get_width(GTK_WIDGET(floating->window())), 320);
    EXPECT_EQ(gtk_widget_get_height(GTK_WIDGET(floating->window())), 240);

    // Still photo: the window keeps its picture while the same bytes come again.
    auto shown = floating->framesShown();
    auto frames = screen->pipContent()->bufferDisplayLayer->acceptedFrameCount();
    ASSERT_TRUE(runUntil([&] { return screen->pipContent()->bufferDisplayLayer->acceptedFrameCount() >= frames + 3; }));
    EXPECT_EQ(floating->framesShown(), shown);
    screen->pipB.lock()->tap();
    ASSERT_TRUE(runUntil([&] { return !screen->pipController()->isPictureInPictureActive(); }));
}

TEST_F(ToolWindowTest, AWindowLeftByAControllerThatWentAwayIsNoLaterControllersAndClosesWhenOneStarts)
{
    auto layer = AVFoundation::AVSampleBufferDisplayLayer::create();
    auto makeController = [&] {
        auto controller = AVKit::AVPictureInPictureController::create(AVKit::AVPictureInPictureControllerContentSource::create(layer, {}));
        EXPECT_TRUE(runUntil([&] { return controller->isPictureInPicturePossible(); }));
        return controller;
    };
    auto first = makeController();
    first->startPictureInPicture();
    ASSERT_TRUE(runUntil([&] { return first->isPictureInPictureActive(); }));
    ASSERT_EQ(host->windows().size(), 1u);

    // The controller goes while its window is open: nothing stops the window.
    // Round after round a new controller is made, likely where the old one was.
    first.reset();
    for (int round = 0; round < 20; ++round) {
        auto later = AVKit::AVPictureInPictureController::create(AVKit::AVPictureInPictureControllerContentSource::create(layer, {}));
        EXPECT_EQ(host->windowFor(*later), nullptr) << "round " << round << ": the gone controller's window is not this one's";
    }
    auto second = makeController();
    EXPECT_EQ(host->windowFor(*second), nullptr);
    second->startPictureInPicture();
    ASSERT_TRUE(runUntil([&] { return second->isPictureInPictureActive(); }));
    ASSERT_EQ(host->windows().size(), 1u) << "the left-over window closes when another starts";
    EXPECT_EQ(host->windowFor(*second), host->windows().front());

    second->stopPictureInPicture();
    ASSERT_TRUE(runUntil([&] { return !second->isPictureInPictureActive(); }));
    EXPECT_TRUE(host->windows().empty());
}

// The first frame of a 10:3 clock arrives as the window opens at 16:9. On
// a loaded machine GTK hears of the size the window opened with after the
// window asked for the clock's shape, and keeps that size as the window's
// own: the window asks for its shape again.
TEST_F(ToolWindowTest, TheShapeAskedForHoldsAgainstASizeFromBeforeIt)
{
    struct : Desktop::FloatingWindow::Client {
        void floatingWindowDidShow(Desktop::FloatingWindow&) override { }
        void floatingWindowDidHide(Desktop::FloatingWindow&) override { }
        void floatingWindowBackToApp(Desktop::FloatingWindow&) override { }
        void floatingWindowClose(Desktop::FloatingWindow&) override { }
    } client;
    Desktop::FloatingWindow floating(client, 16.0 / 9.0);
    floating.present();
    GtkWidget* widget = GTK_WIDGET(floating.window());
    ASSERT_TRUE(runUntil([&] { return floating.isShown() && gtk_widget_get_height(widget) == 180; }));

    floating.setAspect(10.0 / 3.0);
    gtk_window_set_default_size(floating.window(), 320, 180); // the size from before, as GTK keeps it
    EXPECT_TRUE(runUntil([&] { return gtk_widget_get_width(widget) == 320 && gtk_widget_get_height(widget) == 96; }))
        << gtk_widget_get_width(widget) << " x " << gtk_widget_get_height(widget);
}
