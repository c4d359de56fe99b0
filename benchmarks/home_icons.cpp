// Home with 100 favourites whose icons are 16384 x 16384 one-bit PNGs (about
// 33 KB each, a gigabyte each as a bitmap; any site can serve one) beside home
// with 100 favourites with ordinary icons (64 x 64 PNGs, each its own), in one
// run.
//
// HomeAppears: a new home screen in a window, laid out and drawn once, on
// the main thread: the time until home is on screen. The counter icons_ms
// is the time until every visible tile's icon has settled (decoded off the
// main thread and shown, or found undecodable); decodes counts the decodes
// started per appearance.
// HomeReload: the grid reloaded, laid out and drawn again on a home screen
// whose icons have been decoded once.
//
// One store per process (the screen uses DatabaseService::shared()): the same
// 100 favourites carry one kind of icon or the other as each case begins.
#include "Browser/DatabaseService.h"
#include "Browser/MainViewController.h"
#include "CoreGraphics/CGContext.h"
#include "Foundation/RunLoop.h"
#include "ImageIO/ImageEncoder.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewRendering.h"
#include "UIKit/UIWindow.h"

#include "LargePNG.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

using namespace Quillscope;

namespace {

constexpr std::size_t Favorites = 100;
enum Icons : int { Ordinary = 0, Huge = 1 };

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Foundation::RunLoop::setUpMain(Foundation::ClockKind::Virtual);
    std::string pattern = (std::filesystem::temp_directory_path() / "quillscope-bench-icons-XXXXXX").string();
    setenv("QUILLSCOPE_HOME", mkdtemp(pattern.data()), 1);
    auto& store = DatabaseService::shared();
    auto& db = *store.database;
    (void)db.beginWrite();
    for (std::size_t i = 0; i < Favorites; ++i) {
        auto favorite = FavoriteObject::create();
        favorite->title = "Site " + std::to_string(i);
        favorite->urlString = "https://site-" + std::to_string(i) + ".example.com/";
        db.add(favorite);
    }
    if (!db.commitWrite())
        std::abort();
}

Foundation::Data ordinaryIcon(std::size_t i)
{
    auto context = CoreGraphics::CGContext::createBitmap(64, 64, CoreGraphics::Opaque::No);
    context->setFillColor({ double(i % 10) / 10, double(i / 10) / 10, 0.8, 1 });
    context->fill(CoreGraphics::CGRect::make(8, 8, 48, 48));
    return ImageIO::encodePNG(*context->makeImage()).value();
}

// Gives every favourite icons of the kind.
void giveIcons(Icons kind)
{
    static const auto huge = QuillTesting::oneBitPNG(16384, 16384);
    auto& store = DatabaseService::shared();
    auto favorites = store.favorites();
    (void)store.database->beginWrite();
    std::size_t i = 0;
    for (auto favorite : favorites)
        favorite->_imageData = kind == Huge ? huge : ordinaryIcon(i++);
    if (!store.database->commitWrite())
        std::abort();
}

struct Home {
    std::shared_ptr<MainViewController> screen;
    std::shared_ptr<UIKit::UIWindow> window;
};

Home showHome(CoreGraphics::CGContext& frame)
{
    Home home;
    home.screen = MainViewController::create();
    home.window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
    home.window->setRootViewController(UIKit::UINavigationController::create(home.screen));
    home.window->makeKeyAndVisible();
    home.window->layoutIfNeeded();
    UIKit::renderInContext(*home.window, frame);
    return home;
}

std::shared_ptr<CoreGraphics::CGContext> frameContext()
{
    auto size = UIKit::UIScreen::main().bounds().size;
    return CoreGraphics::CGContext::createBitmap(std::size_t(size.width), std::size_t(size.height), CoreGraphics::Opaque::Yes);
}

bool settle(const Home& home)
{
    return Foundation::RunLoop::main().runUntil([&] { return home.screen->iconCache()->decodesPending() == 0; },
        Foundation::Seconds(60));
}

void HomeAppears(benchmark::State& state)
{
    setUp();
    giveIcons(Icons(state.range(0)));
    auto frame = frameContext();
    double iconsTotal = 0;
    std::size_t decodes = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        auto home = showHome(*frame);
        state.PauseTiming();
        if (!settle(home)) {
            state.SkipWithError("icons did not settle within 60 s");
            break;
        }
        iconsTotal += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        decodes = home.screen->iconCache()->decodesStarted();
        home = {};
        Foundation::RunLoop::main().runFor(Foundation::Seconds(0));
        state.ResumeTiming();
    }
    state.counters["icons_ms"] = iconsTotal / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["decodes"] = double(decodes);
}
BENCHMARK(HomeAppears)->ArgName("huge")->Arg(Ordinary)->Arg(Huge)->Unit(benchmark::kMillisecond)->MinTime(2);

void HomeReload(benchmark::State& state)
{
    setUp();
    giveIcons(Icons(state.range(0)));
    auto frame = frameContext();
    auto home = showHome(*frame);
    if (!settle(home)) {
        state.SkipWithError("icons did not settle within 60 s");
        return;
    }
    auto grid = home.screen->collection.lock();
    auto decodes = home.screen->iconCache()->decodesStarted();
    for (auto _ : state) {
        grid->reloadData();
        home.window->layoutIfNeeded();
        UIKit::renderInContext(*home.window, *frame);
    }
    state.counters["decodes_while_reloading"] = double(home.screen->iconCache()->decodesStarted() - decodes);
}
BENCHMARK(HomeReload)->ArgName("huge")->Arg(Ordinary)->Arg(Huge)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
