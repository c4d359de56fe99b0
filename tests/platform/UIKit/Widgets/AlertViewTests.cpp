// Alerts and action sheets as a user sees them: a dimmed backdrop, a card
// with the texts and buttons, taps on the buttons and the keyboard's
// default and cancel choices.
#include "UIKit/UIAlertController.h"
#include "UIKit/UIAlertControllerView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITextField.h"
#include "UIKit/UserInput.h"
#include "WidgetsTestSupport.h"

using namespace UIKit;

namespace {

// Each test gets a fresh screen shown in its own window, and `chosen` records, in order, the
// titles of the actions whose handlers ran.
class AlertViewTest : public QuillTesting::QuillTest {
protected:
    // Every alert gets the same title and message, and each action's handler appends its own title
    // to `chosen`. It calls `advance(1)` and forces layout before returning, so the tests read
    // frames from a presented, laid-out view.
    std::shared_ptr<UIAlertController> present(UIAlertController::Style style, std::vector<std::pair<std::string, UIAlertAction::Style>> actions)
    {
        auto alert = UIAlertController::create("Bookmark Name", "Name this page", style);
        for (auto& [title, actionStyle] : actions) {
            // `title = title` copies the string into the handler, because a C++17 lambda cannot
            // capture a structured binding. The handler then owns its title after `actions` is
            // gone.
            alert->addAction(UIAlertAction::create(title, actionStyle, [this, title = title](auto&) { chosen.push_back(title); }));
        }
        screen->present(alert, Animated::Yes);
        advance(1);
        window->layoutIfNeeded();
        return alert;
    }

    // The shown labels of the alert's view, front-most first.
    static std::vector<std::shared_ptr<UILabel>> labels(const std::shared_ptr<UIView>& view)
    {
        std::vector<std::shared_ptr<UILabel>> found;
        // `walk` is held in a `std::function` so the lambda can call itself. It visits a view
        // before its subviews, so the search is depth-first in subview order.
        std::function<void(const std::shared_ptr<UIView>&)> walk = [&](const std::shared_ptr<UIView>& v) {
            if (auto label = std::dynamic_pointer_cast<UILabel>(v))
                found.push_back(label);
            for (auto& subview : v->subviews())
                walk(subview);
        };
        walk(view);
        return found;
    }

    // This returns the first label in walk order whose text matches exactly, or `nullptr`. Callers
    // assert on the result before they dereference it.
    static std::shared_ptr<UILabel> labelWithText(const std::shared_ptr<UIView>& view, const std::string& text)
    {
        for (auto& label : labels(view)) {
            if (label->text() == text)
                return label;
        }
        return nullptr;
    }

