/*
 * Tests that JSON command lines sent to an AutomationChannel, once the input commands are
 * registered on it, drive a live screen: tap, longPress, type, key, scroll and screenshot. SetUp
 * builds a fresh channel and a ScriptedScreen inside a navigation controller shown in a window,
 * then lays the window out so that commands find real frames. send parses the channel's reply as
 * JSON and returns it as a dictionary, and ok and error read its "ok" flag and "error" text. The
 * screen logs every action and delegate call in events, so each test can check what a command
 * reached, and that a failed command reached nothing.
 */
#include "Foundation/FileData.h"
#include "Foundation/JSONSerialization.h"
#include "UIKit/HostAutomationChannel.h"
#include "UIKit/HostAutomationInput.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIButton.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITextField.h"
#include "WidgetsTestSupport.h"

#include <filesystem>

using namespace UIKit;
using Foundation::Value;

namespace {

// A screen with one of each thing a script touches: a button, a field, a
// grid whose cells carry a label and a long-press recogniser.
class ScriptedScreen : public UIViewController, public UICollectionViewDataSource, public UICollectionViewDelegate, public UITextFieldDelegate {
public:
    // The constructor is protected, so make uses new inside the class rather than make_shared.
    static std::shared_ptr<ScriptedScreen> make() { return std::shared_ptr<ScriptedScreen>(new ScriptedScreen); }
    // Kept in arrival order; tests compare the whole vector against the expected sequence.
    std::vector<std::string> events;
    std::shared_ptr<UIButton> button;
    std::shared_ptr<UITextField> field;
    std::shared_ptr<UICollectionView> grid;

    void viewDidLoad() override
    {
        // The screen as a shared pointer of its own type, used as the button's target and as the
        // delegate of the field and the grid.
        auto self = sharedAs<ScriptedScreen>();
        // Opaque blue; the screenshot test reads this exact colour back from a pixel below the
        // navigation bar.
        view()->setBackgroundColor(UIColor(0, 0, 1, 1));
        button = UIButton::create(CGRect::make(20, 100, 100, 44));
        button->setTitle("Clear", UIControl::State::normal);
        button->setAccessibilityIdentifier("clearButton");
        // The selector is resolved by name through scriptedScreenRegistration below, which maps
        // "clearPressed:" to clearPressed.
        button->addTarget(self, Selector("clearPressed:"), UIControl::Event::touchUpInside);
        field = UITextField::create(CGRect::make(20, 150, 300, 30));
        field->setAccessibilityIdentifier("field");
        field->setDelegate(self);
        // The grid is only 300 points tall for 40 items, so later items such as "Site 39" start
        // out of view until a scroll moves them in.
        grid = UICollectionView::create(CGRect::make(0, 200, 375, 300));
        grid->registerClass<UICollectionViewCell>("Cell");
        grid->setDataSource(self);
        grid->setDelegate(self);
        for (auto& view : std::vector<std::shared_ptr<UIView>> { button, field, grid })
            this->view()->addSubview(view);
    }
    void clearPressed(const AnyObject&) { events.push_back("clear"); }
    void longTap(const AnyObject&) { events.push_back("longTap"); }
    bool textFieldShouldReturn(UITextField& textField) override
    {
        // value_or("") means a field with no text still logs "return " rather than failing.
        events.push_back("return " + textField.text().value_or(""));
        return true;
    }

