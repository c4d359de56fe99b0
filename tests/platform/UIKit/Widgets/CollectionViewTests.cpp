/*
 * Tests UICollectionView with its flow layout: the frames of cells, the line-wrapping rules of the
 * static layOutSection helpers, supplementary views, reuse of cells on scroll, reloads, selection
 * by tap, deletion, nib cells and the fault messages. ToolsGrid serves as both data source and
 * flow-layout delegate, and it logs each cell request and each selection. CountingCell counts
 * prepareForReuse calls, so tests can tell a recycled cell from a new one. makeGrid wires a grid
 * to both and lays it out once, so cells exist before a test looks.
 */
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UINib.h"
#include "WidgetsTestSupport.h"

#include <cmath>

using namespace UIKit;

namespace {

using Flow = UICollectionViewFlowLayout;

// The tools grid: two tiles a row, their width and height from the grid's width.
class ToolsGrid : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
public:
    // Read at every count query; tests change it before reloadData or deleteItemsAt so the count
    // agrees with the update.
    long items { 4 };
    std::vector<IndexPath> selected;
    // Logs each cellForItemAt call, which shows when the data source is queried.
    std::vector<IndexPath> asked;
    int made { 0 };

    long numberOfItemsInSection(UICollectionView&, long) override { return items; }
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collection, const IndexPath& indexPath) override
    {
        asked.push_back(indexPath);
        return collection.dequeueReusableCell("Tile", indexPath);
    }
    std::optional<CGSize> sizeForItemAt(UICollectionView& collection, UICollectionViewLayout&, const IndexPath&) override
    {
        // At a width of 375: (375 − 40 − 16) × 0.5 = 159.5 wide and 159.5 × 1.2 = 191.4 tall,
        // where 40 is the two 20-point insets and 16 the spacing between items.
        CGFloat width = (collection.frame().width() - 40 - 16) * 0.5;
        return CGSize { width, width * 1.2 };
    }
    std::optional<UIEdgeInsets> insetForSectionAt(UICollectionView&, UICollectionViewLayout&, long) override
    {
        return UIEdgeInsets { 20, 20, 20, 20 };
    }
    // The 24 points between rows and the 16 between tiles in a row appear in the expected frames
    // below.
    std::optional<CGFloat> minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewLayout&, long) override { return 24; }
    std::optional<CGFloat> minimumInteritemSpacingForSectionAt(UICollectionView&, UICollectionViewLayout&, long) override
    {
        return 16;
    }
    void didSelectItemAt(UICollectionView&, const IndexPath& indexPath) override { selected.push_back(indexPath); }
};

class CountingCell : public UICollectionViewCell {
public:
    static std::shared_ptr<CountingCell> create(CGRect frame = {}) { return std::shared_ptr<CountingCell>(new CountingCell(frame)); }
    int reuses { 0 };
    void prepareForReuse() override
    {
        // The base reset runs before counting, so reuses counts one per recycling.
        UICollectionViewCell::prepareForReuse();
        ++reuses;
    }

protected:
    // Protected: instances come from create or from the registration that nibs name.
    explicit CountingCell(CGRect frame) : UICollectionViewCell(frame) { }
};

// This registration lets the nib XML below name "CountingCell" as its cell class.
const ClassRegistration<CountingCell, UICollectionViewCell> countingCellRegistration("CountingCell");

class CollectionViewTest : public QuillTesting::QuillTest {
protected:
    std::shared_ptr<UICollectionView> makeGrid(CGRect frame)
    {
        auto collection = UICollectionView::create(frame);
        collection->registerClass<CountingCell>("Tile");
        collection->setDataSource(grid);
        collection->setDelegate(grid);
        // The first layout pass happens here, so visible cells exist as soon as makeGrid returns.
        collection->layoutIfNeeded();
        return collection;
    }
    std::shared_ptr<ToolsGrid> grid = std::make_shared<ToolsGrid>();
};

// A tolerance rather than equality, since frames such as 191.4 are not exact in binary.
void expectRect(CGRect actual, CGRect expected)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

