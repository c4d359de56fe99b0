// The bookmark, share, back, forward and reload buttons, and the bookmark
// image following the web view's address.
#include "BrowserScreenTestSupport.h"

#include "UIKit/UIActivityViewController.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIPopoverPresentationController.h"
#include "UIKit/UITextField.h"

using QuillTesting::BrowserScreenTest;
using Quillscope::BrowserViewController;
using Quillscope::DatabaseService;

namespace {

// Adds helpers for the bookmark button's image, the presented alert and a page opened with a
// scripted title.
class BookmarkTest : public BrowserScreenTest {
protected:
    std::shared_ptr<UIKit::UIImage> bookmarkImage(const BrowserViewController& screen)
    {
        // Only the image for the normal control state is read.
        return screen.bBookmark.lock()->image(UIKit::UIControl::State::normal);
    }
    std::shared_ptr<UIKit::UIAlertController> presentedAlert()
    {
        return std::dynamic_pointer_cast<UIKit::UIAlertController>(navigation->presentedViewController());
    }
    // The title is scripted before opening, so the alert proposes "Cats".
    std::shared_ptr<BrowserViewController> openTitledPage()
    {
        engine->setTitle("https://cats.example.com/", "Cats");
        auto screen = open("https://cats.example.com/");
        return screen;
    }
    // EXPECT_EQ on these shared_ptrs compares pointers, so the checks rely on UIImage::named
    // giving the same object for the same name.
    const std::shared_ptr<UIKit::UIImage> on = UIKit::UIImage::named("i_favorites_on");
    const std::shared_ptr<UIKit::UIImage> off = UIKit::UIImage::named("i_favorites_off");
};

TEST_F(BookmarkTest, SavingProposesThePageTitleAndStoresTheFavourite)
{
    auto screen = openTitledPage();
    EXPECT_EQ(bookmarkImage(*screen), off);
    // The alert is presented synchronously on the tap and is checked before any clock turn.
    screen->bBookmark.lock()->tap();
    auto alert = presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Bookmark Name");
    EXPECT_EQ(alert->message(), std::nullopt);
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields()[0]->text(), "Cats");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "Save");
    EXPECT_EQ(alert->actions()[1]->title(), "Cancel");
    EXPECT_EQ(alert->actions()[1]->style(), UIKit::UIAlertAction::Style::cancel);
    // One second lets the presentation finish before an action is chosen.
    advance(1);

    ASSERT_TRUE(alert->chooseAction("Save"));
    advance(1);
    auto favorites = DatabaseService::shared().favorites();
    ASSERT_EQ(favorites.count(), 1u);
    EXPECT_EQ(favorites[0]->title.get(), "Cats");
    EXPECT_EQ(favorites[0]->urlString.get(), "https://cats.example.com/");
    // The stored favourite has no image data.
    EXPECT_FALSE(favorites[0]->_imageData.get().has_value());
    EXPECT_EQ(bookmarkImage(*screen), on);
}

TEST_F(BookmarkTest, CancelStoresNothingAndAnEmptiedFieldStoresAnEmptyTitle)
{
    auto screen = openTitledPage();
    screen->bBookmark.lock()->tap();
    advance(1);
    ASSERT_TRUE(presentedAlert()->chooseAction("Cancel"));
    advance(1);
    EXPECT_EQ(DatabaseService::shared().favorites().count(), 0u);
    EXPECT_EQ(bookmarkImage(*screen), off);

    screen->bBookmark.lock()->tap();
    advance(1);
    auto alert = presentedAlert();
    // The emptied field is saved as an empty title; the page title is not used in its place.
    alert->textFields()[0]->setText("");
    ASSERT_TRUE(alert->chooseAction("Save"));
    advance(1);
    ASSERT_EQ(DatabaseService::shared().favorites().count(), 1u);
    EXPECT_EQ(DatabaseService::shared().favorites()[0]->title.get(), "");
}

TEST_F(BookmarkTest, SaveStoresTheAddressShownAtTheMomentOfSave)
{
    auto screen = openTitledPage();
    screen->bBookmark.lock()->tap();
    advance(1);
    // The page moves on while the alert is open: the title is the one the field held, but the
    // address is read when Save is chosen.
    page().navigate("https://dogs.example.com/", "Dogs");
    ASSERT_TRUE(presentedAlert()->chooseAction("Save"));
    advance(1);
    auto favorites = DatabaseService::shared().favorites();
    ASSERT_EQ(favorites.count(), 1u);
    EXPECT_EQ(favorites[0]->title.get(), "Cats");
    EXPECT_EQ(favorites[0]->urlString.get(), "https://dogs.example.com/");
}

TEST_F(BookmarkTest, TappingAStoredPageRemovesItAtOnce)
{
    storeFavorite("Cats", "https://cats.example.com/");
    auto screen = openTitledPage();
    EXPECT_EQ(bookmarkImage(*screen), on);
    screen->bBookmark.lock()->tap();
    // A page already stored is removed at once, with no alert.
    EXPECT_EQ(presentedAlert(), nullptr);
    EXPECT_EQ(DatabaseService::shared().favorites().count(), 0u);
    EXPECT_EQ(bookmarkImage(*screen), off);
}

