// From the PiP tap to the first frame drawn in the floating window, on the
// real window (needs a display: run under xvfb-run): the clock tool and a
// 12-megapixel photo (goal: under two frame intervals, 0.6 s), and page
// video from a loopback page (reported). Each iteration starts PiP, waits
// for the window's first paint, then closes it and waits until it is gone.
//
// As in the app, the user taps in a window that is open and drawn: a stand-in
// for the app's window is shown first, with the screen at the monitor's scale
// as the desktop host sets it. The process's first GTK window pays GTK's own
// start (theme, renderer, shaders: about 1 s under Xvfb on a busy machine);
// in the app that happens at launch, not at the tap. cold_s is the first
// floating window of the process, worst_s and mean_s are over all.
#include "PictureInPicture/PageVideoPresenter.h"
#include "PictureInPicture/PictureInPictureWindowHost.h"
#include "WebKitGTK/WebKitGTKEngine.h"

#include "AVFoundation/AVSampleBufferDisplayLayer.h"
#include "Foundation/RunLoop.h"
#include "PiP/VideoProvider.h"
#include "UIKit/UIScreen.h"
#include "WebKit/WKWebView.h"

#include "LoopbackHttpServer.h"
#include "WebmClip.h"
#include "../tests/desktop/PictureInPicture/WindowPlacement.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// Declared ahead of its definition so that showAppWindow, which setUp calls, can wait on the GLib
// main context.
bool runUntil(const std::function<bool()>& done, double seconds);

// The app's window as the desktop host shows it: a picture drawn with cairo.
void showAppWindow()
{
    // The window takes the same 390 by 844 size that setUp gives the screen, and its only content
    // is a white fill.
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 390, 844);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area), [](GtkDrawingArea*, cairo_t* cairo, int, int, gpointer) {
        cairo_set_source_rgb(cairo, 1, 1, 1);
        cairo_paint(cairo);
    }, nullptr, nullptr);
    gtk_window_set_child(GTK_WINDOW(window), area);
    gtk_window_present(GTK_WINDOW(window));
    bool painted = false;
    // The unary plus turns the capture-less lambda into a plain function pointer for G_CALLBACK,
    // and the swapped form passes &painted as its only argument. The handler is disconnected after
    // the wait because painted is a local that is gone once this function returns.
    gulong handler = g_signal_connect_swapped(gtk_widget_get_frame_clock(window), "after-paint", G_CALLBACK(+[](bool* done) { *done = true; }), &painted);
    // Blocks until the frame clock has finished a paint, so GTK's first-window start cost is paid
    // here and not inside a measured tap.
    runUntil([&] { return painted; }, 20);
    g_signal_handler_disconnect(gtk_widget_get_frame_clock(window), handler);
}

bool setUp()
{
    // A static initialised by a lambda runs once per process, so every benchmark shares one GTK
    // start, one run loop and one app window. A false result, when DISPLAY is unset or GTK cannot
    // open it, is cached too and is never retried.
    static bool ready = [] {
        if (!std::getenv("DISPLAY") || !gtk_init_check())
            return false;
        // A real clock, because the taps are timed against steady_clock wall time. The run loop is
        // attached to GLib before any provider or controller exists, since runUntil only iterates
        // the GLib default context.
        Foundation::RunLoop::setUpMain(Foundation::ClockKind::Real);
        Foundation::RunLoop::main().attachToGLibMainContext();
        // Only the first monitor is read. g_list_model_get_item hands back its own reference,
        // hence the unref once the scale factor has been taken.
        GdkMonitor* monitor = GDK_MONITOR(g_list_model_get_item(gdk_display_get_monitors(gdk_display_get_default()), 0));
        UIKit::UIScreen::main().overrideMetrics({ 390, 844 }, gdk_monitor_get_scale_factor(monitor), {});
        g_object_unref(monitor);
        showAppWindow();
        return true;
    }();
    return ready;
}