// Trace: column two starts at 20 + 159.5 + 16 = 195.5, row two at 20 + 191.4 + 24 = 235.4, and the
// content is 20 + 191.4 + 24 + 191.4 + 20 = 446.8 tall.
TEST_F(CollectionViewTest, ToolsGridOn375PointsHasTwoTilesOf159Point5By191Point4ARow)
{
    auto collection = makeGrid(CGRect::make(0, 0, 375, 900));
    ASSERT_EQ(collection->visibleCells().size(), 4u);
    const double w = 159.5, h = 191.4;
    expectRect(collection->cellForItemAt({ 0, 0 })->frame(), CGRect::make(20, 20, w, h));
    expectRect(collection->cellForItemAt({ 1, 0 })->frame(), CGRect::make(20 + w + 16, 20, w, h));
    expectRect(collection->cellForItemAt({ 2, 0 })->frame(), CGRect::make(20, 20 + h + 24, w, h));
    expectRect(collection->cellForItemAt({ 3, 0 })->frame(), CGRect::make(20 + w + 16, 20 + h + 24, w, h));
    EXPECT_NEAR(collection->contentSize().height, 20 + h + 24 + h + 20, 1e-9);
    // Each cell's content view fills it.
    auto cell = collection->cellForItemAt({ 3, 0 });
    // The content view takes its size in the cell's own layout pass.
    cell->layoutIfNeeded();
    expectRect(cell->contentView()->frame(), CGRect::make(0, 0, w, h));
}

TEST_F(CollectionViewTest, FlowLayoutLinesWrapSpreadAndCentreAsOnThePlatform)
{
    // Metrics run insets (top, left, bottom, right), spacing between lines, spacing between items,
    // then the item sizes, as the expected frames show.
    struct Case {
        const char* what;
        CGFloat width;
        Flow::SectionMetrics metrics;
        std::vector<CGRect> frames;
        CGFloat bottom;
    };
    // 105 is three gaps of 35, giving x of 20, 112.5, 205 and 297.5; the lone fifth tile is
    // centred at (375 − 57.5) / 2 = 158.75.
    const double tile = (375 - 40 - 105) * 0.25; // the favourites grid: 57.5 x 94.875, four a row
    const double tileHeight = tile * 1.65;
    // Other cases, traced: two 30-wide items sit at x 0 and 70 with the leftover 40 between them.
    // In the three-item case the line is 30 tall, so the 10-tall item sits at y 10, and the third
    // item wraps to y 30 + 5 and is centred at x 30. A 120-wide item keeps x 10, and the next is
    // centred in the 80-point space at x 40. An empty section is 7 + 3 tall.
    const Case cases[] = {
        { "four favourites fill a row exactly", 375, { { 20, 20, 20, 20 }, 24, 35, std::vector<CGSize>(5, CGSize { tile, tileHeight }) },
            { CGRect::make(20, 20, tile, tileHeight), CGRect::make(112.5, 20, tile, tileHeight),
                CGRect::make(205, 20, tile, tileHeight), CGRect::make(297.5, 20, tile, tileHeight),
                CGRect::make(158.75, 20 + tileHeight + 24, tile, tileHeight) },
            20 + 2 * tileHeight + 24 + 20 },
        { "two items on a line of room for three are spread to the edges", 100, { {}, 5, 10, { { 30, 10 }, { 30, 10 } } },
            { CGRect::make(0, 0, 30, 10), CGRect::make(70, 0, 30, 10) }, 10 },
        { "items of unequal height are centred in their line", 100, { {}, 5, 10, { { 40, 10 }, { 40, 30 }, { 40, 20 } } },
            { CGRect::make(0, 10, 40, 10), CGRect::make(60, 0, 40, 30), CGRect::make(30, 35, 40, 20) }, 55 },
        { "an item wider than the space gets its own line at the left inset", 100, { { 0, 10, 0, 10 }, 5, 10, { { 120, 10 }, { 20, 10 } } },
            { CGRect::make(10, 0, 120, 10), CGRect::make(40, 15, 20, 10) }, 25 },
        { "no items: only the insets", 100, { { 7, 0, 3, 0 }, 5, 10, {} }, {}, 10 },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.what);
        auto layout = Flow::layOutSection(test.width, 0, test.metrics);
        ASSERT_EQ(layout.frames.size(), test.frames.size());
        for (std::size_t i = 0; i < test.frames.size(); ++i)
            expectRect(layout.frames[i], test.frames[i]);
        EXPECT_NEAR(layout.bottom, test.bottom, 1e-9);
    }
}

