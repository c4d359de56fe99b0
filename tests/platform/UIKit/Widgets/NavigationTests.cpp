/*
 * Tests navigation, alerts and share sheets through what they visibly do. Each LoggingController
 * appends "name.callback" entries to the fixture's shared log, so a test can compare the log with
 * the exact order of appearance callbacks after pushes, pops and clock advances. Animated
 * transitions finish only when advance moves the test clock, so checks made before and after
 * advance see the two halves of a transition. Navigation-bar tests use the bar's accessors and
 * also UserInput taps at window coordinates. Alert tests check that a choice dismisses first and
 * runs its handler only once the dismissal completes, and death tests match the messages for
 * misbuilt alerts.
 */
#include "UIKit/UIActivityViewController.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UINib.h"
#include "UIKit/UITextField.h"
#include "UIKit/UserInput.h"
#include "WidgetsTestSupport.h"

using namespace UIKit;
using WidgetsTesting::LoggingController;

namespace {

class NavigationTest : public QuillTesting::QuillTest {
protected:
    // Shared by every LoggingController a test makes; tests clear it between phases so each
    // expectation covers only the calls made in that phase.
    std::vector<std::string> log;
};

TEST_F(NavigationTest, PushAndPopSendAppearanceCallbacksInThePlatformOrder)
{
    auto root = LoggingController::make("root", log);
    auto navigation = UINavigationController::create(root);
    // Showing the navigation controller in a window loads and shows the root, which is why the
    // root's three callbacks are already logged.
    auto window = WidgetsTesting::showInWindow(navigation);
    EXPECT_EQ(log, (std::vector<std::string> { "root.viewDidLoad", "root.viewWillAppear", "root.viewDidAppear" }));
    EXPECT_EQ(root->navigationController(), navigation);

    log.clear();
    auto detail = LoggingController::make("detail", log);
    // An animated push runs the will-callbacks at once and leaves the did-callbacks until the
    // transition ends, as the two log checks on either side of advance show.
    navigation->pushViewController(detail, Animated::Yes);
    EXPECT_EQ(navigation->topViewController(), detail);
    EXPECT_EQ(detail->navigationController(), navigation);
    EXPECT_EQ(log, (std::vector<std::string> { "detail.viewDidLoad", "root.viewWillDisappear", "detail.viewWillAppear" }));
    // Advancing by exactly transitionDuration completes the push, and the log gains root's
    // did-disappear before detail's did-appear.
    advance(UINavigationController::transitionDuration.count());
    EXPECT_EQ(log, (std::vector<std::string> { "detail.viewDidLoad", "root.viewWillDisappear", "detail.viewWillAppear",
                       "root.viewDidDisappear", "detail.viewDidAppear" }));
    EXPECT_EQ(detail->view()->superview(), navigation->view());
    // Once the transition is over, only the top controller's view stays inside the navigation view
    // and the covered root's view is detached.
    EXPECT_EQ(root->view()->superview(), nullptr);

    log.clear();
    // A non-animated pop finishes at once, so all four callbacks arrive without advance: the
    // outgoing will-disappear first and the incoming did-appear last.
    EXPECT_EQ(navigation->popViewController(Animated::No), detail);
    EXPECT_EQ(log, (std::vector<std::string> { "detail.viewWillDisappear", "root.viewWillAppear", "detail.viewDidDisappear",
                       "root.viewDidAppear" }));
    EXPECT_EQ(detail->navigationController(), nullptr);
    EXPECT_EQ(detail->parent(), nullptr);
    EXPECT_EQ(navigation->popViewController(Animated::No), nullptr); // the root stays
}

TEST_F(NavigationTest, APushDuringAnAnimationFinishesTheFirstOne)
{
    auto root = LoggingController::make("root", log);
    auto navigation = UINavigationController::create(root);
    auto window = WidgetsTesting::showInWindow(navigation);
    log.clear();
    auto a = LoggingController::make("a", log);
    auto b = LoggingController::make("b", log);
    navigation->pushViewController(a, Animated::Yes);
    // The second push is made while the first is still animating; the log shows the first push
    // completing before b loads, and advance(1) is then enough to finish b.
    navigation->pushViewController(b, Animated::Yes);
    advance(1);
    EXPECT_EQ(log, (std::vector<std::string> { "a.viewDidLoad", "root.viewWillDisappear", "a.viewWillAppear",
                       "root.viewDidDisappear", "a.viewDidAppear", "b.viewDidLoad", "a.viewWillDisappear",
                       "b.viewWillAppear", "a.viewDidDisappear", "b.viewDidAppear" }));
    // The stack holds root, a and b, so the interrupted push was not lost.
    EXPECT_EQ(navigation->viewControllers().size(), 3u);

    log.clear();
    // The removed controllers come back bottom to top, but only the visible top b gets callbacks;
    // a was already covered and logs nothing.
    auto popped = navigation->popToRootViewController(Animated::No);
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<UIViewController>> { a, b }));
    EXPECT_EQ(log, (std::vector<std::string> { "b.viewWillDisappear", "root.viewWillAppear", "b.viewDidDisappear",
                       "root.viewDidAppear" }));
}