    std::shared_ptr<UIViewController> screen = UIViewController::create();
    std::shared_ptr<UIWindow> window = WidgetsTesting::showInWindow(screen);
    std::vector<std::string> chosen;
};

TEST_F(AlertViewTest, AnAlertIsACentredCardOverADimmedBackdropAndItsButtonsChooseTheirActions)
{
    auto alert = present(UIAlertController::Style::alert, { { "Cancel", UIAlertAction::Style::cancel }, { "Save", UIAlertAction::Style::defaultStyle } });
    auto view = alert->view();
    ASSERT_TRUE(std::dynamic_pointer_cast<UIAlertControllerView>(view));
    // The alert's view covers the whole window, so the backdrop sits under the card everywhere.
    EXPECT_EQ(view->frame(), window->bounds());
    ASSERT_TRUE(view->backgroundColor());
    // An alpha strictly between 0 and 1 means the backdrop dims the screen without hiding it.
    EXPECT_LT(view->backgroundColor()->alpha(), 1);
    EXPECT_GT(view->backgroundColor()->alpha(), 0);

    auto title = labelWithText(view, "Bookmark Name");
    auto save = labelWithText(view, "Save");
    auto cancel = labelWithText(view, "Cancel");
    ASSERT_TRUE(title && save && cancel && labelWithText(view, "Name this page"));
    // The card is taken to be the title label's direct superview. Converting to `nullptr` gives a
    // frame in the same space as `window->bounds()`.
    auto card = title->superview();
    auto cardFrame = card->convertRectTo(card->bounds(), nullptr);
    EXPECT_EQ(cardFrame.size.width, UIAlertControllerView::alertWidth);
    // The 0.5 tolerance allows a half-point rounding when the card is centred.
    EXPECT_NEAR(cardFrame.midX(), window->bounds().midX(), 0.5);
    EXPECT_NEAR(cardFrame.midY(), window->bounds().midY(), 0.5);
    // Two actions side by side, the cancel one first.
    auto saveFrame = save->convertRectTo(save->bounds(), nullptr);
    auto cancelFrame = cancel->convertRectTo(cancel->bounds(), nullptr);
    // Equal `y` with cancel further left means Cancel, listed first, also shows first in the row.
    EXPECT_EQ(saveFrame.origin.y, cancelFrame.origin.y);
    EXPECT_LT(cancelFrame.origin.x, saveFrame.origin.x);

    // A tap where the button shows, as the pointer gives it.
    EXPECT_TRUE(UserInput::tapAt(window, { saveFrame.midX(), saveFrame.midY() }));
    advance(1);
    EXPECT_EQ(chosen, std::vector<std::string> { "Save" });
    // Choosing an action also dismisses the alert.
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(AlertViewTest, AnActionSheetSitsAtTheBottomWithItsCancelButtonApart)
{
    auto sheet = present(UIAlertController::Style::actionSheet,
        { { "Copy", UIAlertAction::Style::defaultStyle }, { "Delete", UIAlertAction::Style::destructive }, { "Cancel", UIAlertAction::Style::cancel } });
    auto view = sheet->view();
    auto copy = labelWithText(view, "Copy");
    auto remove = labelWithText(view, "Delete");
    auto cancel = labelWithText(view, "Cancel");
    ASSERT_TRUE(copy && remove && cancel);
    auto frameOf = [](const std::shared_ptr<UILabel>& label) { return label->convertRectTo(label->bounds(), nullptr); };
    EXPECT_LT(frameOf(copy).origin.y, frameOf(remove).origin.y);
    EXPECT_LT(frameOf(remove).origin.y, frameOf(cancel).origin.y);
    // Copy's and Cancel's labels have different grandparent views, so Cancel sits in a card of its
    // own.
    EXPECT_NE(copy->superview()->superview(), cancel->superview()->superview()); // two cards
    EXPECT_LE(frameOf(cancel).maxY(), window->bounds().maxY());
    // Cancel's bottom lies within 120 points of the window's bottom edge, so the sheet is pinned
    // low rather than centred.
    EXPECT_GT(frameOf(cancel).maxY(), window->bounds().maxY() - 120);
    EXPECT_NE(remove->textColor(), copy->textColor()); // destructive shows apart
}

TEST_F(AlertViewTest, ReturnChoosesTheDefaultActionAndEscapeTheCancelOne)
{
    using S = UIAlertAction::Style;
    // Each case lists the actions, picks Return (`useReturn`) or Escape, and gives the titles
    // expected in `chosen`; an empty list means no action is taken.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, S>> actions;
        bool useReturn;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        { "return: the only default", { { "Cancel", S::cancel }, { "Save", S::defaultStyle } }, true, { "Save" } },
        { "return: none when two could be meant", { { "A", S::defaultStyle }, { "B", S::destructive } }, true, {} },
        { "escape: the cancel action", { { "Save", S::defaultStyle }, { "Cancel", S::cancel } }, false, { "Cancel" } },
        { "escape: none without a cancel action", { { "OK", S::defaultStyle } }, false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chosen.clear();
        auto alert = present(UIAlertController::Style::alert, c.actions);
        bool taken = c.useReturn ? alert->chooseDefaultAction() : alert->chooseCancelAction();
        // `taken` must be true exactly when some action is expected to run.
        EXPECT_EQ(taken, !c.expected.empty());
        advance(1);
        EXPECT_EQ(chosen, c.expected);
        // When no action was taken the alert is still shown, so its first action is chosen to
        // dismiss it before the next case. The title this appends is cleared at the top of the
        // loop.
        if (screen->presentedViewController())
            alert->chooseAction(alert->actions().front());
        advance(1);
    }
    // The preferred action wins over the rule.
    auto alert = present(UIAlertController::Style::alert, { { "A", S::defaultStyle }, { "B", S::defaultStyle } });
    alert->setPreferredAction(alert->actions()[1]);
    // `chosen` is cleared after `present`, since the last case's cleanup appended "OK".
    chosen.clear();
    EXPECT_TRUE(alert->chooseDefaultAction());
    advance(1);
    EXPECT_EQ(chosen, std::vector<std::string> { "B" });
}

TEST_F(AlertViewTest, TextFieldsShowInsideTheCard)
{
    // With no message, the only label above the field is the title.
    auto alert = UIAlertController::create("Bookmark Name", std::nullopt, UIAlertController::Style::alert);
    alert->addTextField([](const std::shared_ptr<UITextField>& field) { field->setText("Example"); });
    alert->addAction(UIAlertAction::create("Save", UIAlertAction::Style::defaultStyle));
    screen->present(alert, Animated::Yes);
    advance(1);
    window->layoutIfNeeded();
    // `at(0)` throws rather than reading past the end if no field was made.
    auto field = alert->textFields().at(0);
    auto card = labelWithText(alert->view(), "Bookmark Name")->superview();
    EXPECT_EQ(field->superview(), card);
    auto fieldFrame = field->convertRectTo(field->bounds(), nullptr);
    auto cardFrame = card->convertRectTo(card->bounds(), nullptr);
    EXPECT_GE(fieldFrame.minX(), cardFrame.minX());
    EXPECT_LE(fieldFrame.maxX(), cardFrame.maxX());
    // Converting an empty rect gives the Save label's origin in window space. The field must end
    // above it, so the field sits between the title and the buttons.
    EXPECT_LT(fieldFrame.maxY(), labelWithText(alert->view(), "Save")->convertRectTo(CGRect {}, nullptr).origin.y);
}

} // namespace
