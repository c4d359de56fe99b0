// The onboarding page with its video playing, on real GStreamer decoding.
//
// OnboardingPageFrame: for each video frame, the CPU time the process spends
// while the frame is decoded and handed to the main thread (GStreamer's
// threads included; measured with getrusage over the wait for the frame),
// plus the time to draw the whole page (video layer, panel, texts, button)
// at the screen's scale (3x: 1170 x 2532 pixels) through UIKit's renderer.
// The iteration time is their sum; the counters give each part.
//
// OnboardingPageChanges: 100 page changes (Continue's page change inside
// withAnimation, and a fresh onboarding after the last page), each followed
// by its fade; the resident set size after them against before, and the
// players left alive (one: the page shown).
#include "App/SceneDelegate.h"
#include "AVFoundation/AVPlayer.h"
#include "AVFoundation/AVPlayerLayer.h"
#include "AVFoundation/VideoPipeline.h"
#include "AppBackend/App.h"
#include "CoreGraphics/CGContext.h"
#include "Foundation/Paths.h"
#include "Foundation/RunLoop.h"
#include "Onboarding/OnboardingViewController.h"
#include "Services/RemoteConfigManager.h"
#include "SwiftUI/Animation.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewRendering.h"
#include "UIKit/UIWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

using namespace Quillscope;

namespace {

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static std::string home = "/tmp/quillscope-bench-onboarding-" + std::to_string(getpid());
    setenv("QUILLSCOPE_HOME", home.c_str(), 1);
    Foundation::RunLoop::setUpMain(Foundation::ClockKind::Virtual);
    AppBackend::App::configure();
    RemoteConfigManager::setDefaults();
}

double processCPUSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::shared_ptr<UIKit::UIWindow> showOnboarding(std::shared_ptr<UIKit::UIWindow> window = nullptr)
{
    if (!window)
        window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
    window->setRootViewController(OnboardingViewController::create());
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return window;
}

std::shared_ptr<AVFoundation::AVPlayerItem> playingItem(const UIKit::UIView& view)
{
    for (auto& sublayer : view.layer()->sublayers()) {
        if (auto layer = std::dynamic_pointer_cast<AVFoundation::AVPlayerLayer>(sublayer))
            return layer->player()->currentItem();
    }
    for (auto& subview : view.subviews()) {
        if (auto item = playingItem(*subview))
            return item;
    }
    return nullptr;
}

void OnboardingPageFrame(benchmark::State& state)
{
    setUp();
    auto window = showOnboarding();
    auto item = playingItem(*window);
    if (!item) {
        state.SkipWithError("the page has no video");
        return;
    }
    auto& loop = Foundation::RunLoop::main();
    loop.runUntil([&] { return item->frameCount() >= 2; }, Foundation::Seconds(5));
    auto scale = UIKit::UIScreen::main().scale();
    auto bounds = window->bounds();
    auto context = CoreGraphics::CGContext::createBitmap(std::size_t(bounds.size.width * scale), std::size_t(bounds.size.height * scale), CoreGraphics::Opaque::Yes);
    double decodeTotal = 0, drawTotal = 0;
    for (auto _ : state) {
        auto frames = item->frameCount();
        double cpu = processCPUSeconds();
        if (!loop.runUntil([&] { return item->frameCount() > frames; }, Foundation::Seconds(5))) {
            state.SkipWithError("no frame came within 5 s");
            break;
        }
        double decode = processCPUSeconds() - cpu;
        auto started = std::chrono::steady_clock::now();
        context->saveGState();
        context->scaleBy(scale, scale);
        UIKit::renderInContext(*window, *context);
        context->restoreGState();
        double draw = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        decodeTotal += decode;
        drawTotal += draw;
        state.SetIterationTime(decode + draw);
    }
    double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["decode_cpu_ms"] = decodeTotal / iterations * 1e3;
    state.counters["draw_ms"] = drawTotal / iterations * 1e3;
    state.counters["frame_budget_ms"] = 1e3 / 12; // the videos' 12 frames a second
}
BENCHMARK(OnboardingPageFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(48);

void OnboardingPageChanges(benchmark::State& state)
{
    setUp();
    auto& loop = Foundation::RunLoop::main();
    auto window = showOnboarding();
    auto pageChange = [&] {
        auto onboarding = std::dynamic_pointer_cast<OnboardingViewController>(window->rootViewController());
        if (onboarding->viewModel()->page.get() == OnboardingPage::p4)
            showOnboarding(window);
        else
            SwiftUI::withAnimation([&] { onboarding->viewModel()->nextPage(); });
        loop.runFor(Foundation::Seconds(0.4)); // the re-render and the fade
        window->layoutIfNeeded();
    };
    // Warm-up: every page and restarts, until GStreamer's and the allocator's
    // per-thread pools have settled.
    int warmUp = std::getenv("QUILLSCOPE_BENCH_WARMUP") ? std::atoi(std::getenv("QUILLSCOPE_BENCH_WARMUP")) : 8;
    for (int i = 0; i < warmUp; ++i)
        pageChange();
    long before = residentKilobytes();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            pageChange();
    }
    loop.runUntil([] { return false; }, Foundation::Seconds(0.2));
    state.counters["rss_before_kb"] = double(before);
    state.counters["rss_growth_kb"] = double(residentKilobytes() - before);
    state.counters["players_alive"] = AVFoundation::AVPlayer::liveCount();
    state.counters["pipelines_alive"] = AVFoundation::VideoPipeline::liveCount();
}
BENCHMARK(OnboardingPageChanges)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