    // Forty items, far more than the grid's height shows, so scroll commands have content to move
    // through.
    long numberOfItemsInSection(UICollectionView&, long) override { return 40; }
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collection, const IndexPath& indexPath) override
    {
        auto cell = collection.dequeueReusableCell("Cell", indexPath);
        // A fresh cell has no subviews. A recycled one already holds its label and recogniser, so
        // they are added only once, and the label stays the front subview.
        if (cell->contentView()->subviews().empty()) {
            cell->contentView()->addSubview(UILabel::create(CGRect::make(0, 0, 50, 20)));
            cell->contentView()->addGestureRecognizer(UILongPressGestureRecognizer::create(sharedAs<ScriptedScreen>(), Selector("longTap:")));
        }
        // This "Site n" text is what a command's "text" target matches; front() is the label added
        // above.
        std::static_pointer_cast<UILabel>(cell->contentView()->subviews().front())->setText("Site " + std::to_string(indexPath.item()));
        return cell;
    }
    // IndexPath's description prints the section first, so item 1 of section 0 logs as "select [0,
    // 1]".
    void didSelectItemAt(UICollectionView&, const IndexPath& indexPath) override { events.push_back("select " + indexPath.description()); }

protected:
    ScriptedScreen() = default;
};

// Without these entries the selectors used in viewDidLoad and cellForItemAt would have no member
// function to call.
const ClassRegistration<ScriptedScreen, UIViewController> scriptedScreenRegistration("ScriptedScreen", [](auto& c) {
    c.action("clearPressed:", &ScriptedScreen::clearPressed).action("longTap:", &ScriptedScreen::longTap);
});

class AutomationInputTest : public QuillTesting::QuillTest {
protected:
    void SetUp() override
    {
        QuillTest::SetUp();
        channel = AutomationChannel::create();
        // The input commands must be registered before any line is sent, or the channel would not
        // know "tap", "type" and the rest.
        registerInputCommands(*channel);
        screen = ScriptedScreen::make();
        // layoutIfNeeded runs right after showing so that the button, field and grid cells have
        // their frames before the first hit test.
        window = WidgetsTesting::showInWindow(UINavigationController::create(screen));
        window->layoutIfNeeded();
    }

    Value::Dictionary send(const std::string& line)
    {
        // handleLine returns the reply as a JSON text line, which is parsed here.
        auto answer = Foundation::JSONSerialization::jsonObject(channel->handleLine(line));
        EXPECT_TRUE(answer) << line;
        // An unparseable reply has already failed the EXPECT above, and it yields an empty
        // dictionary, so ok then reports false and error reports "(no error)".
        return answer ? *answer.value().asDictionary() : Value::Dictionary {};
    }
    bool ok(const std::string& line)
    {
        auto answer = send(line);
        // A missing or non-boolean "ok" counts as failure.
        return answer["ok"].asBool().value_or(false);
    }
    std::string error(const std::string& line)
    {
        auto answer = send(line);
        auto* text = answer["error"].asString();
        // "(no error)" makes an assertion failure show that the key was absent, not that the
        // message was empty.
        return text ? *text : "(no error)";
    }
    // For replies already fetched with send when the test also reads other fields such as
    // "offset"; gives "" when there is no error text.
    static std::string errorOf(Value::Dictionary& answer)
    {
        auto* text = answer["error"].asString();
        return text ? *text : "";
    }

    std::shared_ptr<AutomationChannel> channel;
    std::shared_ptr<ScriptedScreen> screen;
    std::shared_ptr<UIWindow> window;
};

