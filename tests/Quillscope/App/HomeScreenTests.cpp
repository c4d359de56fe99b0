// The home screen on its own: what the Search key hands over, the grid's
// metrics, and a delete that the store refuses.
#include "MainFrameTestSupport.h"

#include "Browser/MainViewController.h"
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

class HomeScreenTest : public MainFrameTest {
protected:
    std::shared_ptr<MainViewController> home() const
    {
        return std::static_pointer_cast<MainViewController>(selectedStack()->viewControllers().front());
    }
};

TEST_F(HomeScreenTest, SearchHandsTheTypedTextToANewBrowserScreen)
{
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
        field->setText(std::string());
        EXPECT_EQ(send(R"({"cmd":"tap","id":"homeSearchField"})"), "");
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
        std::replace(resolved.begin(), resolved.end(), ' ', '+');
        EXPECT_EQ(browser->urlString, resolved);
        EXPECT_TRUE(browser->hidesBottomBarWhenPushed());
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
    EXPECT_EQ(home()->sizeForItemAt(*grid, layout, { 0, 0 }), (UIKit::CGSize { 57.5, 94.875 }));
    EXPECT_EQ(home()->insetForSectionAt(*grid, layout, 0), (UIKit::UIEdgeInsets { 20, 20, 20, 20 }));
    EXPECT_EQ(home()->minimumInteritemSpacingForSectionAt(*grid, layout, 0), 35);
    EXPECT_EQ(home()->minimumLineSpacingForSectionAt(*grid, layout, 0), 24);
    grid->setFrame(UIKit::CGRect::make(0, 0, 100, 400));
    EXPECT_EQ(home()->sizeForItemAt(*grid, layout, { 0, 0 }), (UIKit::CGSize { 0, 0 }));
}

TEST_F(HomeScreenTest, ADeleteTheStoreRefusesKeepsTheTile)
{
    storeFavorite("Birds", "https://birds.example.com/");
    showTabs();
    // Another writer holds the store: the delete cannot begin.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DatabaseService::storeConfiguration().fileURL.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_EQ(send(R"({"cmd":"longPress","text":"Birds"})"), "");
    advance(1);
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Delete"})"), "");
    advance(1);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(DatabaseService::shared().favorites().count(), 1u);
    EXPECT_EQ(home()->collection.lock()->numberOfItemsInSection(0), 1);
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Birds"})"), "");
}

} // namespace