TEST_F(CollectionViewTest, HorizontalFlowFillsColumnsTopToBottom)
{
    // Trace: 100 − 10 of height leaves 90, and two 40-point items with a 4-point gap fit. The
    // second is pushed to y 5 + 90 − 40 = 55; the next column starts at 10 + 30 + 20 = 60, and its
    // lone item is centred at y 5 + (90 − 40) / 2 = 30.
    Flow::SectionMetrics metrics { { 5, 10, 5, 10 }, 20, 4, std::vector<CGSize>(3, CGSize { 30, 40 }) };
    auto layout = Flow::layOutSectionHorizontally(100, 0, metrics); // 90 points of height: two items a column
    ASSERT_EQ(layout.frames.size(), 3u);
    expectRect(layout.frames[0], CGRect::make(10, 5, 30, 40));
    expectRect(layout.frames[1], CGRect::make(10, 55, 30, 40));
    expectRect(layout.frames[2], CGRect::make(60, 30, 30, 40)); // a lone item is centred in its column
    EXPECT_NEAR(layout.bottom, 100, 1e-9);

    auto horizontal = UICollectionViewFlowLayout::create();
    horizontal->setScrollDirection(UICollectionViewScrollDirection::horizontal);
    auto collection = UICollectionView::create(CGRect::make(0, 0, 375, 500), horizontal);
    collection->registerClass<CountingCell>("Tile");
    collection->setDataSource(grid);
    collection->setDelegate(grid);
    // Scrolling sideways keeps the content as tall as the view while it grows wide: two
    // 191.4-point tiles fit in a 460-point column, so four tiles make two columns.
    EXPECT_EQ(collection->contentSize().height, 500);
    EXPECT_GT(collection->contentSize().width, 375);
}

TEST_F(CollectionViewTest, SupplementaryViewsAreMadeFromTheirRegistration)
{
    auto collection = makeGrid(CGRect::make(0, 0, 375, 900));
    // A supplementary view can be registered after the grid's first layout.
    collection->registerClassForSupplementaryView<CountingCell>(UICollectionView::elementKindSectionHeader, "Header");
    auto header = collection->dequeueReusableSupplementaryView(UICollectionView::elementKindSectionHeader, "Header", { 0, 0 });
    EXPECT_TRUE(std::dynamic_pointer_cast<CountingCell>(header));
    EXPECT_EQ(header->reuseIdentifier(), "Header");
}

TEST_F(CollectionViewTest, OnlyVisibleItemsGetCellsAndScrolledOutCellsAreReused)
{
    // At 500 points tall, rows start at 20, 235.4 and 450.8, so the third row is partly visible:
    // items 0 to 5.
    grid->items = 20; // ten rows of 191.4 + 24
    auto collection = makeGrid(CGRect::make(0, 0, 375, 500));
    EXPECT_EQ(collection->indexPathsForVisibleItems(),
        (std::vector<IndexPath> { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 5, 0 } }));
    std::set<UICollectionViewCell*> firstCells;
    for (auto& cell : collection->visibleCells())
        firstCells.insert(cell.get());

    // Row k starts at 20 + 215.4k, so row 9 (items 18 and 19) spans 1958.6 to 2150 and is the only
    // row in view at offset 2000.
    collection->setContentOffset({ 0, 2000 });
    collection->layoutIfNeeded();
    auto visible = collection->indexPathsForVisibleItems();
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.front(), IndexPath(18, 0));
    for (auto& cell : collection->visibleCells()) {
        // Both cells for row 9 must come from the six first cells, each recycled once.
        EXPECT_TRUE(firstCells.count(cell.get())) << "a new cell was made while recycled ones waited";
        EXPECT_EQ(std::static_pointer_cast<CountingCell>(cell)->reuses, 1);
    }
    // Item 0 is out of view, so it has no cell.
    EXPECT_EQ(collection->cellForItemAt({ 0, 0 }), nullptr);
}

TEST_F(CollectionViewTest, ReloadDataAsksAgainInTheNextLayoutPassWithRecycledCells)
{
    auto collection = makeGrid(CGRect::make(0, 0, 375, 900));
    auto before = collection->cellForItemAt({ 0, 0 });
    grid->asked.clear();
    grid->items = 3;
    collection->reloadData();
    // reloadData queries nothing at once; the data source is asked again in the next layout pass.
    EXPECT_TRUE(grid->asked.empty());
    collection->layoutIfNeeded();
    EXPECT_EQ(grid->asked.size(), 3u);
    EXPECT_EQ(collection->numberOfItemsInSection(0), 3);
    EXPECT_EQ(collection->visibleCells().size(), 3u);
    int reused = 0;
    for (auto& cell : collection->visibleCells())
        reused += std::static_pointer_cast<CountingCell>(cell)->reuses;
    // All four old cells went back for reuse, and the three items took one recycled cell each.
    EXPECT_EQ(reused, 3);
}

