// The home screen on its own: what the Search key hands over, the grid's
// metrics, a delete that the store refuses, and a second copy of the app
// changing the store under the grid (two connections to one real SQLite file).
#include "MainFrameTestSupport.h"

#include "Browser/FavoriteCollectionViewCell.h"
#include "Browser/MainViewController.h"
#include "ObjectStore/Database.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UserInput.h"

#include <sqlite3.h>

#include <algorithm>

using QuillTesting::MainFrameTest;
using Quillscope::BrowserViewController;
using Quillscope::DatabaseService;
using Quillscope::MainViewController;

namespace {

// Fixture helpers for the home grid. storedTitles and tileTitles are compared to tell whether the
// grid has caught up with the store or still shows rows from before another copy's change.
class HomeScreenTest : public MainFrameTest {
protected:
    std::shared_ptr<MainViewController> home() const
    {
        // The home screen is the root of the selected tab's stack, so this still finds it while a
        // browser screen is pushed on top; the static cast assumes that root is a
        // MainViewController.
        return std::static_pointer_cast<MainViewController>(selectedStack()->viewControllers().front());
    }

    // The titles the store holds, newest first.
    static std::vector<std::string> storedTitles()
    {
        std::vector<std::string> titles;
        for (auto favorite : DatabaseService::shared().favorites())
            titles.push_back(favorite->title());
        return titles;
    }

