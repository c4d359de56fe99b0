/*
 * Tests controls and input handling. It covers UIControl target-action (order, duplicates, weak
 * and nil targets, a new object at a dead target's address), UIButton values per state,
 * UIBarButtonItem, the long-press recogniser, UITextField editing through its delegate,
 * endEditing, and keyboard notifications. ActionScreen records each action it receives in
 * received, with its actions registered by name as app screens register theirs.
 */
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIGestureRecognizer.h"
#include "Foundation/NotificationCenter.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UITextField.h"
#include "WidgetsTestSupport.h"

using namespace UIKit;

namespace {

// A screen whose actions are registered by name, as the app's are.
class ActionScreen : public UIViewController {
public:
    static std::shared_ptr<ActionScreen> make() { return std::shared_ptr<ActionScreen>(new ActionScreen); }
    // Made in the given storage, so that a later screen can take a dead one's address.
    static std::shared_ptr<ActionScreen> makeIn(void* storage)
    {
        // Placement new into the caller's storage; the deleter runs only the destructor, so the
        // storage can take a second screen at the same address.
        return std::shared_ptr<ActionScreen>(new (storage) ActionScreen, [](ActionScreen* screen) { screen->~ActionScreen(); });
    }
    std::vector<std::string> received;
    // The sender is typed as a button; anything else arrives empty and logs "pip:?".
    void pipPressed(std::shared_ptr<UIButton> sender) { received.push_back(sender ? "pip:button" : "pip:?"); }
    void backPressed() { received.push_back("back"); }
    void longTap(const AnyObject& sender) { received.push_back("longTap:" + sender.className()); }
    void edited() { received.push_back("edited"); }

protected:
    ActionScreen() = default;
};

const ClassRegistration<ActionScreen, UIViewController> actionScreenRegistration("ActionScreen", [](auto& c) {
    c.action("pipPressed:", &ActionScreen::pipPressed)
        .action("backPressed", &ActionScreen::backPressed)
        .action("longTap:", &ActionScreen::longTap)
        .action("edited", &ActionScreen::edited);
});

class ControlTest : public QuillTesting::QuillTest { };

TEST_F(ControlTest, TapSendsTouchUpInsideToEachTargetInOrderAndOnlyWhenTouchable)
{
    auto screen = ActionScreen::make();
    auto button = UIButton::create(CGRect::make(0, 0, 44, 44));
    button->addTarget(screen, Selector("pipPressed:"), UIControl::Event::touchUpInside);
    button->addTarget(screen, Selector("pipPressed:"), UIControl::Event::touchUpInside); // kept once
    // Trace: tap sends touchDown and then touchUpInside, giving "back", then "pip:button" and
    // "back" in the order the targets were added.
    button->addTarget(screen, Selector("backPressed"), UIControl::Event::touchUpInside | UIControl::Event::touchDown);

    EXPECT_TRUE(button->tap());
    EXPECT_EQ(screen->received, (std::vector<std::string> { "back", "pip:button", "back" }));

    screen->received.clear();
    button->setEnabled(false);
    // A disabled button does not tap and sends nothing, nor does a hidden one below.
    EXPECT_FALSE(button->tap());
    button->setEnabled(true);
    button->setHidden(true);
    EXPECT_FALSE(button->tap());
    button->setHidden(false);
    // allEvents removes backPressed from both events it was added for.
    button->removeTarget(screen, Selector("backPressed"), UIControl::Event::allEvents);
    // sendActions fires the actions directly, without a tap.
    button->sendActions(UIControl::Event::touchUpInside);
    EXPECT_EQ(screen->received, (std::vector<std::string> { "pip:button" }));
}

TEST_F(ControlTest, TargetsAreWeakAndNilTargetsGoUpTheResponderChain)
{
    auto button = UIButton::create();
    {
        // gone is destroyed at the end of this block; the button holds it only weakly.
        auto gone = ActionScreen::make();
        button->addTarget(gone, Selector("backPressed"), UIControl::Event::touchUpInside);
    }
    EXPECT_TRUE(button->tap()); // the target is gone: nothing is sent, nothing breaks

    // A nil target: the first object along the chain from the control that has the action.
    auto screen = ActionScreen::make();
    screen->view()->addSubview(button);
    auto chained = UIButton::create();
    // A nil target searches the chain: the button, then the screen's view, then the screen, which
    // has backPressed.
    chained->addTarget(nullptr, Selector("backPressed"), UIControl::Event::touchUpInside);
    screen->view()->addSubview(chained);
    chained->tap();
    // Only the chained button was tapped after the screen was made, so a single "back" is logged.
    EXPECT_EQ(screen->received, (std::vector<std::string> { "back" }));
}

TEST_F(ControlTest, ANewObjectAtADeadTargetsAddressIsNotTakenForIt)
{
    alignas(ActionScreen) std::byte storage[sizeof(ActionScreen)];
    auto button = UIButton::create();
    // The temporary shared_ptr dies at the end of this statement, destroying the first screen at
    // once.
    button->addTarget(ActionScreen::makeIn(storage), Selector("backPressed"), UIControl::Event::touchUpInside);

    auto successor = ActionScreen::makeIn(storage);
    ASSERT_EQ(AnyObject(successor).identity(), static_cast<const void*>(storage));
    // The registration made for the dead screen is not matched to the new one by address.
    EXPECT_TRUE(button->actions(successor, UIControl::Event::touchUpInside).empty());
    button->addTarget(successor, Selector("pipPressed:"), UIControl::Event::touchUpInside);
    EXPECT_EQ(button->actions(successor, UIControl::Event::touchUpInside), (std::vector<Selector> { Selector("pipPressed:") }));
    button->tap();
    EXPECT_EQ(successor->received, (std::vector<std::string> { "pip:button" }));
    // Reset while storage is still in scope, so the destructor runs on live memory.
    successor.reset();
}

TEST_F(ControlTest, ButtonValuesPerStateFallBackToNormal)
{
    auto button = UIButton::create();
    auto on = UIImage::create();
    auto off = UIImage::create();
    button->setImage(off, UIControl::State::normal);
    button->setImage(on, UIControl::State::selected);
    button->setTitle("Play", UIControl::State::normal);
    EXPECT_EQ(button->currentImage(), off);
    // No image for highlighted, so the normal image is used.
    EXPECT_EQ(button->image(UIControl::State::highlighted), off);
    button->setSelected(true);
    EXPECT_EQ(button->currentImage(), on);
    // The title was set only for normal, and the selected state falls back to it.
    EXPECT_EQ(button->currentTitle(), "Play");
    button->setImage(on, UIControl::State::normal);
    button->setSelected(false);
    // Trace: once normal holds on, the deselected button shows on too.
    EXPECT_EQ(button->currentImage(), on);
}

TEST_F(ControlTest, BarButtonItemSendsItsActionWithItselfAsSender)
{
    auto screen = ActionScreen::make();
    auto close = UIBarButtonItem::create(UIImage::create(), UIBarButtonItem::Style::plain, screen, Selector("backPressed"));
    // The sender is the bar item itself, so longTap: logs "UIBarButtonItem".
    auto share = UIBarButtonItem::create(UIBarButtonItem::SystemItem::action, screen, Selector("longTap:"));
    EXPECT_TRUE(close->tap());
    EXPECT_TRUE(share->tap());
    share->setEnabled(false);
    // A disabled item sends nothing, so received holds only the two earlier actions.
    EXPECT_FALSE(share->tap());
    EXPECT_EQ(screen->received, (std::vector<std::string> { "back", "longTap:UIBarButtonItem" }));
}

TEST_F(ControlTest, LongPressReportsEachStateOfARecognisedPressAndNothingForATap)
{
    auto screen = ActionScreen::make();
    auto cellContent = UIView::create(CGRect::make(0, 0, 100, 100));
    auto press = UILongPressGestureRecognizer::create(screen, Selector("longTap:"));
    cellContent->addGestureRecognizer(press);
    EXPECT_EQ(press->view(), cellContent);
    EXPECT_EQ(press->minimumPressDuration(), Foundation::Seconds(0.5));

    // 0.2 s is under the 0.5 s minimum, so nothing is recognised or sent.
    EXPECT_FALSE(press->simulatePress(Foundation::Seconds(0.2)));
    EXPECT_TRUE(screen->received.empty());

    // A start point and two moves: began, two changes and ended make four actions.
    EXPECT_TRUE(press->simulatePress(Foundation::Seconds(0.6), { 10, 10 }, { { 12, 10 }, { 14, 10 } }));
    EXPECT_EQ(screen->received.size(), 4u); // began, two changes, ended
    EXPECT_EQ(screen->received.front(), "longTap:UILongPressGestureRecognizer");

    cellContent->setHidden(true);
    // A hidden view's recogniser does not recognise.
    EXPECT_FALSE(press->simulatePress(Foundation::Seconds(1)));
    cellContent->removeGestureRecognizer(press);
    EXPECT_EQ(press->view(), nullptr);
}

class ReturnDelegate : public UITextFieldDelegate {
public:
    std::vector<std::string> calls;
    bool allowDigits { true };
    bool textFieldShouldBeginEditing(UITextField&) override { calls.push_back("shouldBegin"); return true; }
    void textFieldDidBeginEditing(UITextField&) override { calls.push_back("didBegin"); }
    bool shouldChangeCharactersIn(UITextField&, UITextRange, const std::string& text) override
    {
        // With allowDigits false, any text that holds a digit is refused.
        return allowDigits || text.find_first_of("0123456789") == std::string::npos;
    }
    bool textFieldShouldReturn(UITextField& field) override
    {
        calls.push_back("return:" + field.text().value_or("?"));
        // Resigning inside the return callback is why "didEnd" follows "return:Vid".
        field.resignFirstResponder();
        return true;
    }
    void textFieldDidEndEditing(UITextField&) override { calls.push_back("didEnd"); }
};

TEST_F(ControlTest, TypingGoesThroughTheDelegateAndReplacesTheSelection)
{
    auto screen = ActionScreen::make();
    auto field = UITextField::create(CGRect::make(0, 0, 200, 30));
    auto delegate = std::make_shared<ReturnDelegate>();
    field->setDelegate(delegate);
    field->addTarget(screen, Selector("edited"), UIControl::Event::editingChanged);
    EXPECT_EQ(field->text(), "");

    // The first typing begins editing, so "shouldBegin" and "didBegin" are logged once.
    EXPECT_TRUE(field->typeText("you"));
    EXPECT_TRUE(field->typeText("tube"));
    EXPECT_TRUE(field->isEditing());
    delegate->allowDigits = false;
    // The refused text is not inserted and sends no editingChanged, so only two "edited" entries
    // appear.
    EXPECT_FALSE(field->typeText("42"));
    EXPECT_EQ(field->text(), "youtube");
    EXPECT_EQ(screen->received, (std::vector<std::string> { "edited", "edited" }));

    field->selectAll();
    // With everything selected, "Vidéo" replaces "youtube"; two backspaces then leave "Vid".
    field->typeText("Vidéo");
    EXPECT_TRUE(field->deleteBackward()); // one whole character, both bytes of "é"
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text(), "Vid");