TEST_F(BookmarkTest, WithoutAnAddressTheBookmarkButtonDoesNothing)
{
    // With manual completion the web view never reports an address, so both the button and
    // addFavorite do nothing, even with a urlString set.
    engine->setLoadCompletion(WebKit::ScriptedLoadCompletion::manual);
    auto screen = BrowserViewController::create();
    screen->urlString = "example.com";
    screen->loadViewIfNeeded(); // the web view has not reported an address yet
    screen->bookmarkPressed(nullptr);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    screen->addFavorite("Title");
    EXPECT_EQ(DatabaseService::shared().favorites().count(), 0u);
}

TEST_F(BookmarkTest, TheImageFollowsTheWebViewsAddress)
{
    auto favorite = storeFavorite("Home", "https://home.example.com/");
    // Opening from a favourite, the image turns off when the page leaves its address and back on
    // after going back and one turn.
    auto screen = open(std::nullopt, favorite);
    EXPECT_EQ(bookmarkImage(*screen), on);
    page().navigate("https://home.example.com/elsewhere");
    EXPECT_EQ(bookmarkImage(*screen), off);
    screen->previousPressed(nullptr);
    advance(0);
    EXPECT_EQ(bookmarkImage(*screen), on);
}

TEST_F(BookmarkTest, AFavouriteWhoseAddressTheWebViewRewritesTurnsOffWhenTheAddressArrives)
{
    // The stored address contains a space, which the web view loads percent-encoded.
    auto favorite = storeFavorite("Spaced", "https://example.com/a b");
    auto screen = BrowserViewController::create();
    screen->favModel = favorite;
    screen->loadViewIfNeeded();
    // Before the web view reports anything, the image follows the stored address.
    EXPECT_EQ(bookmarkImage(*screen), on);
    EXPECT_EQ(page().loadRequests()[0].url, "https://example.com/a%20b");
    advance(0);
    EXPECT_EQ(screen->webView.lock()->url()->absoluteString(), "https://example.com/a%20b");
    // The reported encoded address no longer matches the stored one, so the image turns off.
    EXPECT_EQ(bookmarkImage(*screen), off);
    // A key window is needed for the screen to present; the press then offers to save, because the
    // encoded address is not stored.
    window = UIKit::UIWindow::create(UIKit::UIScreen::main().bounds());
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    screen->bookmarkPressed(nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<UIKit::UIAlertController>(screen->presentedViewController()), nullptr);
}

TEST_F(BrowserScreenTest, ShareOffersTheAddressOrANullItem)
{
    auto screen = open("https://share.example.com/page");
    screen->sharePressed(nullptr);
    auto sheet = std::dynamic_pointer_cast<UIKit::UIActivityViewController>(navigation->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->activityItems(), std::vector<Foundation::Value> { Foundation::Value("https://share.example.com/page") });
    // The sheet offers the current address, and its popover is anchored to the browser view.
    EXPECT_EQ(sheet->popoverPresentationController()->sourceView(), screen->view());
}

TEST_F(BrowserScreenTest, ShareOnAPageThatNeverGotAnAddressStillOpensTheSheet)
{
    engine->setLoadCompletion(WebKit::ScriptedLoadCompletion::manual);
    auto screen = open("example.com");
    // A failed load under manual completion leaves the web view without an address, yet share
    // still opens with a single null item.
    page().failLoad(Foundation::Error::make("NSURLErrorDomain", -1003, "A server with the specified hostname could not be found."));
    ASSERT_FALSE(screen->webView.lock()->url().has_value());
    screen->sharePressed(nullptr);
    auto sheet = std::dynamic_pointer_cast<UIKit::UIActivityViewController>(navigation->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->activityItems(), std::vector<Foundation::Value> { Foundation::Value() });
}

TEST_F(BrowserScreenTest, BackForwardAndReloadDriveTheWebView)
{
    auto screen = open("https://one.example.com/");
    page().navigate("https://two.example.com/");
    auto webView = screen->webView.lock();

    // Forward on the last page and back on the first do nothing, and each move is checked after a
    // zero-length turn.
    screen->nextPressed(nullptr); // last page: nothing
    advance(0);
    EXPECT_EQ(webView->url()->absoluteString(), "https://two.example.com/");
    screen->previousPressed(nullptr);
    advance(0);
    EXPECT_EQ(webView->url()->absoluteString(), "https://one.example.com/");
    screen->previousPressed(nullptr); // first page: nothing
    advance(0);
    EXPECT_EQ(webView->url()->absoluteString(), "https://one.example.com/");
    screen->nextPressed(nullptr);
    advance(0);
    EXPECT_EQ(webView->url()->absoluteString(), "https://two.example.com/");

    // favoritePressed reloads the page and stores no favourite.
    screen->favoritePressed(nullptr);
    EXPECT_EQ(page().reloadCount(), 1);
    EXPECT_EQ(DatabaseService::shared().favorites().count(), 0u);
}

TEST_F(BrowserScreenTest, ACrashedPageLeavesTheScreenUsable)
{
    auto screen = open("https://one.example.com/");
    // After the content process ends, the bookmark press presents nothing, and favoritePressed,
    // after a turn, brings the address back.
    page().terminateContentProcess();
    // The address went away with the page: sharing offers a null item, the
    // bookmark button does nothing, and reload brings the page back.
    screen->bookmarkPressed(nullptr);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    screen->favoritePressed(nullptr);
    advance(0);
    EXPECT_EQ(screen->webView.lock()->url()->absoluteString(), "https://one.example.com/");
}

} // namespace
