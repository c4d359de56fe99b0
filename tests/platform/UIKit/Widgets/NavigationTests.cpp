#include "UIKit/UIActivityViewController.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITextField.h"
#include "WidgetsTestSupport.h"

using namespace UIKit;
using WidgetsTesting::LoggingController;

namespace {

class NavigationTest : public QuillTesting::QuillTest {
protected:
    std::vector<std::string> log;
};

TEST_F(NavigationTest, PushAndPopSendAppearanceCallbacksInThePlatformOrder)
{
    auto root = LoggingController::make("root", log);
    auto navigation = UINavigationController::create(root);
    auto window = WidgetsTesting::showInWindow(navigation);
    EXPECT_EQ(log, (std::vector<std::string> { "root.viewDidLoad", "root.viewWillAppear", "root.viewDidAppear" }));
    EXPECT_EQ(root->navigationController(), navigation);

    log.clear();
    auto detail = LoggingController::make("detail", log);
    navigation->pushViewController(detail, Animated::Yes);
    EXPECT_EQ(navigation->topViewController(), detail);
    EXPECT_EQ(detail->navigationController(), navigation);
    EXPECT_EQ(log, (std::vector<std::string> { "detail.viewDidLoad", "root.viewWillDisappear", "detail.viewWillAppear" }));
    advance(UINavigationController::transitionDuration.count());
    EXPECT_EQ(log, (std::vector<std::string> { "detail.viewDidLoad", "root.viewWillDisappear", "detail.viewWillAppear",
                       "root.viewDidDisappear", "detail.viewDidAppear" }));
    EXPECT_EQ(detail->view()->superview(), navigation->view());
    EXPECT_EQ(root->view()->superview(), nullptr);

    log.clear();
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
    navigation->pushViewController(b, Animated::Yes);
    advance(1);
    EXPECT_EQ(log, (std::vector<std::string> { "a.viewDidLoad", "root.viewWillDisappear", "a.viewWillAppear",
                       "root.viewDidDisappear", "a.viewDidAppear", "b.viewDidLoad", "a.viewWillDisappear",
                       "b.viewWillAppear", "a.viewDidDisappear", "b.viewDidAppear" }));
    EXPECT_EQ(navigation->viewControllers().size(), 3u);

    log.clear();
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
    EXPECT_FALSE(navigation->hidesBottomBar());
    auto browser = LoggingController::make("browser", log);
    browser->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(browser, Animated::Yes);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(navigation->hidesBottomBar());
    navigation->popViewController(Animated::Yes);
    EXPECT_FALSE(navigation->hidesBottomBar());
}

class BackScreen : public LoggingController {
public:
    static std::shared_ptr<BackScreen> make(std::vector<std::string>& log)
    {
        return std::shared_ptr<BackScreen>(new BackScreen(log));
    }
    void viewDidLoad() override
    {
        LoggingController::viewDidLoad();
        navigationItem()->setRightBarButtonItem(
            UIBarButtonItem::create(std::shared_ptr<UIImage>(), UIBarButtonItem::Style::plain, sharedAs<BackScreen>(), Selector("backPressed")));
    }
    void backPressed()
    {
        if (auto navigation = navigationController())
            navigation->popViewController(Animated::Yes);
    }

protected:
    explicit BackScreen(std::vector<std::string>& log) : LoggingController("back", log) { }
};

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
    EXPECT_FALSE(bar->showsBackButton());

    auto screen = BackScreen::make(log);
    screen->navigationItem()->setTitle("PiP Timer");
    navigation->pushViewController(screen, Animated::No);
    EXPECT_EQ(bar->displayedTitle(), "PiP Timer");
    EXPECT_EQ(bar->backButtonTitle(), "PiP Tools");
    EXPECT_TRUE(bar->tapBackButton());
    advance(1);
    EXPECT_EQ(navigation->topViewController(), root);

    navigation->pushViewController(screen, Animated::No);
    screen->navigationItem()->rightBarButtonItem()->tap();
    advance(1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

class AlertTest : public QuillTesting::QuillTest { };

TEST_F(AlertTest, ChoosingAnActionDismissesTheAlertThenRunsTheHandlerWithTheFieldsText)
{
    auto screen = UIViewController::create();
    auto window = WidgetsTesting::showInWindow(screen);
    auto alert = UIAlertController::create("Bookmark Name", std::nullopt, UIAlertController::Style::alert);
    alert->addTextField([](const std::shared_ptr<UITextField>& field) {
        field->setText("Example Domain");
        field->selectAll();
        field->becomeFirstResponder();
    });
    std::optional<std::string> saved;
    std::weak_ptr<UIAlertController> weakAlert = alert;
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
    alert.reset();

    EXPECT_FALSE(weakAlert.lock()->chooseAction("Delete"));
    EXPECT_TRUE(weakAlert.lock()->chooseAction("Save"));
    EXPECT_FALSE(weakAlert.lock()->chooseAction("Cancel")); // one choice per showing
    EXPECT_FALSE(saved);
    advance(1);
    EXPECT_EQ(saved, "My page");
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(weakAlert.expired());
}

TEST_F(AlertTest, ShareSheetRecordsItsItemsAndReportsHowItEnded)
{
    auto screen = UIViewController::create();
    auto window = WidgetsTesting::showInWindow(screen);
    auto sheet = UIActivityViewController::create({ Foundation::Value("https://example.com/"), Foundation::Value() });
    sheet->popoverPresentationController()->setSourceView(screen->view());
    std::shared_ptr<UIActivityViewController> handed;
    UIActivityViewController::setShareHandler([&](auto& presented) { handed = presented; });
    std::optional<bool> completed;
    sheet->setCompletionWithItemsHandler([&](auto, bool done, auto&, auto) { completed = done; });

    screen->present(sheet, Animated::Yes);
    advance(1);
    EXPECT_EQ(handed, sheet);
    ASSERT_EQ(UIActivityViewController::presentedShares().size(), 1u);
    EXPECT_EQ(UIActivityViewController::presentedShares()[0][1], Foundation::Value());
    EXPECT_EQ(sheet->popoverPresentationController()->sourceView(), screen->view());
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
    EXPECT_DEATH(sheet->addTextField(), "Text fields can only be added to an alert controller of style UIAlertControllerStyleAlert");
    sheet->addAction(UIAlertAction::create("Cancel", UIAlertAction::Style::cancel));
    EXPECT_DEATH(sheet->addAction(UIAlertAction::create("Never mind", UIAlertAction::Style::cancel)),
        "UIAlertController can only have one action with a style of UIAlertActionStyleCancel");
}

} // namespace