TEST_F(NavigationTest, OffScreenStacksChangeSilentlyAndHidingTheBottomBarFollowsPushedControllers)
{
    auto root = LoggingController::make("root", log);
    root->setHidesBottomBarWhenPushed(true); // the root is never pushed
    auto navigation = UINavigationController::create(root);
    // With only the root in the stack the flag stays false.
    EXPECT_FALSE(navigation->hidesBottomBar());
    auto browser = LoggingController::make("browser", log);
    browser->setHidesBottomBarWhenPushed(true);
    // This navigation controller is never shown, so the animated push logs nothing, not even
    // viewDidLoad, yet the stack and the bar flag change at once.
    navigation->pushViewController(browser, Animated::Yes);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(navigation->hidesBottomBar());
    navigation->popViewController(Animated::Yes);
    // Popping back to the root clears the flag again.
    EXPECT_FALSE(navigation->hidesBottomBar());
}

// A LoggingController logged as "back" that adds, when its view loads, a right bar button whose
// action pops the enclosing navigation controller.
class BackScreen : public LoggingController {
public:
    static std::shared_ptr<BackScreen> make(std::vector<std::string>& log)
    {
        // The constructor is protected, so instances are made only here, as shared pointers that
        // sharedAs can rely on.
        return std::shared_ptr<BackScreen>(new BackScreen(log));
    }
    void viewDidLoad() override
    {
        LoggingController::viewDidLoad();
        // The item has no image and the plain style, and it targets the screen itself; its
        // Selector names the action registered for BackScreen below.
        navigationItem()->setRightBarButtonItem(
            UIBarButtonItem::create(std::shared_ptr<UIImage>(), UIBarButtonItem::Style::plain, sharedAs<BackScreen>(), Selector("backPressed")));
    }
    void backPressed()
    {
        // Does nothing when the screen is not in a navigation stack.
        if (auto navigation = navigationController())
            navigation->popViewController(Animated::Yes);
    }

protected:
    explicit BackScreen(std::vector<std::string>& log) : LoggingController("back", log) { }
};

// Registers BackScreen as a UIViewController subclass under its name and exposes backPressed as an
// action, so the Selector used in viewDidLoad names a registered action.
const ClassRegistration<BackScreen, UIViewController> backRegistration("BackScreen",
    [](auto& c) { c.action("backPressed", &BackScreen::backPressed); });