    // The titles the tiles show, in the grid's order.
    std::vector<std::string> tileTitles() const
    {
        std::vector<std::string> titles;
        // Only visible cells are read. A cell of another type is recorded as "?" and a label with
        // no text as "", so either still shows up as a mismatch in the comparisons.
        for (auto& cell : home()->collection.lock()->visibleCells()) {
            auto tile = std::dynamic_pointer_cast<Quillscope::FavoriteCollectionViewCell>(cell);
            titles.push_back(tile ? tile->lTitle.lock()->text().value_or("") : "?");
        }
        return titles;
    }
};

// A second copy of the app: its own connection to the same store file.
class SecondCopy {
public:
    // Opens its own Database from the app's store configuration, so its writes go through a
    // different connection than DatabaseService::shared(), as another process's would.
    SecondCopy()
    {
        auto opened = ObjectStore::Database::open(DatabaseService::storeConfiguration());
        EXPECT_TRUE(opened.ok());
        m_database = opened.value();
    }
    void add(const std::string& title)
    {
        auto favorite = Quillscope::FavoriteObject::create();
        favorite->title = title;
        favorite->urlString = "https://" + title + ".example.com/";
        // A failing ASSERT inside this void helper returns only from the helper; the calling test
        // carries on.
        ASSERT_TRUE(m_database->write([&] { m_database->add(favorite); }));
    }
    void remove(const std::string& title)
    {
        // Looks the favourite up by title and takes the first match; the tests keep titles
        // distinct.
        auto favorite = m_database->objects<Quillscope::FavoriteObject>().where("title", title).first();
        ASSERT_TRUE(favorite) << title;
        ASSERT_TRUE(m_database->write([&] { m_database->deleteObject(favorite); }));
    }

private:
    std::shared_ptr<ObjectStore::Database> m_database;
};

using Titles = std::vector<std::string>;

TEST_F(HomeScreenTest, SearchHandsTheTypedTextToANewBrowserScreen)
{
    // Each case gives the typed text and the address the browser should receive. An empty field
    // pushes nothing. "YouTube" in any letter case becomes "youtube.com". Text with a trailing
    // space, several words, or only spaces is handed over as typed.
    struct Case {
        const char* typed;
        std::optional<std::string> handedOver; // none: nothing is pushed
    };
    const Case cases[] = {
        { "", std::nullopt },
        { "YouTube", "youtube.com" },
        { "yOUTUBE", "youtube.com" },
        { "youtube ", "youtube " },
        { "youtube music", "youtube music" },
        { "   ", "   " },
        { "Cats Are Great", "Cats Are Great" },
    };
    showTabs();
    for (auto& c : cases) {
        auto field = home()->tfSearch.lock();
        // Clears the field first; otherwise each case's typing would be appended to the previous
        // case's text.
        field->setText(std::string());
        EXPECT_EQ(send(R"({"cmd":"tap","id":"homeSearchField"})"), "");
        // For the empty case nothing is typed, so return is pressed on an empty field.
        if (*c.typed) {
            EXPECT_EQ(send(std::string(R"({"cmd":"type","text":")") + c.typed + "\"}"), "");
        }
        EXPECT_EQ(send(R"({"cmd":"key","key":"return"})"), "");
        advance(1);
        EXPECT_EQ(UIKit::UIResponder::currentFirstResponder(), nullptr) << c.typed; // the keyboard goes away
        EXPECT_EQ(field->text(), c.typed); // the field keeps what the user typed
        auto browser = std::dynamic_pointer_cast<BrowserViewController>(selectedStack()->topViewController());
        if (!c.handedOver) {
            EXPECT_FALSE(browser) << c.typed;
            continue;
        }
        ASSERT_TRUE(browser) << c.typed;
        // The browser turns the spaces of search words into "+" as it resolves them.
        std::string resolved = *c.handedOver;
        // For example "youtube music" is expected as "youtube+music" and "   " as "+++".
        std::replace(resolved.begin(), resolved.end(), ' ', '+');
        EXPECT_EQ(browser->urlString, resolved);
        EXPECT_TRUE(browser->hidesBottomBarWhenPushed());
        // Pops back to home so that the next case finds the search field on the top screen.
        selectedStack()->popToRootViewController(UIKit::Animated::No);
        advance(1);
    }
}

TEST_F(HomeScreenTest, FourItemsFillARowAndANarrowGridHasNoNegativeItems)
{
    showTabs();
    auto grid = home()->collection.lock();
    auto& layout = *grid->collectionViewLayout();
    grid->setFrame(UIKit::CGRect::make(0, 0, 375, 400));
    // At 375 points wide: 375 minus insets 20 + 20 leaves 335, minus three gaps of 35 leaves 230,
    // divided by four gives 57.5. The height is 1.65 times the width: 94.875.
    EXPECT_EQ(home()->sizeForItemAt(*grid, layout, { 0, 0 }), (UIKit::CGSize { 57.5, 94.875 }));
    EXPECT_EQ(home()->insetForSectionAt(*grid, layout, 0), (UIKit::UIEdgeInsets { 20, 20, 20, 20 }));
    EXPECT_EQ(home()->minimumInteritemSpacingForSectionAt(*grid, layout, 0), 35);
    EXPECT_EQ(home()->minimumLineSpacingForSectionAt(*grid, layout, 0), 24);
    grid->setFrame(UIKit::CGRect::make(0, 0, 100, 400));
    // At 100 points the same sum is 100 − 40 − 105 = −45, so the width would be negative; the size
    // comes back as zero instead.
    EXPECT_EQ(home()->sizeForItemAt(*grid, layout, { 0, 0 }), (UIKit::CGSize { 0, 0 }));
}

TEST_F(HomeScreenTest, ADeleteTheStoreRefusesKeepsTheTile)
{
    storeFavorite("Birds", "https://birds.example.com/");
    showTabs();
    // Another writer holds the store: the delete cannot begin.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DatabaseService::storeConfiguration().fileURL.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's reserved lock on the file, so the app's write transaction for
    // the delete cannot start while this connection holds it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_EQ(send(R"({"cmd":"longPress","text":"Birds"})"), "");
    advance(1);
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Delete"})"), "");
    advance(1);
    // Releases the lock and closes the connection, so that the checks below and teardown can use
    // the file.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(DatabaseService::shared().favorites().count(), 1u);
    EXPECT_EQ(home()->collection.lock()->numberOfItemsInSection(0), 1);
    // The tile can still be found and tapped by its title: the refused delete left it in the grid.
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Birds"})"), "");
}

TEST_F(HomeScreenTest, ATileStillShowingAFavouriteDeletedElsewhereDeletesNothingElse)
{
    storeFavorite("Alpha", "https://alpha.example.com/");
    storeFavorite("Bravo", "https://bravo.example.com/");
    storeFavorite("Charlie", "https://charlie.example.com/");
    showTabs();
    ASSERT_EQ(tileTitles(), (Titles { "Charlie", "Bravo", "Alpha" }));

    SecondCopy other;
    // After these two writes the store holds Delta, Charlie, Alpha, but the grid is not reloaded,
    // so the middle tile still shows Bravo.
    other.remove("Bravo");
    other.add("Delta");
    // The tile still shows "Bravo", at the row where the store now has "Charlie".
    ASSERT_EQ(tileTitles(), (Titles { "Charlie", "Bravo", "Alpha" }));
    EXPECT_EQ(send(R"({"cmd":"longPress","text":"Bravo"})"), "");
    advance(1);
    // The long press resolves the tile's own favourite, which is gone, so no sheet is shown and
    // nothing else is deleted.
    EXPECT_FALSE(tabs->presentedViewController()) << "a delete sheet for a favourite that is gone";
    EXPECT_EQ(storedTitles(), (Titles { "Delta", "Charlie", "Alpha" }));
    // The grid has caught up with the store.
    EXPECT_EQ(tileTitles(), (Titles { "Delta", "Charlie", "Alpha" }));
}

