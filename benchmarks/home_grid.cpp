// The home screen's favourites grid at 100 and 10,000 favourites, side by
// side in one run: a reload (the store asked for the count), one scroll step
// of a screen's height, the layout pass (cells made or reused and configured
// only for the visible items) and the drawing of the whole window, as the
// desktop host draws a frame. Favourites carry icon bytes (a small PNG), so
// no icon lookup starts.
//
// One store per process (the screen uses DatabaseService::shared()): the
// 100 case runs first, then the store grows to 10,000 for the second.
#include "App/TabBarViewController.h"
#include "Browser/DatabaseService.h"
#include "Browser/MainViewController.h"
#include "CoreGraphics/CGContext.h"
#include "Foundation/RunLoop.h"
#include "UIKit/UIGraphicsImageRenderer.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewRendering.h"
#include "UIKit/UIWindow.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

using namespace Quillscope;

namespace {

struct Screen {
    std::shared_ptr<UIKit::UIWindow> window;
    std::shared_ptr<MainViewController> home;
    std::shared_ptr<CoreGraphics::CGContext> frame;
};

Screen& screen()
{
    static Screen* shown = [] {
        Foundation::RunLoop::setUpMain(Foundation::ClockKind::Virtual);
        std::string pattern = (std::filesystem::temp_directory_path() / "quillscope-bench-grid-XXXXXX").string();
        setenv("QUILLSCOPE_HOME", mkdtemp(pattern.data()), 1);
        auto* s = new Screen;
        s->home = MainViewController::create();
        s->window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
        s->window->setRootViewController(UIKit::UINavigationController::create(s->home));
        s->window->makeKeyAndVisible();
        s->window->layoutIfNeeded();
        auto size = s->window->bounds().size;
        s->frame = CoreGraphics::CGContext::createBitmap(std::size_t(size.width), std::size_t(size.height), CoreGraphics::Opaque::Yes);
        return s;
    }();
    return *shown;
}

void fillStore(std::size_t count)
{
    auto& store = DatabaseService::shared();
    static const auto icon = UIKit::UIGraphicsImageRenderer::create({ 16, 16 })->pngData([](UIKit::UIGraphicsImageRendererContext& context) {
        context.cgContext().setFillColor({ 0, 0.46, 1, 1 });
        context.fill(UIKit::CGRect::make(0, 0, 16, 16));
    });
    auto& db = *store.database;
    (void)db.beginWrite();
    for (std::size_t i = store.favorites().count(); i < count; ++i) {
        auto favorite = FavoriteObject::create();
        favorite->title = "Site " + std::to_string(i);
        favorite->urlString = "https://site-" + std::to_string(i) + ".example.com/";
        favorite->_imageData = *icon;
        db.add(favorite);
    }
    if (!db.commitWrite())
        std::abort();
}

void BM_HomeGridReloadScrollAndDraw(benchmark::State& state)
{
    auto& s = screen();
    fillStore(std::size_t(state.range(0)));
    auto grid = s.home->collection.lock();
    grid->reloadData();
    s.window->layoutIfNeeded();
    const UIKit::CGFloat step = grid->bounds().height();
    const UIKit::CGFloat end = std::max<UIKit::CGFloat>(0, grid->contentSize().height - step);
    UIKit::CGFloat y = 0;
    for (auto _ : state) {
        grid->reloadData();
        y = y + step > end ? 0 : y + step;
        grid->setContentOffset({ 0, y });
        s.window->layoutIfNeeded();
        UIKit::renderInContext(*s.window, *s.frame);
        benchmark::DoNotOptimize(grid->visibleCells().size());
    }
    state.counters["visibleCells"] = double(grid->visibleCells().size());
}
BENCHMARK(BM_HomeGridReloadScrollAndDraw)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