// Runs one GLib iteration at a time, with may_block TRUE, until done() holds. If done() already
// holds it returns true without iterating. The deadline is checked only between iterations, so a
// wait with no ready source can run past seconds before it returns false.
bool runUntil(const std::function<bool()>& done, double seconds)
{
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

// The smallest playback delegate a sample-buffer content source needs. It reports an endless time
// range and never paused, ignores play and pause and render-size changes, and finishes every skip
// at once by calling done.
struct Playback final : AVKit::AVPictureInPictureSampleBufferPlaybackDelegate {
    void setPlaying(AVKit::AVPictureInPictureController&, bool) override { }
    CoreMedia::CMTimeRange pictureInPictureControllerTimeRangeForPlayback(AVKit::AVPictureInPictureController&) override
    {
        return CoreMedia::CMTimeRangeMake(CoreMedia::kCMTimeNegativeInfinity, CoreMedia::kCMTimePositiveInfinity);
    }
    bool pictureInPictureControllerIsPlaybackPaused(AVKit::AVPictureInPictureController&) override { return false; }
    void didTransitionToRenderSize(AVKit::AVPictureInPictureController&, CoreMedia::CMVideoDimensions) override { }
    void skipByInterval(AVKit::AVPictureInPictureController&, CoreMedia::CMTime, std::function<void()> done) override { done(); }
};

void toolTapToFirstFrame(benchmark::State& state, Quillscope::PiPType type)
{
    if (!setUp()) {
        state.SkipWithError("needs a display (xvfb-run)");
        return;
    }
    // The window host is installed before the controller is made, so that startPictureInPicture
    // has a host to open its window in and windowFor can find that window.
    auto host = Desktop::PictureInPictureWindowHost::install();
    auto provider = Quillscope::VideoProvider::create();
    provider->pipType = type;
    if (type == Quillscope::PiPType::photo) {
        // 4032 by 3024, about 12.2 million pixels. Each pixel takes (x*7 + y*3) masked to 24 bits
        // as its colour, with opaque alpha. markDirty follows the raw writes to mutableData.
        auto bitmap = CoreGraphics::CGImage::create(4032, 3024, CoreGraphics::Opaque::Yes);
        for (std::size_t y = 0; y < bitmap->height(); ++y)
            for (std::size_t x = 0; x < bitmap->width(); ++x)
                reinterpret_cast<std::uint32_t*>(bitmap->mutableData() + y * bitmap->bytesPerRow())[x] = 0xFF000000u | std::uint32_t((x * 7 + y * 3) & 0xFFFFFF);
        bitmap->markDirty();
        provider->pipImage = UIKit::UIImage::create(std::move(bitmap), 1);
    }
    provider->start();
    auto playback = std::make_shared<Playback>();
    auto controller = AVKit::AVPictureInPictureController::create(AVKit::AVPictureInPictureControllerContentSource::create(provider->bufferDisplayLayer, playback));
    // Waits until PiP is possible and the layer holds a sample buffer, so that the first tap does
    // not also pay for producing the first frame. The result of the wait is not checked.
    runUntil([&] { return controller->isPictureInPicturePossible() && provider->bufferDisplayLayer->currentSampleBuffer(); }, 10);
    double total = 0, worst = 0, cold = -1;
    for (auto _ : state) {
        // The time is taken before startPictureInPicture, so the call's own work counts as part of
        // the tap.
        auto tapped = Clock::now();
        controller->startPictureInPicture();
        auto* window = host->windowFor(*controller);
        // Both the window's first paint and the controller's active state must hold. A missing
        // window or a ten-second timeout ends the run with an error.
        if (!window || !runUntil([&] { return window->firstPaint().has_value() && controller->isPictureInPictureActive(); }, 10)) {
            state.SkipWithError("the window did not show");
            break;
        }
        // Measured to the first-paint time the window records, not to when runUntil noticed it, so
        // the polling granularity adds nothing to the result.
        double seconds = std::chrono::duration<double>(*window->firstPaint() - tapped).count();
        if (cold < 0)
            cold = seconds;
        // With UseManualTime this value is the iteration's time. The stop and the wait for the
        // window to close after it are not counted.
        state.SetIterationTime(seconds);
        total += seconds;
        worst = std::max(worst, seconds);
        // Closes the window and waits until the controller is inactive, so each iteration opens a
        // new window from a closed state.
        controller->stopPictureInPicture();
        runUntil([&] { return !controller->isPictureInPictureActive(); }, 10);
    }
    state.counters["cold_s"] = cold;
    state.counters["worst_s"] = worst;
    // Guards the mean against a zero iteration count.
    state.counters["mean_s"] = state.iterations() ? total / double(state.iterations()) : 0;
    // Clears the controller's host before the next benchmark installs its own.
    AVKit::AVPictureInPictureController::setHost(nullptr);
}

void BM_ClockTapToFirstFrame(benchmark::State& state) { toolTapToFirstFrame(state, Quillscope::PiPType::watch); }
void BM_PhotoTapToFirstFrame(benchmark::State& state) { toolTapToFirstFrame(state, Quillscope::PiPType::photo); }

void BM_PageVideoTapToFirstFrame(benchmark::State& state)
{
    if (!setUp()) {
        state.SkipWithError("needs a display (xvfb-run)");
        return;
    }
    Desktop::WebKitGTKEngineOptions options;
    // Ephemeral storage and no hardware acceleration: the engine runs without state on disk and
    // renders in software, as it must under Xvfb.
    options.storage = Desktop::WebKitGTKEngineOptions::Storage::ephemeral;
    options.hardwareAcceleration = Desktop::WebKitGTKEngineOptions::HardwareAcceleration::off;
    auto engine = Desktop::WebKitGTKEngine::install(options);
    auto presenter = Desktop::PageVideoPresenter::create(std::make_shared<QuillTesting::WindowPlacement>());
    // Made the shared presenter, so that the page's presentation-mode request opens this
    // presenter's window, which the loop below waits on.
    WebKit::PictureInPicturePresenter::setShared(presenter);

    std::string clip = QuillTesting::webmClip(320, 180, 300, 15);
    // An empty clip means generating it failed; the run is skipped instead of loading a page with
    // no video.
    if (clip.empty()) {
        state.SkipWithError("gst-launch-1.0 could not make the clip");
        return;
    }
    QuillTesting::LoopbackHttpServer site;
    site.route("/clip.webm", QuillTesting::LoopbackHttpServer::Response::ok(clip, "video/webm"));
    // The video loops, so it is still there and playable on every iteration. muted and playsinline
    // let script start it in the page.
    site.route("/", QuillTesting::LoopbackHttpServer::Response::ok("<!DOCTYPE html><video src='/clip.webm' loop muted playsinline></video>", "text/html"));
    site.start();

    auto webView = WebKit::WKWebView::create();
    // Inline playback keeps the video inside the page instead of in a full-screen player.
    webView->configuration()->setAllowsInlineMediaPlayback(true);
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_window_set_child(GTK_WINDOW(window), Desktop::WebKitGTKEngine::widget(webView->enginePage()));
    gtk_window_present(GTK_WINDOW(window));
    webView->load(Foundation::URLRequest(*Foundation::URL::withString(site.url("/"))));
    // First waits for loading to begin and then for it to end. Without the first wait, the second
    // could return at once, before the load had started.
    runUntil([&] { return webView->isLoading(); }, 10);
    runUntil([&] { return !webView->isLoading(); }, 20);

    double total = 0, worst = 0, cold = -1;
    for (auto _ : state) {
        auto tapped = Clock::now();
        // Timing starts before play() and the presentation-mode call, so both script evaluations
        // count toward the tap.
        webView->evaluateJavaScript("document.querySelector(\"video\").play()");
        webView->evaluateJavaScript("document.querySelector(\"video\").webkitSetPresentationMode(\"picture-in-picture\")");
        if (!runUntil([&] { return presenter->window() && presenter->window()->firstPaint(); }, 20)) {
            state.SkipWithError("the window did not show");
            break;
        }
        double seconds = std::chrono::duration<double>(*presenter->window()->firstPaint() - tapped).count();
        if (cold < 0)
            cold = seconds;
        state.SetIterationTime(seconds);
        total += seconds;
        worst = std::max(worst, seconds);
        // Stops PiP and waits until the presenter has no window, so the next iteration's window()
        // check cannot see the old one.
        presenter->stop();
        runUntil([&] { return !presenter->window(); }, 10);
    }
    state.counters["cold_s"] = cold;
    state.counters["worst_s"] = worst;
    state.counters["mean_s"] = state.iterations() ? total / double(state.iterations()) : 0;
    // Teardown in order: the shared presenter is unset before it is released, then the web view
    // and its GTK window go, and the shared engine is cleared last.
    WebKit::PictureInPicturePresenter::setShared(nullptr);
    presenter.reset();
    webView.reset();
    gtk_window_destroy(GTK_WINDOW(window));
    WebKit::WebEngine::setShared(nullptr);
}

} // namespace

// Manual time with a fixed iteration count: ten taps for each tool and five for page video. The
// reported time is the mean of the SetIterationTime values.
BENCHMARK(BM_ClockTapToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PhotoTapToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PageVideoTapToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