TEST_F(HomeScreenTest, DeleteRemovesTheFavouriteTheSheetWasForWhateverAnotherCopyDidMeanwhile)
{
    struct Case {
        const char* what;
        std::function<void(SecondCopy&)> meanwhile;
        Titles stored; // after Delete
    };
    // Each case gives what the second copy does between the sheet appearing and Delete being
    // tapped, and the store expected afterwards. Bravo is always gone at the end. When the other
    // copy already deleted Bravo, the result is the same as when it did nothing.
    const Case cases[] = {
        { "nothing", [](SecondCopy&) { }, { "Charlie", "Alpha" } },
        { "added one", [](SecondCopy& other) { other.add("Delta"); }, { "Delta", "Charlie", "Alpha" } },
        { "deleted a newer one", [](SecondCopy& other) { other.remove("Charlie"); }, { "Alpha" } },
        { "deleted an older one", [](SecondCopy& other) { other.remove("Alpha"); }, { "Charlie" } },
        { "deleted this one", [](SecondCopy& other) { other.remove("Bravo"); }, { "Charlie", "Alpha" } },
        { "deleted one and added two", [](SecondCopy& other) { other.remove("Alpha"); other.add("Delta"); other.add("Echo"); },
            { "Echo", "Delta", "Charlie" } },
    };
    showTabs();
    for (auto& c : cases) {
        // Empties the store and refills it, so that every case starts from Charlie, Bravo, Alpha.
        std::vector<std::shared_ptr<Quillscope::FavoriteObject>> left;
        for (auto favorite : DatabaseService::shared().favorites())
            left.push_back(favorite);
        for (auto& favorite : left)
            ASSERT_TRUE(DatabaseService::shared().delete_(favorite));
        storeFavorite("Alpha", "https://alpha.example.com/");
        storeFavorite("Bravo", "https://bravo.example.com/");
        storeFavorite("Charlie", "https://charlie.example.com/");
        // Reloads the grid so its tiles match the refilled store before the long press.
        home()->collection.lock()->reloadData();
        advance(1);
        ASSERT_EQ(tileTitles(), (Titles { "Charlie", "Bravo", "Alpha" })) << c.what;

        EXPECT_EQ(send(R"({"cmd":"longPress","text":"Bravo"})"), "") << c.what;
        advance(1);
        // The sheet must already be up before the second copy opens and writes, so that its change
        // lands between the sheet and Delete.
        ASSERT_TRUE(tabs->presentedViewController()) << c.what;
        SecondCopy other;
        c.meanwhile(other);
        EXPECT_EQ(send(R"({"cmd":"tap","text":"Delete"})"), "") << c.what;
        advance(1);
        EXPECT_EQ(storedTitles(), c.stored) << c.what;
        EXPECT_EQ(tileTitles(), c.stored) << c.what;
    }
}

TEST_F(HomeScreenTest, ATapOpensTheFavouriteTheTileShows)
{
    storeFavorite("Alpha", "https://alpha.example.com/");
    storeFavorite("Bravo", "https://bravo.example.com/");
    storeFavorite("Charlie", "https://charlie.example.com/");
    showTabs();
    SecondCopy other;
    // After these writes the store holds Echo, Delta, Bravo, Alpha. The grid still shows Bravo as
    // the second tile, while the store's second favourite is Delta.
    other.remove("Charlie");
    other.add("Delta");
    other.add("Echo");

    // "Bravo" is still the second tile; the store's second favourite is now "Delta".
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Bravo"})"), "");
    advance(1);
    auto browser = std::dynamic_pointer_cast<BrowserViewController>(selectedStack()->topViewController());
    ASSERT_TRUE(browser);
    // The browser receives the tile's favourite, not whatever now sits at that row in the store.
    EXPECT_EQ(browser->favModel->title(), "Bravo");
    selectedStack()->popToRootViewController(UIKit::Animated::No);
    advance(1);
    // Coming back to home, the grid shows the store's current contents.
    EXPECT_EQ(tileTitles(), (Titles { "Echo", "Delta", "Bravo", "Alpha" }));

    // A tile whose favourite went meanwhile opens nothing, and the grid catches up.
    other.remove("Delta");
    // Delta's tile is still drawn, but its favourite has been removed, so the tap pushes nothing
    // and the grid reloads without it.
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Delta"})"), "");
    advance(1);
    EXPECT_EQ(selectedStack()->topViewController(), home());
    EXPECT_EQ(tileTitles(), (Titles { "Echo", "Bravo", "Alpha" }));
}

} // namespace
