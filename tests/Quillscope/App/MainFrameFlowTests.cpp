// Flows a user takes across the main frame's screens, driven through the
// automation channel's input commands (the same path the end-to-end tests and
// a real touch take): a link typed on the home screen opens the browser, a
// bookmark there shows in the grid, a long press deletes it; a favourite
// un-bookmarked from its own page; the settings rows.
#include "MainFrameTestSupport.h"

#include "Browser/MainViewController.h"
#include "MessageUI/MFMailComposeViewController.h"
#include "Settings/SettingsViewController.h"
#include "UIKit/OpenURLPort.h"
#include "UIKit/UIActivityViewController.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIPopoverPresentationController.h"

using QuillTesting::MainFrameTest;
using Quillscope::BrowserViewController;
using Quillscope::DatabaseService;

namespace {

// Adds two lookups over whatever tab is selected, so each flow can check the state the automation
// commands left behind instead of holding on to screens.
class MainFrameFlowTest : public MainFrameTest {
protected:
    std::shared_ptr<BrowserViewController> shownBrowser() const
    {
        // The dynamic cast gives null while the top of the selected stack is not a browser screen,
        // so callers assert on it before using it.
        return std::dynamic_pointer_cast<BrowserViewController>(selectedStack()->topViewController());
    }
    std::shared_ptr<UIKit::UICollectionView> grid() const
    {
        // Reads the stack's root (front), not its top, so it still finds the home screen while a
        // browser is pushed; the static cast only holds while the first tab is selected, and lock
        // gives null once the grid view is gone.
        auto home = std::static_pointer_cast<Quillscope::MainViewController>(selectedStack()->viewControllers().front());
        return home->collection.lock();
    }
};

TEST_F(MainFrameFlowTest, ALinkTypedOnTheHomeScreenBecomesAFavouriteInTheGridAndALongPressDeletesIt)
{
    // The title is scripted before the page loads, so the bookmark alert proposes "Cats" and the
    // grid later finds the cell by that text.
    engine->setTitle("https://cats.example.com/", "Cats");
    showTabs();
    EXPECT_TRUE(grid()->isHidden()); // no favourites yet

    // send answers an empty string when the channel reports ok: the tap focuses the home field,
    // the typed text goes into it and return submits it.
    EXPECT_EQ(send(R"({"cmd":"tap","id":"homeSearchField"})"), "");
    EXPECT_EQ(send(R"({"cmd":"type","text":"https://cats.example.com/"})"), "");
    EXPECT_EQ(send(R"({"cmd":"key","key":"return"})"), "");
    // One second on the virtual clock lets the push onto the stack finish before the top
    // controller is read.
    advance(1);
    auto browser = shownBrowser();
    ASSERT_TRUE(browser);
    // The tab bar is hidden while the browser is on top and comes back once it is popped.
    EXPECT_TRUE(tabs->isTabBarHidden());
    EXPECT_EQ(page().currentURL(), "https://cats.example.com/");

    // The bookmark tap presents the name alert, whose Save action is then tapped by its title.
    EXPECT_EQ(send(R"({"cmd":"tap","id":"browserBookmark"})"), "");
    advance(1);
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Save"})"), "");
    advance(1);
    // The "back" text tap pops the browser off the stack and returns to the home grid.
    EXPECT_EQ(send(R"({"cmd":"tap","text":"back"})"), "");
    advance(1);
    EXPECT_FALSE(tabs->isTabBarHidden());
    EXPECT_FALSE(grid()->isHidden());
    // The field keeps what was typed; the grid shows the favourite by its title.
    EXPECT_EQ(std::static_pointer_cast<Quillscope::MainViewController>(selectedStack()->topViewController())->tfSearch.lock()->text(),
        "https://cats.example.com/");
    // A long press on the cell titled "Cats" opens a choice, and Cancel must leave the single
    // stored favourite in place.
    EXPECT_EQ(send(R"({"cmd":"longPress","text":"Cats"})"), "");
    advance(1);
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Cancel"})"), "");
    advance(1);
    EXPECT_EQ(DatabaseService::shared().favorites().count(), 1u);

    // The same long press, this time answered with Delete, empties the store.
    EXPECT_EQ(send(R"({"cmd":"longPress","text":"Cats"})"), "");
    advance(1);
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Delete"})"), "");
    advance(1);
    EXPECT_EQ(DatabaseService::shared().favorites().count(), 0u);
    // Layout is run before the grid's hidden flag is read, so the check sees the grid after the
    // list emptied.
    window->layoutIfNeeded();
    EXPECT_TRUE(grid()->isHidden());
    // A tap on text that is no longer shown fails, and send returns the channel's error text
    // rather than an empty string.
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Cats"})"), "nothing on screen with text \"Cats\"");
}