TEST_F(CollectionViewTest, TappingAnItemSelectsItAndTellsTheDelegate)
{
    auto collection = makeGrid(CGRect::make(0, 0, 375, 900));
    EXPECT_TRUE(collection->tapItemAt({ 2, 0 }));
    EXPECT_TRUE(collection->tapItemAt({ 1, 0 }));
    // Item 9 does not exist, so the tap fails and nothing is selected or reported.
    EXPECT_FALSE(collection->tapItemAt({ 9, 0 }));
    EXPECT_EQ(grid->selected, (std::vector<IndexPath> { { 2, 0 }, { 1, 0 } }));
    // Selection is single: tapping item 1 deselects item 2, though the delegate heard about both.
    EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath> { { 1, 0 } }));
    EXPECT_TRUE(collection->cellForItemAt({ 1, 0 })->isSelected());
    EXPECT_FALSE(collection->cellForItemAt({ 2, 0 })->isSelected());
    // The cell's center is in the grid's coordinates, which is what indexPathForItemAt takes.
    auto point = collection->cellForItemAt({ 3, 0 })->center();
    EXPECT_EQ(collection->indexPathForItemAt(point), IndexPath(3, 0));
}

TEST_F(CollectionViewTest, DeletingAnItemKeepsTheOtherCellsAndShiftsThem)
{
    auto collection = makeGrid(CGRect::make(0, 0, 375, 900));
    auto third = collection->cellForItemAt({ 2, 0 });
    grid->items = 3;
    // items is already 3, so the count after deleting agrees with 4 − 1; the death test below
    // shows the mismatch case.
    collection->deleteItemsAt({ { 1, 0 } });
    collection->layoutIfNeeded();
    // The cell that showed item 2 is the same object, moved up to item 1.
    EXPECT_EQ(collection->cellForItemAt({ 1, 0 }), third);
    EXPECT_EQ(collection->indexPathFor(*third), IndexPath(1, 0));
    EXPECT_EQ(collection->visibleCells().size(), 3u);
}

TEST_F(CollectionViewTest, NibCellsComeFromTheRegisteredNib)
{
    auto collection = UICollectionView::create(CGRect::make(0, 0, 375, 900));
    // The nib holds a single top-level CountingCell whose child view ends up in the cell's content
    // view, as checked below.
    collection->registerNib(UINib::createWithXML("Tile", R"(<nib><object class="CountingCell" frame="0 0 50 50">
        <object class="UIView" accessibilityIdentifier="logo"/></object></nib>)"), "Tile");
    collection->setDataSource(grid);
    collection->setDelegate(grid);
    collection->layoutIfNeeded();
    auto cell = collection->cellForItemAt({ 0, 0 });
    ASSERT_TRUE(std::dynamic_pointer_cast<CountingCell>(cell));
    EXPECT_EQ(cell->reuseIdentifier(), "Tile");
    ASSERT_EQ(cell->contentView()->subviews().size(), 1u);
    EXPECT_EQ(cell->contentView()->subviews()[0]->accessibilityIdentifier(), "logo");
}

using CollectionViewDeathTest = CollectionViewTest;

TEST_F(CollectionViewDeathTest, PlatformFaultsStopWithItsMessages)
{
    auto collection = makeGrid(CGRect::make(0, 0, 375, 900));
    EXPECT_DEATH(collection->dequeueReusableCell("Nope", { 0, 0 }),
        "could not dequeue a view of kind: UICollectionElementKindCell with identifier Nope");
    EXPECT_DEATH(collection->dequeueReusableSupplementaryView(UICollectionView::elementKindSectionFooter, "Nope", { 0, 0 }),
        "could not dequeue a view of kind: UICollectionElementKindSectionFooter with identifier Nope");
    // items is still 4, so the count after the update does not equal 4 − 1.
    EXPECT_DEATH(collection->deleteItemsAt({ { 0, 0 } }),
        "Invalid update: invalid number of items in section 0. The number of items contained in an existing section "
        "after the update \\(4\\) must be equal to the number of items contained in that section before the update "
        "\\(4\\), plus or minus the number of items inserted or deleted from that section \\(0 inserted, 1 deleted\\)");
    // Two top-level objects break the rule quoted in the expected message.
    collection->registerNib(UINib::createWithXML("Two", "<nib><object class=\"CountingCell\"/><object class=\"UIView\"/></nib>"), "Two");
    EXPECT_DEATH(collection->dequeueReusableCell("Two", { 0, 0 }),
        "invalid nib registered for identifier \\(Two\\) - nib must contain exactly one top level object which must be a "
        "UICollectionViewCell instance");
}

} // namespace
