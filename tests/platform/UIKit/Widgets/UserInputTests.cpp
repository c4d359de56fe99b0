/*
 * HomeScreen registers its action methods by selector name through ClassRegistration, so a button,
 * a bar item and a long-press recognizer can call them. Each action appends a word to `events`,
 * and grid selections append their index path. The test puts the screen inside a navigation
 * controller and a window, then drives it only through UserInput helpers: taps, a long press, a
 * bar button found by accessibility identifier, typing, return and an alert choice. Finally it
 * compares `events`, the field's text and the alert handler's flag.
 */
#include "UIKit/UIAlertController.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITextField.h"
#include "UIKit/UserInput.h"
#include "WidgetsTestSupport.h"

using namespace UIKit;

namespace {

class HomeScreen : public UIViewController, public UICollectionViewDataSource, public UICollectionViewDelegate {
public:
    // The protected constructor forces creation through make, so the screen is owned by a
    // shared_ptr. sharedAs<HomeScreen>() in viewDidLoad and cellForItemAt uses that ownership.
    static std::shared_ptr<HomeScreen> make() { return std::shared_ptr<HomeScreen>(new HomeScreen); }
    std::vector<std::string> events;
    std::shared_ptr<UIButton> button;
    std::shared_ptr<UITextField> field;
    std::shared_ptr<UICollectionView> grid;

    void viewDidLoad() override
    {
        auto self = sharedAs<HomeScreen>();
        button = UIButton::create(CGRect::make(20, 100, 100, 44));
        // The selector name is resolved through homeScreenRegistration below. A name missing from
        // that registration would not reach clearPressed.
        button->addTarget(self, Selector("clearPressed:"), UIControl::Event::touchUpInside);
        field = UITextField::create(CGRect::make(20, 150, 300, 30));
        grid = UICollectionView::create(CGRect::make(0, 200, 375, 400));
        grid->registerClass<UICollectionViewCell>("Cell");
        grid->setDataSource(self);
        grid->setDelegate(self);
        for (auto& view : std::vector<std::shared_ptr<UIView>> { button, field, grid })
            this->view()->addSubview(view);
        // The "share" identifier is how UserInput::tapBarButton finds this item. The test shows
        // that a name with no matching item, such as "back", returns false.
        auto share = UIBarButtonItem::create(UIBarButtonItem::SystemItem::action, self, Selector("sharePressed:"));
        share->setAccessibilityIdentifier("share");
        navigationItem()->setRightBarButtonItem(share);
    }
    void clearPressed(const AnyObject&) { events.push_back("clear"); }
    void sharePressed(const AnyObject&) { events.push_back("share"); }
    void longTap(const AnyObject&) { events.push_back("longTap"); }

    long numberOfItemsInSection(UICollectionView&, long) override { return 2; }
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collection, const IndexPath& indexPath) override
    {
        auto cell = collection.dequeueReusableCell("Cell", indexPath);
        // Cells are reused. The check adds only one recognizer per content view; without it, a
        // reused cell would gain a second recognizer each time it is handed out.
        if (cell->contentView()->gestureRecognizers().empty())
            cell->contentView()->addGestureRecognizer(
                UILongPressGestureRecognizer::create(sharedAs<HomeScreen>(), Selector("longTap:")));
        return cell;
    }
    void didSelectItemAt(UICollectionView&, const IndexPath& indexPath) override
    {
        // For item 1 in section 0, the description is "[0, 1]" (section first), as the expected
        // events show.
        events.push_back("select " + indexPath.description());
    }

protected:
    HomeScreen() = default;
};

// Maps each selector string to its member function. Target-action and gesture recognizers can call
// only the names listed here.
const ClassRegistration<HomeScreen, UIViewController> homeScreenRegistration("HomeScreen", [](auto& c) {
    c.action("clearPressed:", &HomeScreen::clearPressed)
        .action("sharePressed:", &HomeScreen::sharePressed)
        .action("longTap:", &HomeScreen::longTap);
});

class UserInputTest : public QuillTesting::QuillTest { };

TEST_F(UserInputTest, TapsTypingBarButtonsAndAlertsReachWhatAUserWouldTouch)
{
    auto home = HomeScreen::make();
    auto navigation = UINavigationController::create(home);
    auto window = WidgetsTesting::showInWindow(navigation);
    window->layoutIfNeeded();

    CGPoint inWindow = home->button->convertPointTo({ 10, 10 }, nullptr);
    EXPECT_TRUE(UserInput::tapAt(window, inWindow));
    // {1, 0} is item 1 of section 0, the second of the two cells the data source reports.
    auto cell = home->grid->cellForItemAt({ 1, 0 });
    ASSERT_TRUE(cell);
    // A tap on the content view selects the item. In the expected events, the single long press
    // yields two "longTap" entries, so the recognizer's action runs twice for one press.
    EXPECT_TRUE(UserInput::tap(cell->contentView()));
    EXPECT_TRUE(UserInput::longPress(cell->contentView()));
    EXPECT_TRUE(UserInput::tapBarButton("share"));
    EXPECT_FALSE(UserInput::tapBarButton("back"));
    EXPECT_EQ(home->events,
        (std::vector<std::string> { "clear", "select [0, 1]", "longTap", "longTap", "share" }));

    EXPECT_FALSE(UserInput::typeText("youtube")); // nothing is being edited
    home->field->becomeFirstResponder();
    EXPECT_TRUE(UserInput::typeText("youtube"));
    // The text typed earlier stays in the field after pressing return.
    EXPECT_TRUE(UserInput::pressReturn());
    EXPECT_EQ(home->field->text(), "youtube");

    // The alert has no title, and its only action is "Ok".
    auto alert = UIAlertController::create(std::nullopt, "Video not found", UIAlertController::Style::alert);
    bool handled = false;
    alert->addAction(UIAlertAction::create("Ok", UIAlertAction::Style::cancel, [&](auto&) { handled = true; }));
    home->present(alert, Animated::Yes);
    advance(1);
    // No action is titled "Cancel", so nothing is chosen. The "Ok" handler is checked only after
    // the run loop advances.
    EXPECT_FALSE(UserInput::chooseAlertAction("Cancel"));
    EXPECT_TRUE(UserInput::chooseAlertAction("Ok"));
    advance(1);
    EXPECT_TRUE(handled);
}

} // namespace