TEST_F(AutomationInputTest, TapsAndLongPressesFindTheirTargetByIdentifierTextOrPoint)
{
    EXPECT_TRUE(ok(R"({"cmd":"tap","id":"clearButton"})"));
    EXPECT_TRUE(ok(R"({"cmd":"tap","text":"Clear"})"));
    // Point (5, 5) inside item 1's cell, converted from the cell's coordinates to its window's,
    // since a "point" target is a window point.
    CGPoint secondItem = screen->grid->cellForItemAt({ 1, 0 })->convertPointTo({ 5, 5 }, nullptr);
    // std::to_string writes six decimals, which the JSON parser reads as plain numbers.
    EXPECT_TRUE(ok(R"({"cmd":"tap","point":{"x":)" + std::to_string(secondItem.x) + R"(,"y":)" + std::to_string(secondItem.y) + "}}"));
    EXPECT_TRUE(ok(R"({"cmd":"longPress","text":"Site 2"})"));
    EXPECT_TRUE(ok(R"({"cmd":"tap","text":"Site 3"})"));
    // Trace: the id tap and the title tap each log "clear", the point tap selects item 1, the long
    // press on "Site 2" logs "longTap" twice, and the text tap selects item 3.
    EXPECT_EQ(screen->events, (std::vector<std::string> { "clear", "clear", "select [0, 1]", "longTap", "longTap", "select [0, 3]" }));

    // What is not on screen is named in the error, and nothing happens.
    screen->events.clear();
    EXPECT_EQ(error(R"({"cmd":"tap","id":"missing"})"), "nothing on screen with id \"missing\"");
    EXPECT_EQ(error(R"({"cmd":"tap","text":"Site 39"})"), "nothing on screen with text \"Site 39\""); // scrolled out of view
    // The button has no long-press recogniser, so a long press aimed at it fails with its own
    // wording.
    EXPECT_EQ(error(R"({"cmd":"longPress","id":"clearButton"})"), "nothing takes a long press at id \"clearButton\"");
    // "x" is a string and "y" is missing, so the point is rejected before any lookup.
    EXPECT_EQ(error(R"({"cmd":"tap","point":{"x":"a"}})"), "\"point\" must be {\"x\": number, \"y\": number}");
    EXPECT_EQ(error(R"({"cmd":"tap"})"), "name a target: \"id\", \"text\" or \"point\"");
    // A hidden view is not found, even when its title matches exactly.
    screen->button->setHidden(true);
    EXPECT_EQ(error(R"({"cmd":"tap","text":"Clear"})"), "nothing on screen with text \"Clear\"");
    // None of the failed commands above logged an event.
    EXPECT_TRUE(screen->events.empty());
}

TEST_F(AutomationInputTest, TypingAndKeysGoToTheFieldATapStartedEditing)
{
    // Before any tap no field is first responder, so typing has nowhere to go.
    EXPECT_EQ(error(R"({"cmd":"type","text":"abc"})"), "no text field is editing, or it refused the text");
    EXPECT_TRUE(ok(R"({"cmd":"tap","id":"field"})"));
    EXPECT_TRUE(screen->field->isEditing());
    // Trace: "exampl€", then one backspace removes the whole "€" (three bytes in UTF-8), then
    // "e.org" gives "example.org".
    EXPECT_TRUE(ok(R"({"cmd":"type","text":"exampl€"})"));
    EXPECT_TRUE(ok(R"({"cmd":"key","key":"backspace"})"));
    EXPECT_TRUE(ok(R"({"cmd":"type","text":"e.org"})"));
    EXPECT_TRUE(ok(R"({"cmd":"key","key":"return"})"));
    // Only return is logged; this screen does not log typing.
    EXPECT_EQ(screen->events, (std::vector<std::string> { "return example.org" }));
    EXPECT_EQ(error(R"({"cmd":"key","key":"escape"})"), "\"key\" must be \"return\" or \"backspace\"");
    // With the field resigned nothing is editing, so even a valid key fails, with a message that
    // names it.
    screen->field->resignFirstResponder();
    EXPECT_EQ(error(R"({"cmd":"key","key":"return"})"), "no text field is editing to take \"return\"");
}

