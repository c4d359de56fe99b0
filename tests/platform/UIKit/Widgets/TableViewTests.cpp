/*
 * Tests UITableView against SettingsRows, one object that serves as both data source and delegate.
 * It reports `rows` rows, dequeues cells registered as "Row", makes row 0 60 points tall and
 * leaves the other rows at the default height, and records each selection. The tests cover row
 * layout, cell reuse while scrolling, selection by tap, header/footer and nib registration, and
 * the abort when a cell identifier was never registered.
 */
#include "UIKit/UINib.h"
#include "UIKit/UITableView.h"
#include "WidgetsTestSupport.h"

using namespace UIKit;

namespace {

class SettingsRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    long rows { 3 };
    std::vector<IndexPath> selected;
    long numberOfRowsInSection(UITableView&, long) override { return rows; }
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& table, const IndexPath& indexPath) override
    {
        // This index-path form aborts if "Row" was never registered (see the death test). Each
        // test therefore registers a class or a nib first.
        return table.dequeueReusableCell("Row", indexPath);
    }
    // nullopt leaves the row at the table's default height. The layout test expects that height to
    // be 44.
    std::optional<CGFloat> heightForRowAt(UITableView&, const IndexPath& indexPath) override
    {
        if (indexPath.row() == 0)
            return 60;
        return std::nullopt;
    }
    void didSelectRowAt(UITableView&, const IndexPath& indexPath) override { selected.push_back(indexPath); }
};

class TableViewTest : public QuillTesting::QuillTest {
protected:
    // Kept in a shared_ptr because setDataSource and setDelegate are given the same shared object.
    std::shared_ptr<SettingsRows> rows = std::make_shared<SettingsRows>();
};

TEST_F(TableViewTest, RowsStackWithTheirHeightsAndOnlyVisibleOnesGetCells)
{
    auto table = UITableView::create(CGRect::make(0, 0, 320, 200));
    table->registerClass<UITableViewCell>("Row");
    rows->rows = 30;
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->layoutIfNeeded();
    EXPECT_EQ(table->rectForRowAt({ 0, 0 }), CGRect::make(0, 0, 320, 60));
    EXPECT_EQ(table->rectForRowAt({ 1, 0 }), CGRect::make(0, 60, 320, 44));
    // For 30 rows: row 0 is 60 points and the other 29 are 44 points each, so 60 + 1276 = 1336.
    EXPECT_EQ(table->contentSize().height, 60 + 29 * 44);
    EXPECT_EQ(table->visibleCells().size(), 5u); // 60 + 44 * 4 >= 200
    auto firstCells = table->visibleCells();

    // After scrolling 1000 points down, each visible cell must be one of the first batch. Cells
    // are reused rather than newly created.
    table->setContentOffset({ 0, 1000 });
    table->layoutIfNeeded();
    for (auto& cell : table->visibleCells())
        EXPECT_NE(std::find(firstCells.begin(), firstCells.end(), cell), firstCells.end());

    // A tap on the first visible row calls didSelectRowAt once. The table's selection then matches
    // the recorded index path.
    EXPECT_TRUE(table->tapRowAt(table->indexPathsForVisibleRows().front()));
    EXPECT_EQ(rows->selected.size(), 1u);
    EXPECT_EQ(table->indexPathForSelectedRow(), rows->selected.front());
}

TEST_F(TableViewTest, HeaderFooterViewsAreOptionalAndCellsComeFromNibs)
{
    auto table = UITableView::create(CGRect::make(0, 0, 320, 480));
    // Without an index path, dequeuing an unregistered identifier returns null instead of
    // aborting. Contrast this with the death test.
    EXPECT_EQ(table->dequeueReusableHeaderFooterView("Header"), nullptr);
    table->registerClassForHeaderFooterView<UITableViewHeaderFooterView>("Header");
    EXPECT_EQ(table->dequeueReusableHeaderFooterView("Header")->reuseIdentifier(), "Header");
    EXPECT_EQ(table->dequeueReusableCell("Row"), nullptr);

    // The nib describes a cell holding one view tagged "label". The check below expects that view
    // as the first subview of the cell's contentView.
    table->registerNib(UINib::createWithXML("Row", R"(<nib><object class="UITableViewCell">
        <object class="UIView" accessibilityIdentifier="label"/></object></nib>)"), "Row");
    table->setDataSource(rows);
    table->layoutIfNeeded();
    // `rows` is back at its default of 3 here, so row 2 is the last row.
    auto cell = table->cellForRowAt({ 2, 0 });
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->contentView()->subviews().at(0)->accessibilityIdentifier(), "label");
}

using TableViewDeathTest = TableViewTest;

TEST_F(TableViewDeathTest, DequeuingAnUnregisteredCellStops)
{
    auto table = UITableView::create();
    // Only the index-path form stops the process, and it does so with this exact message.
    EXPECT_DEATH(table->dequeueReusableCell("Row", { 0, 0 }), "unable to dequeue a cell with identifier Row - must register a nib or a class");
}

} // namespace