TEST_F(MainFrameFlowTest, AFavouriteUnbookmarkedOnItsOwnPageCountsAsAbsentAndThePageStays)
{
    // The favourite is stored before the tabs are built, so the home grid shows a "Dogs" cell to
    // tap.
    storeFavorite("Dogs", "https://dogs.example.com/");
    showTabs();
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Dogs"})"), "");
    advance(1);
    auto browser = shownBrowser();
    ASSERT_TRUE(browser);
    // A page opened from a stored favourite starts with the bookmark "on" image.
    EXPECT_EQ(browser->bBookmark.lock()->image(UIKit::UIControl::State::normal), UIKit::UIImage::named("i_favorites_on"));

    // No time is advanced before the checks: tapping a stored page removes it at once, without an
    // alert.
    EXPECT_EQ(send(R"({"cmd":"tap","id":"browserBookmark"})"), "");
    EXPECT_EQ(DatabaseService::shared().favorites().count(), 0u);
    EXPECT_EQ(browser->bBookmark.lock()->image(UIKit::UIControl::State::normal), UIKit::UIImage::named("i_favorites_off"));
    EXPECT_EQ(page().currentURL(), "https://dogs.example.com/");
    EXPECT_EQ(browser->resolveURLString(), "https://dogs.example.com/");

    // Later address changes read the address, not the deleted record.
    page().navigate("https://dogs.example.com/puppies", "Puppies");
    // After moving to another address, the image stays off because it is worked out from the
    // address, not from the deleted record.
    advance(1);
    EXPECT_EQ(browser->bBookmark.lock()->image(UIKit::UIControl::State::normal), UIKit::UIImage::named("i_favorites_off"));
    EXPECT_EQ(send(R"({"cmd":"tap","text":"back"})"), "");
    advance(1);
    window->layoutIfNeeded();
    // With the only favourite gone, the grid is hidden again when the flow returns home.
    EXPECT_TRUE(grid()->isHidden());
}

TEST_F(MainFrameFlowTest, SettingsRowsSendFeedbackShareTheAppAndOpenTheReviewPage)
{
    // Both recording ports are installed before the tabs exist, so the settings screen sends mail
    // and opens URLs through them.
    auto mail = MessageUI::RecordingMailComposer::create();
    MessageUI::MailComposerPort::install(mail);
    auto opener = UIKit::RecordingURLOpener::create();
    UIKit::OpenURLPort::install(opener);
    showTabs();
    // A tap on a tab's title switches tabs without a clock turn, so the top controller can be read
    // straight away.
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Settings"})"), "");
    auto settings = std::static_pointer_cast<Quillscope::SettingsViewController>(selectedStack()->topViewController());
    EXPECT_EQ(settings->lSendFeedback.lock()->text(), "Send feedback");
    EXPECT_EQ(settings->lShareApp.lock()->text(), "Share App");
    EXPECT_EQ(settings->lRateUs.lock()->text(), "Rate Us");

    // No mail account: the alert, and no composer.
    mail->setCanSendMail(false);
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Send feedback"})"), "");
    advance(1);
    // Alerts are presented from the tab bar controller, the window's root.
    auto alert = std::dynamic_pointer_cast<UIKit::UIAlertController>(tabs->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Can't send mail");
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Ok"})"), "");
    advance(1);
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
    // No recorded message shows that no composer was made while mail could not be sent.
    EXPECT_TRUE(mail->messages().empty());

    // With one: exactly the contact address and the subject; cancelling closes it.
    mail->setCanSendMail(true);
    EXPECT_EQ(send(R"({"cmd":"tap","text":"Send feedback"})"), "");
    advance(1);
    ASSERT_EQ(mail->messages().size(), 1u);
    EXPECT_EQ(mail->messages()[0].toRecipients, (std::vector<std::string> { Quillscope::SettingsViewController::contactAddress }));
    EXPECT_EQ(mail->messages()[0].subject, "Quillscope");
    EXPECT_EQ(mail->messages()[0].body, "");
    EXPECT_TRUE(std::dynamic_pointer_cast<MessageUI::MFMailComposeViewController>(tabs->presentedViewController()));
    // Finishing the composer as cancelled, followed by one turn, leaves nothing presented.
    EXPECT_TRUE(mail->finish(MessageUI::MFMailComposeResult::cancelled));
    advance(1);
    EXPECT_EQ(tabs->presentedViewController(), nullptr);

    EXPECT_EQ(send(R"({"cmd":"tap","text":"Share App"})"), "");
    advance(1);
    auto share = std::dynamic_pointer_cast<UIKit::UIActivityViewController>(tabs->presentedViewController());
    ASSERT_TRUE(share);
    EXPECT_EQ(share->activityItems(), (std::vector<Foundation::Value> { Foundation::Value("https://apps.apple.com/app/id6447216815") }));
    // The share sheet's popover is anchored to the settings view.
    EXPECT_EQ(share->popoverPresentationController()->sourceView(), settings->view());
    // Dismissing without animation clears the presented sheet, so the next tap is not blocked.
    share->dismiss(UIKit::Animated::No);

    EXPECT_EQ(send(R"({"cmd":"tap","text":"Rate Us"})"), "");
    advance(1);
    // Rate Us opens exactly one URL: the share link with a write-review query added.
    ASSERT_EQ(opener->openedURLs().size(), 1u);
    EXPECT_EQ(opener->openedURLs()[0].absoluteString(), "https://apps.apple.com/app/id6447216815?action=write-review");
}

} // namespace