TEST_F(NavigationTest, TheBarShowsTheTopItemAndItsButtonsPop)
{
    auto root = LoggingController::make("root", log);
    root->setTitle("PiP Tools");
    auto navigation = UINavigationController::create(root);
    auto window = WidgetsTesting::showInWindow(navigation);
    auto& bar = navigation->navigationBar();
    EXPECT_EQ(bar->displayedTitle(), "PiP Tools");
    // The root has nothing below it, so the bar shows no back button.
    EXPECT_FALSE(bar->showsBackButton());

    auto screen = BackScreen::make(log);
    screen->navigationItem()->setTitle("PiP Timer");
    navigation->pushViewController(screen, Animated::No);
    EXPECT_EQ(bar->displayedTitle(), "PiP Timer");
    // The back button takes its title from the controller below, here the root's title.
    EXPECT_EQ(bar->backButtonTitle(), "PiP Tools");
    // tapBackButton returns true because a back button is showing; advance(1) then lets the pop
    // finish.
    EXPECT_TRUE(bar->tapBackButton());
    advance(1);
    EXPECT_EQ(navigation->topViewController(), root);

    // The same screen is pushed again, and tapping its right item pops through backPressed,
    // leaving only the root.
    navigation->pushViewController(screen, Animated::No);
    screen->navigationItem()->rightBarButtonItem()->tap();
    advance(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(NavigationTest, TheBarsButtonsAreControlsThatATapAtTheirPlaceReaches)
{
    auto root = LoggingController::make("root", log);
    auto navigation = UINavigationController::create(root);
    auto window = WidgetsTesting::showInWindow(navigation);
    auto& bar = navigation->navigationBar();
    auto screen = BackScreen::make(log);
    screen->setTitle("A page with a long title that does not fit between the buttons");
    navigation->pushViewController(screen, Animated::No);
    // Layout has to run before the frames and the hit-testing below reflect the pushed screen's
    // bar items.
    window->layoutIfNeeded();
    // Maps a view's bounds centre to window coordinates by converting to nullptr.
    auto centre = [](const std::shared_ptr<UIView>& view) { return view->convertPointTo({ view->bounds().midX(), view->bounds().midY() }, nullptr); };

    // The back button at the left, the close item at the right, the title cut to fit between them.
    auto back = bar->backButton();
    // buttonFor gives the view that the bar made for a given bar item.
    auto close = bar->buttonFor(screen->navigationItem()->rightBarButtonItem());
    ASSERT_TRUE(back && close);
    EXPECT_EQ(back->superview(), bar);
    // Both buttons sit 8 points in from the bar's edges, and the title rectangle has to fit in the
    // gap between them.
    EXPECT_EQ(back->frame().minX(), 8);
    EXPECT_EQ(close->frame().maxX(), bar->bounds().maxX() - 8);
    EXPECT_GE(bar->titleRect().minX(), back->frame().maxX());
    EXPECT_LE(bar->titleRect().maxX(), close->frame().minX());
    EXPECT_EQ(std::dynamic_pointer_cast<UIButton>(back)->currentTitle(), "Back");

    // Taps where the buttons are, as a click there is; the title takes none.
    EXPECT_FALSE(UserInput::tapAt(window, { bar->convertPointTo({ bar->titleRect().midX(), 22 }, nullptr) }));
    // A tap at the back button's centre reaches it the way a click would and starts the pop.
    EXPECT_TRUE(UserInput::tapAt(window, centre(back)));
    advance(1);
    EXPECT_EQ(navigation->topViewController(), root);
    window->layoutIfNeeded();
    // After the pop and a new layout, the bar has no back button and the old button view has left
    // the bar.
    EXPECT_EQ(bar->backButton(), nullptr);
    EXPECT_EQ(back->superview(), nullptr);

    navigation->pushViewController(screen, Animated::No);
    window->layoutIfNeeded();
    EXPECT_TRUE(UserInput::tapAt(window, centre(bar->buttonFor(screen->navigationItem()->rightBarButtonItem()))));
    advance(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    // A hidden bar takes no taps, by point or by name.
    navigation->pushViewController(screen, Animated::No);
    // Hiding the bar makes tapBarButton return false for its back button; showing it again, with
    // no new layout, lets the same call succeed.
    navigation->setNavigationBarHidden(true, Animated::No);
    window->layoutIfNeeded();
    EXPECT_FALSE(UserInput::tapBarButton("back"));
    navigation->setNavigationBarHidden(false, Animated::No);
    EXPECT_TRUE(UserInput::tapBarButton("back"));
}

TEST_F(NavigationTest, AScreensSafeAreaStartsBelowTheBarAndNibConstraintsFollowIt)
{
    // A screen from a nib: its page pinned below the bar, its toolbar at the bottom by its mask.
    auto screen = UIViewController::create();
    // The nib uses both layout systems: page is placed by constraints and toolbar by its
    // autoresizing mask. The page's top is tied to the root's safe area, its right edge is 10
    // points in, its bottom may not pass the toolbar's top, and a weak 900-point height stretches
    // it as far as that bound allows.
    UINib::createWithXML("Page", R"(<nib>
      <object class="UIView" id="root" frame="0 0 390 844">
        <object class="UIView" id="page" frame="0 0 390 778"/>
        <object class="UIView" id="toolbar" frame="0 778 390 66" autoresizingMask="flexibleWidth flexibleTopMargin"/>
      </object>
      <outlet source="owner" property="view" destination="root"/>
      <constraint first="page.top" second="root.safeArea.top"/>
      <constraint first="page.left" second="root.left"/>
      <constraint first="page.right" second="root.right" constant="-10"/>
      <constraint first="page.bottom" second="toolbar.top" relation="lessThanOrEqual"/>
      <constraint first="page.height" constant="900" priority="250"/>
    </nib>)")->instantiate(AnyObject(screen));
    // page is the root's first subview; being named in constraints has turned off its autoresizing
    // translation.
    auto page = screen->view()->subviews().at(0);
    EXPECT_FALSE(page->translatesAutoresizingMaskIntoConstraints());

    auto navigation = UINavigationController::create(screen);
    auto window = WidgetsTesting::showInWindow(navigation);
    window->layoutIfNeeded();
    auto& bar = navigation->navigationBar();
    CGFloat barBottom = bar->frame().maxY();
    EXPECT_EQ(screen->view()->frame(), window->bounds());
    EXPECT_EQ(screen->view()->safeAreaInsets().top, barBottom);
    // Worked: the page runs from barBottom down to the toolbar's top at 778, so its height is 778
    // - barBottom, and its width is 390 - 10 = 380; the weak 900-point height gives way to the
    // lessThanOrEqual bound.
    EXPECT_EQ(page->frame(), CGRect::make(0, barBottom, 380, 778 - barBottom));
    // The page already sits below the bar, so none of the screen's top inset reaches it.
    EXPECT_EQ(page->safeAreaInsets().top, 0);

    // Without the bar the safe area is the window's again, and the page follows.
    navigation->setNavigationBarHidden(true, Animated::No);
    window->layoutIfNeeded();
    EXPECT_EQ(screen->view()->safeAreaInsets().top, window->safeAreaInsets().top);
    EXPECT_EQ(page->frame().minY(), window->safeAreaInsets().top);
}

class AlertTest : public QuillTesting::QuillTest { };

TEST_F(AlertTest, ChoosingAnActionDismissesTheAlertThenRunsTheHandlerWithTheFieldsText)
{
    auto screen = UIViewController::create();
    auto window = WidgetsTesting::showInWindow(screen);
    auto alert = UIAlertController::create("Bookmark Name", std::nullopt, UIAlertController::Style::alert);
    // The configuration block runs on the new field, leaving its text selected so that later
    // typing replaces it.
    alert->addTextField([](const std::shared_ptr<UITextField>& field) {
        field->setText("Example Domain");
        field->selectAll();
        field->becomeFirstResponder();
    });
    std::optional<std::string> saved;
    // Only a weak reference is kept, so the test can see whether anything still owns the alert
    // after it is dismissed.
    std::weak_ptr<UIAlertController> weakAlert = alert;
    // The handler captures weakAlert, not the alert itself, so the alert's own action holds no
    // strong reference back to it.
    alert->addAction(UIAlertAction::create("Save", UIAlertAction::Style::defaultStyle, [&](auto&) {
        auto alert = weakAlert.lock(); // the handler can still reach the alert
        ASSERT_TRUE(alert);
        saved = alert->textFields().at(0)->text();
    }));
    alert->addAction(UIAlertAction::create("Cancel", UIAlertAction::Style::cancel));
    EXPECT_FALSE(alert->chooseAction("Save")); // not on screen yet

    screen->present(alert, Animated::Yes);
    advance(1);
    EXPECT_EQ(screen->presentedViewController(), alert);
    alert->textFields()[0]->typeText("My page"); // replaces the selected proposal
    // Dropping the local leaves the presentation as the alert's only owner that the test knows of.
    alert.reset();

    // A title that matches no action returns false.
    EXPECT_FALSE(weakAlert.lock()->chooseAction("Delete"));
    EXPECT_TRUE(weakAlert.lock()->chooseAction("Save"));
    EXPECT_FALSE(weakAlert.lock()->chooseAction("Cancel")); // one choice per showing
    // Save was accepted, but its handler waits for the dismissal, which advance(1) completes.
    EXPECT_FALSE(saved);
    advance(1);
    EXPECT_EQ(saved, "My page");
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // Once dismissed, nothing holds the alert any more.
    EXPECT_TRUE(weakAlert.expired());
}

TEST_F(AlertTest, ShareSheetRecordsItsItemsAndReportsHowItEnded)
{
    auto screen = UIViewController::create();
    auto window = WidgetsTesting::showInWindow(screen);
    // The items are a string value and an empty Foundation::Value, and the empty value is recorded
    // unchanged at index 1.
    auto sheet = UIActivityViewController::create({ Foundation::Value("https://example.com/"), Foundation::Value() });
    sheet->popoverPresentationController()->setSourceView(screen->view());
    std::shared_ptr<UIActivityViewController> handed;
    // The share handler is set through a static call and receives the presented sheet; it is reset
    // to empty at the end of the test.
    UIActivityViewController::setShareHandler([&](auto& presented) { handed = presented; });
    std::optional<bool> completed;
    sheet->setCompletionWithItemsHandler([&](auto, bool done, auto&, auto) { completed = done; });

    screen->present(sheet, Animated::Yes);
    advance(1);
    EXPECT_EQ(handed, sheet);
    ASSERT_EQ(UIActivityViewController::presentedShares().size(), 1u);
    EXPECT_EQ(UIActivityViewController::presentedShares()[0][1], Foundation::Value());
    EXPECT_EQ(sheet->popoverPresentationController()->sourceView(), screen->view());
    // Finishing with no activity and false makes the completion receive false, and the sheet is
    // gone after advance.
    sheet->finish(std::nullopt, false);
    advance(1);
    EXPECT_EQ(completed, false);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    UIActivityViewController::setShareHandler({});
}

using AlertDeathTest = AlertTest;

TEST_F(AlertDeathTest, MisbuiltAlertsStop)
{
    auto sheet = UIAlertController::create("", "Choose action", UIAlertController::Style::actionSheet);
    // An action sheet refuses text fields, and a second cancel-style action stops the process; the
    // first cancel action is accepted.
    EXPECT_DEATH(sheet->addTextField(), "Text fields can only be added to an alert controller of style UIAlertControllerStyleAlert");
    sheet->addAction(UIAlertAction::create("Cancel", UIAlertAction::Style::cancel));
    EXPECT_DEATH(sheet->addAction(UIAlertAction::create("Never mind", UIAlertAction::Style::cancel)),
        "UIAlertController can only have one action with a style of UIAlertActionStyleCancel");
}

} // namespace
