// The favourite tile of the home grid: its long press, as a finger gives it,
// reaches the delegate on every step of the press; a short tap is a selection.
#include "MainFrameTestSupport.h"

#include "Browser/FavoriteCollectionViewCell.h"
#include "Browser/MainViewController.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UserInput.h"

using Quillscope::FavoriteCollectionViewCell;

namespace {

struct RecordingCellDelegate : Quillscope::FavoriteCellDelegate {
    std::vector<FavoriteCollectionViewCell*> calls;
    void favoriteCellDidLongTap(const std::shared_ptr<FavoriteCollectionViewCell>& cell) override { calls.push_back(cell.get()); }
};

class FavoriteCellTest : public QuillTesting::MainFrameTest {
protected:
    void SetUp() override
    {
        storeFavorite("Dogs", "https://dogs.example.com/");
        storeFavorite("Cats", "https://cats.example.com/");
        showTabs();
        home = std::static_pointer_cast<Quillscope::MainViewController>(selectedStack()->viewControllers().front());
        grid = home->collection.lock();
        ASSERT_TRUE(grid);
        grid->layoutIfNeeded();
    }

    std::shared_ptr<FavoriteCollectionViewCell> tile(long item)
    {
        return std::dynamic_pointer_cast<FavoriteCollectionViewCell>(grid->cellForItemAt({ item, 0 }));
    }
    static std::shared_ptr<UIKit::UILongPressGestureRecognizer> pressOf(FavoriteCollectionViewCell& cell)
    {
        std::shared_ptr<UIKit::UILongPressGestureRecognizer> found;
        for (auto& recognizer : cell.contentView()->gestureRecognizers()) {
            EXPECT_FALSE(found) << "a second long-press recogniser";
            found = std::dynamic_pointer_cast<UIKit::UILongPressGestureRecognizer>(recognizer);
        }
        return found;
    }

    std::shared_ptr<Quillscope::MainViewController> home;
    std::shared_ptr<UIKit::UICollectionView> grid;
};

} // namespace

TEST_F(FavoriteCellTest, EveryStepOfAHeldPressReachesTheDelegateWithTheSameCell)
{
    auto cell = tile(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->delegate.get(), static_cast<Quillscope::FavoriteCellDelegate*>(home.get())); // set by the home screen
    auto press = pressOf(*cell);
    ASSERT_TRUE(press);
    EXPECT_EQ(press->minimumPressDuration(), Foundation::Seconds(0.5));

    auto recorder = std::make_shared<RecordingCellDelegate>();
    cell->delegate = recorder;
    // Recognised, two moves while held, lifted: four calls, all with this cell.
    EXPECT_TRUE(press->simulatePress(Foundation::Seconds(1), { 20, 20 }, { { 22, 24 }, { 25, 30 } }));
    EXPECT_EQ(recorder->calls, (std::vector<FavoriteCollectionViewCell*>(4, cell.get())));

    // A press shorter than the minimum is no long press.
    recorder->calls.clear();
    EXPECT_FALSE(press->simulatePress(Foundation::Seconds(0.2)));
    EXPECT_TRUE(recorder->calls.empty());

    // Without a delegate, a long press does nothing.
    cell->delegate = nullptr;
    EXPECT_TRUE(press->simulatePress(Foundation::Seconds(1)));
    EXPECT_FALSE(tabs->presentedViewController());

    // Reloads reuse the tile and configure it again: still one recogniser, the delegate set anew.
    grid->reloadData();
    grid->layoutIfNeeded();
    grid->reloadData();
    grid->layoutIfNeeded();
    auto again = tile(0);
    ASSERT_TRUE(again);
    EXPECT_TRUE(pressOf(*again));
    EXPECT_EQ(again->delegate.get(), static_cast<Quillscope::FavoriteCellDelegate*>(home.get()));
}

TEST_F(FavoriteCellTest, AHeldAndMovedPressShowsOneDeleteSheet)
{
    auto cell = tile(1);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(pressOf(*cell)->simulatePress(Foundation::Seconds(1), { 20, 20 }, { { 22, 24 }, { 25, 30 } }));
    advance(1);
    // Presented from the home screen, in the tab bar's context.
    auto sheet = std::dynamic_pointer_cast<UIKit::UIAlertController>(tabs->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->presentedViewController());
    // The later calls of the same press found the sheet up: the platform refuses them, and says so in the log.
    long refused = 0;
    for (auto& line : m_console.systemLogLines())
        refused += line.find("which is already presenting UIAlertController") != std::string::npos;
    EXPECT_EQ(refused, 3);
}

TEST_F(FavoriteCellTest, AShortTapSelectsTheFavouriteAndIsNoLongPress)
{
    auto cell = tile(0);
    ASSERT_TRUE(cell);
    auto recorder = std::make_shared<RecordingCellDelegate>();
    cell->delegate = recorder;
    EXPECT_TRUE(UIKit::UserInput::tap(cell));
    advance(1);
    EXPECT_TRUE(recorder->calls.empty());
    auto browser = std::dynamic_pointer_cast<Quillscope::BrowserViewController>(selectedStack()->topViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->favModel->urlString.get(), "https://cats.example.com/"); // newest first: the first tile is the last stored
}