TEST_F(AutomationInputTest, APresentedAlertTakesTapsByItsButtonTitles)
{
    // An action sheet with an empty title and the message "Choose action".
    auto alert = UIAlertController::create(std::string(), "Choose action", UIAlertController::Style::actionSheet);
    std::vector<std::string> chosen;
    alert->addAction(UIAlertAction::create("Delete", UIAlertAction::Style::destructive, [&](auto&) { chosen.push_back("Delete"); }));
    alert->addAction(UIAlertAction::create("Cancel", UIAlertAction::Style::cancel, [&](auto&) { chosen.push_back("Cancel"); }));
    screen->present(alert, Animated::Yes);
    // The presentation is animated, so advance(1) comes before any tap.
    advance(1);
    // While the alert is up, text taps match only its buttons; the Clear button behind it is not
    // reached.
    EXPECT_EQ(error(R"({"cmd":"tap","text":"Clear"})"), "no alert button with text \"Clear\"");
    EXPECT_TRUE(ok(R"({"cmd":"tap","text":"Delete"})"));
    advance(1);
    EXPECT_EQ(chosen, (std::vector<std::string> { "Delete" }));
    // The alert's action ran and the screen behind it logged nothing.
    EXPECT_TRUE(screen->events.empty());
}

TEST_F(AutomationInputTest, ScrollMovesTheGridWithinItsContentAndBringsCellsIntoView)
{
    auto answer = send(R"({"cmd":"scroll","id":"missing","dy":100})");
    EXPECT_EQ(errorOf(answer), "nothing scrolls at id \"missing\"");
    // No target is named, and the huge dy is clamped at the last offset, the content height minus
    // the visible height.
    answer = send(R"({"cmd":"scroll","dy":100000})");
    ASSERT_TRUE(answer["ok"].asBool().value_or(false)) << errorOf(answer);
    double bottom = screen->grid->contentSize().height - screen->grid->bounds().size.height;
    EXPECT_DOUBLE_EQ(*answer["offset"].find("y")->asDouble(), bottom);
    // After the scroll, the item that was out of view can be tapped by its text.
    EXPECT_TRUE(ok(R"({"cmd":"tap","text":"Site 39"})"));
    // A cell's text names the scroll view that holds it; the huge negative dy clamps the offset at
    // 0.
    answer = send(R"({"cmd":"scroll","text":"Site 39","dy":-100000})");
    EXPECT_DOUBLE_EQ(*answer["offset"].find("y")->asDouble(), 0);
    // The button is found, but it does not scroll, so the command fails.
    EXPECT_EQ(error(R"({"cmd":"scroll","id":"clearButton","dy":10})"), "nothing scrolls at id \"clearButton\"");
}

TEST_F(AutomationInputTest, ScreenshotWritesThePngOfTheKeyWindowAsDrawn)
{
    auto path = home() / "shot.png";
    // Scale 2 asks for an image of twice the window's point size in pixels.
    auto answer = send(R"({"cmd":"screenshot","path":")" + path.string() + R"(","scale":2})");
    ASSERT_TRUE(answer["ok"].asBool().value_or(false)) << errorOf(answer);
    auto image = UIImage::withContentsOfFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(answer["width"].asInteger(), std::int64_t(window->bounds().size.width * 2));
    // The image's point width times its scale gives the pixel width, which must match the reply's
    // width.
    EXPECT_EQ(image->size().width * image->scale(), window->bounds().size.width * 2);
    // The screen's blue background, below the navigation bar and away from its views.
    EXPECT_EQ(image->cgImage()->pixelAt(720, 1120), (CoreGraphics::RGBA8 { 0, 0, 255, 255 }));

    // A screenshot without "path" fails before anything is drawn.
    EXPECT_EQ(error(R"({"cmd":"screenshot"})"), "\"path\" must name the PNG file to write");
    // A folder that cannot exist: its parent is a file.
    ASSERT_TRUE(Foundation::writeFileAtomically(home() / "file", "x"));
    // The path runs through "file", which is a regular file, so the folder for shot.png cannot be
    // made.
    auto blocked = (home() / "file" / "shot.png").string();
    auto unwritable = error(R"({"cmd":"screenshot","path":")" + blocked + "\"}");
    // rfind(prefix, 0) == 0 checks only that the message starts with "cannot write" and the path,
    // leaving the rest of the message free.
    EXPECT_EQ(unwritable.rfind("cannot write " + blocked, 0), 0u) << unwritable;
}

} // namespace