    EXPECT_TRUE(field->pressReturn());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "shouldBegin", "didBegin", "return:Vid", "didEnd" }));
    // Clear empties the field after editing has ended.
    EXPECT_TRUE(field->pressClear());
    EXPECT_EQ(field->text(), "");
}

TEST_F(ControlTest, EndEditingOnAnAncestorResignsTheField)
{
    auto screen = ActionScreen::make();
    auto field = UITextField::create();
    screen->view()->addSubview(field);
    // Typing makes the field first responder.
    field->typeText("a");
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(screen->view()->endEditing(true));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(field->isEditing());
}

class StubbornDelegate : public UITextFieldDelegate {
public:
    int ended { 0 };
    bool textFieldShouldEndEditing(UITextField&) override { return false; }
    void textFieldDidEndEditing(UITextField&) override { ++ended; }
};

TEST_F(ControlTest, EditingBringsTheKeyboardUpOnceAndForcedEndEditingTakesItDown)
{
    std::vector<std::string> posted;
    std::optional<CGRect> endFrame;
    auto& center = Foundation::NotificationCenter::defaultCenter();
    std::vector<Foundation::NotificationCenter::ObserverToken> tokens;
    for (auto& name : { UIKeyboardWillChangeFrameNotification, UIKeyboardWillShowNotification, UIKeyboardWillHideNotification,
             UIKeyboardDidShowNotification }) {
        // The lambda captures posted and endFrame by reference, so the observers are removed at
        // the end, before these locals go away.
        tokens.push_back(center.addObserver(name, nullptr, nullptr, [&](const Foundation::Notification& note) {
            posted.push_back(note.name);
            if (auto found = note.userInfo.find(UIKeyboardFrameEndUserInfoKey); found != note.userInfo.end())
                endFrame = std::any_cast<CGRect>(found->second);
        }));
    }
    auto screen = ActionScreen::make();
    auto first = UITextField::create();
    auto second = UITextField::create();
    screen->view()->addSubview(first);
    screen->view()->addSubview(second);

    first->becomeFirstResponder();
    second->becomeFirstResponder(); // focus moves: the keyboard stays
    advance(1);
    // The switch between fields posts no extra show or hide, and advance(1) runs before the
    // did-show notification is checked.
    EXPECT_EQ(posted, (std::vector<std::string> { UIKeyboardWillChangeFrameNotification, UIKeyboardWillShowNotification,
                          UIKeyboardDidShowNotification }));
    ASSERT_TRUE(endFrame);
    // The keyboard ends flush with the bottom of the main screen.
    EXPECT_EQ(endFrame->maxY(), UIScreen::main().bounds().height());
    EXPECT_TRUE(UIKeyboard::isVisible());

    auto stubborn = std::make_shared<StubbornDelegate>();
    second->setDelegate(stubborn);
    posted.clear();
    // A non-forced endEditing obeys the delegate's refusal and leaves the field editing.
    EXPECT_FALSE(screen->view()->endEditing(false));
    EXPECT_TRUE(second->isEditing());
    // A forced endEditing ignores the delegate's refusal; didEnd runs once.
    EXPECT_TRUE(screen->view()->endEditing(true));
    EXPECT_FALSE(second->isEditing());
    EXPECT_EQ(stubborn->ended, 1);
    // No did-hide name is observed here, so only the two will-notifications appear.
    EXPECT_EQ(posted, (std::vector<std::string> { UIKeyboardWillChangeFrameNotification, UIKeyboardWillHideNotification }));
    EXPECT_FALSE(UIKeyboard::isVisible());
    for (auto& token : tokens)
        center.removeObserver(token);
}

} // namespace
