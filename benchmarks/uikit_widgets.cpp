// The widget layer's per-screen costs:
//  - nib instantiation: a screen's nib of a root view, 24 subviews, six
//    outlets and an action, made fresh with an owner (parsing happens once);
//  - layout pass after reloadData on a favourites grid of 100, 1,000 and
//    10,000 items (flow-layout arithmetic for every item, cells for the
//    visible ones);
//  - scrolling that grid by one screen per step (cells recycled, not made).
#include "Foundation/RunLoop.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/UIButton.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UINib.h"
#include "UIKit/UIViewController.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace UIKit;

namespace {

// The nib's owner. Its outlets are weak_ptr, so they point at views without keeping them alive.
class BenchScreen : public UIViewController {
public:
    // The constructor is protected, so the shared_ptr is built from new. make_shared could not
    // reach that constructor.
    static std::shared_ptr<BenchScreen> make() { return std::shared_ptr<BenchScreen>(new BenchScreen); }
    std::weak_ptr<UIButton> first, second, third;
    std::weak_ptr<UIView> container, header, footer;
    void pressed() { }

protected:
    BenchScreen() = default;
};

// The outlet and action names registered here must match the property and selector attributes in
// screenNib, or the connections cannot be made.
const ClassRegistration<BenchScreen, UIViewController> registration("BenchScreen", [](auto& c) {
    c.outlet("first", &BenchScreen::first)
        .outlet("second", &BenchScreen::second)
        .outlet("third", &BenchScreen::third)
        .outlet("container", &BenchScreen::container)
        .outlet("header", &BenchScreen::header)
        .outlet("footer", &BenchScreen::footer)
        .action("pressed", &BenchScreen::pressed);
});

std::string screenNib()
{
    std::string xml = "<nib><object class=\"UIView\" id=\"root\" frame=\"0 0 375 667\" backgroundColor=\"#FFFFFF\">";
    // Twenty-four 20-point rows stacked down the root. Every third one, v0, v3 and so on up to
    // v21, is a UIButton: eight buttons in all.
    for (int i = 0; i < 24; ++i) {
        const char* kind = i % 3 == 0 ? "UIButton" : "UIView";
        xml += "<object class=\"" + std::string(kind) + "\" id=\"v" + std::to_string(i) + "\" frame=\"0 " + std::to_string(i * 20)
            + " 375 20\" tag=\"" + std::to_string(i) + "\" accessibilityIdentifier=\"view" + std::to_string(i) + "\"/>";
    }
    // first, second and third point at v0, v3 and v6, which are buttons. container, header and
    // footer point at plain views v1, v2 and v4. The action is wired to the button v0.
    xml += "</object><outlet source=\"owner\" property=\"view\" destination=\"root\"/>"
           "<outlet source=\"owner\" property=\"first\" destination=\"v0\"/>"
           "<outlet source=\"owner\" property=\"second\" destination=\"v3\"/>"
           "<outlet source=\"owner\" property=\"third\" destination=\"v6\"/>"
           "<outlet source=\"owner\" property=\"container\" destination=\"v1\"/>"
           "<outlet source=\"owner\" property=\"header\" destination=\"v2\"/>"
           "<outlet source=\"owner\" property=\"footer\" destination=\"v4\"/>"
           "<action source=\"v0\" event=\"touchUpInside\" target=\"owner\" selector=\"pressed\"/></nib>";
    return xml;
}

void BM_NibInstantiation(benchmark::State& state)
{
    Foundation::RunLoop::setUpMain(Foundation::ClockKind::Virtual);
    auto nib = UINib::createWithXML("BenchScreen", screenNib());
    // Instantiated once outside the loop so the timed iterations see no parsing cost.
    nib->instantiate(AnyObject(BenchScreen::make())); // parse once
    for (auto _ : state) {
        auto owner = BenchScreen::make();
        auto objects = nib->instantiate(AnyObject(owner));
        // Reading the outlet keeps the instantiation from being optimised away. The owner and
        // objects are released at the end of each iteration.
        benchmark::DoNotOptimize(owner->first.lock());
    }
}
BENCHMARK(BM_NibInstantiation);

class Grid : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
public:
    long items { 0 };
    long numberOfItemsInSection(UICollectionView&, long) override { return items; }
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collection, const IndexPath& indexPath) override
    {
        return collection.dequeueReusableCell("Cell", indexPath);
    }
    std::optional<CGSize> sizeForItemAt(UICollectionView& collection, UICollectionViewLayout&, const IndexPath&) override
    {
        // Takes away the two 20-point insets and three 35-point gaps, then divides by four, giving
        // four columns. For a 375-wide view that is (375 - 145) * 0.25 = 57.5 wide and 94.875
        // tall.
        CGFloat width = (collection.frame().width() - 40 - 105) * 0.25;
        return CGSize { width, width * 1.65 };
    }
    std::optional<UIEdgeInsets> insetForSectionAt(UICollectionView&, UICollectionViewLayout&, long) override
    {
        return UIEdgeInsets { 20, 20, 20, 20 };
    }
    std::optional<CGFloat> minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewLayout&, long) override { return 24; }
    std::optional<CGFloat> minimumInteritemSpacingForSectionAt(UICollectionView&, UICollectionViewLayout&, long) override
    {
        return 35;
    }
};

std::shared_ptr<UICollectionView> makeGrid(const std::shared_ptr<Grid>& grid)
{
    auto collection = UICollectionView::create(CGRect::make(0, 0, 375, 667));
    collection->registerClass<UICollectionViewCell>("Cell");
    collection->setDataSource(grid);
    collection->setDelegate(grid);
    // The first layout happens here, outside the timed loops, so each benchmark measures only
    // reloads or scrolls.
    collection->layoutIfNeeded();
    return collection;
}

void BM_ReloadAndLayOut(benchmark::State& state)
{
    Foundation::RunLoop::setUpMain(Foundation::ClockKind::Virtual);
    auto grid = std::make_shared<Grid>();
    grid->items = state.range(0);
    auto collection = makeGrid(grid);
    for (auto _ : state) {
        collection->reloadData();
        collection->layoutIfNeeded();
        benchmark::DoNotOptimize(collection->visibleCells().size());
    }
    // Counts every item per iteration, since the flow layout works out a frame for each one.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Besides 100, 1,000 and 10,000, the 2,000 and 4,000 steps show how the cost grows between them.
BENCHMARK(BM_ReloadAndLayOut)->Arg(100)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(10000);

void BM_ScrollOneScreen(benchmark::State& state)
{
    Foundation::RunLoop::setUpMain(Foundation::ClockKind::Virtual);
    auto grid = std::make_shared<Grid>();
    grid->items = 10000;
    auto collection = makeGrid(grid);
    // The last offset at which a full 667-point screen still fits in the content.
    const CGFloat end = collection->contentSize().height - 667;
    CGFloat y = 0;
    for (auto _ : state) {
        // Steps down one screen, wrapping to 0 when the next step would pass end. For example,
        // with end 1000: 0, then 667, then 0 again, since 1334 is beyond it.
        y = y + 667 > end ? 0 : y + 667;
        collection->setContentOffset({ 0, y });
        collection->layoutIfNeeded();
        benchmark::DoNotOptimize(collection->visibleCells().size());
    }
}
BENCHMARK(BM_ScrollOneScreen);

} // namespace

BENCHMARK_MAIN();
