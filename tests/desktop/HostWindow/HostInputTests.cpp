// Real X input (xdotool, on a display of the test's own) into the host
// view: clicks and long presses reach UIKit through UserInput, typing goes
// through GTK's input method into the first-responder text field, and the
// editing keys move the caret and selection, delete, and use the clipboard.
#include "Host/HostInput.h"
#include "Host/HostView.h"

#include "PrivateXServer.h"
#include "QuillTest.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIWindow.h"

#include <gdk/x11/gdkx.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using UIKit::CGRect;

class CountingControl : public UIKit::UIControl {
public:
    static std::shared_ptr<CountingControl> create(CGRect frame) { return std::shared_ptr<CountingControl>(new CountingControl(frame)); }
    bool tap() override
    {
        ++taps;
        return UIControl::tap();
    }
    int taps { 0 };

private:
    explicit CountingControl(CGRect frame) : UIControl(frame) { }
};

// Receives the long press's actions (targets are registered classes).
class PressTarget : public UIKit::UIViewController {
public:
    static std::shared_ptr<PressTarget> make() { return std::shared_ptr<PressTarget>(new PressTarget); }
    void pressed(const UIKit::AnyObject&) { ++actions; }
    int actions { 0 };

protected:
    PressTarget() = default;
};

const UIKit::ClassRegistration<PressTarget, UIKit::UIViewController> pressTargetRegistration("HostInputTestsPressTarget", [](auto& c) {
    c.action("pressed:", &PressTarget::pressed);
});

class ManyItems : public UIKit::UICollectionViewDataSource {
public:
    long numberOfItemsInSection(UIKit::UICollectionView&, long) override { return 200; }
    std::shared_ptr<UIKit::UICollectionViewCell> cellForItemAt(UIKit::UICollectionView& collection, const UIKit::IndexPath& indexPath) override
    {
        return collection.dequeueReusableCell("Cell", indexPath);
    }
};

class ReturnCounter : public UIKit::UITextFieldDelegate {
public:
    bool textFieldShouldReturn(UIKit::UITextField&) override
    {
        ++returns;
        return true;
    }
    int returns { 0 };
};

class HostInputTest : public QuillTesting::RealTimeQuillTest, private Desktop::HostView::Client {
protected:
    void SetUp() override
    {
        if (!xServer.isRunning())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(gtk_init_check());
        Foundation::RunLoop::main().attachToGLibMainContext();
        window = UIKit::UIWindow::create(CGRect::make(0, 0, 390, 844));
        window->setBackgroundColor(UIKit::UIColor::white());
        window->makeKeyAndVisible();
        field = UIKit::UITextField::create(CGRect::make(20, 60, 350, 34));
        field->setDelegate(returns);
        window->addSubview(field);
        button = CountingControl::create(CGRect::make(20, 200, 120, 44));
        window->addSubview(button);
        pressable = UIKit::UIView::create(CGRect::make(20, 300, 120, 120));
        press = UIKit::UILongPressGestureRecognizer::create(pressTarget, UIKit::Selector("pressed:"));
        pressable->addGestureRecognizer(press);
        window->addSubview(pressable);
        grid = UIKit::UICollectionView::create(CGRect::make(0, 450, 390, 394));
        grid->registerClass<UIKit::UICollectionViewCell>("Cell");
        grid->setDataSource(items);
        window->addSubview(grid);

        view = std::make_unique<Desktop::HostView>(static_cast<Desktop::HostView::Client&>(*this));
        input = std::make_unique<Desktop::HostInput>(view->widget(), [this] { return window; });
        gtkWindow = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(gtkWindow), 390, 844);
        gtk_window_set_child(GTK_WINDOW(gtkWindow), view->widget());
        watchMarkers();
        gtk_window_present(GTK_WINDOW(gtkWindow));
        ASSERT_TRUE(runUntil([&] { view->update(); return view->statistics().paints > 0; }));
        xid = std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(gtkWindow))));
        gtk_widget_grab_focus(view->widget());
        xdotool("windowfocus --sync " + xid);
    }

    void TearDown() override
    {
        input.reset();
        if (gtkWindow)
            gtk_window_destroy(GTK_WINDOW(gtkWindow));
        view.reset();
    }

    std::shared_ptr<UIKit::UIWindow> hostedWindow() override { return window; }
    void hostViewDidResize(UIKit::CGSize, int) override { }

    // Real X input, in order through the X server; returns once GTK has
    // handled all of it. A marker key follows the input (and stands wherever
    // `mark` is in the arguments); the window takes each marker off before
    // the host sees it, and calls `atMark` then: between the input before the
    // marker and the input after it.
    static constexpr const char* mark = " key F12 ";
    void xdotool(const std::string& arguments, const std::function<void()>& atMark = {})
    {
        m_atMark = atMark;
        auto expected = m_marks + 1;
        for (auto at = arguments.find(mark); at != std::string::npos; at = arguments.find(mark, at + 1))
            ++expected;
        // Its own command: "type" takes every argument after it as text.
        ASSERT_EQ(std::system(("xdotool " + arguments + " >/dev/null 2>&1 && xdotool" + mark + ">/dev/null 2>&1").c_str()), 0) << arguments;
        EXPECT_TRUE(runUntil([&] { view->update(); return m_marks >= expected; })) << "GTK never saw the input: " << arguments;
        m_atMark = {};
    }

    // Runs the loop until `done` holds: for what the input starts and
    // finishes later (the clipboard's contents, a long press's hold).
    bool eventually(const std::function<bool()>& done)
    {
        return runUntil([&] { view->update(); return done(); });
    }

    void click(double x, double y) { xdotool("mousemove --window " + xid + " " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " click 1"); }

    UIKit::UITextRange selection() const { return field->selectedRange(); }

    QuillTesting::PrivateXServer xServer;
    std::shared_ptr<UIKit::UIWindow> window;
    std::shared_ptr<UIKit::UITextField> field;
    std::shared_ptr<ReturnCounter> returns = std::make_shared<ReturnCounter>();
    std::shared_ptr<CountingControl> button;
    std::shared_ptr<UIKit::UIView> pressable;
    std::shared_ptr<UIKit::UILongPressGestureRecognizer> press;
    std::shared_ptr<PressTarget> pressTarget = PressTarget::make();
    std::shared_ptr<ManyItems> items = std::make_shared<ManyItems>();
    std::shared_ptr<UIKit::UICollectionView> grid;
    std::unique_ptr<Desktop::HostView> view;
    std::unique_ptr<Desktop::HostInput> input;
    GtkWidget* gtkWindow { nullptr };
    std::string xid;

private:
    void watchMarkers()
    {
        GtkEventController* markers = gtk_event_controller_legacy_new();
        gtk_event_controller_set_propagation_phase(markers, GTK_PHASE_CAPTURE);
        g_signal_connect(markers, "event", G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event, gpointer data) -> gboolean {
            auto type = gdk_event_get_event_type(event);
            if ((type != GDK_KEY_PRESS && type != GDK_KEY_RELEASE) || gdk_key_event_get_keyval(event) != GDK_KEY_F12)
                return GDK_EVENT_PROPAGATE;
            auto* test = static_cast<HostInputTest*>(data);
            if (type == GDK_KEY_PRESS) {
                ++test->m_marks;
                if (test->m_atMark)
                    test->m_atMark();
            }
            return GDK_EVENT_STOP;
        }), this);
        gtk_widget_add_controller(gtkWindow, markers);
    }

    int m_marks { 0 };
    std::function<void()> m_atMark;
};

TEST_F(HostInputTest, AClickTapsWhatIsUnderThePointerAndAHeldPressIsALongPress)
{
    click(80, 222);
    EXPECT_EQ(button->taps, 1);
    click(300, 500); // nothing there
    EXPECT_EQ(button->taps, 1);
    // The button shows itself pressed while the pointer's button is down on
    // it (looked at between the press and the release, which come as a
    // click's do: held half a second, the press would be a long press).
    std::vector<bool> highlighted;
    xdotool("mousemove --window " + xid + " 80 222 mousedown 1" + mark + "mouseup 1", [&] { highlighted.push_back(button->isHighlighted()); });
    EXPECT_EQ(highlighted, (std::vector<bool> { true, false }));
    EXPECT_EQ(button->taps, 2);

    // Held still: a long press once the hold is long enough, and no tap.
    xdotool("mousemove --window " + xid + " 80 360 mousedown 1");
    EXPECT_TRUE(eventually([&] { return pressTarget->actions >= 1; })) << "no long press while held";
    xdotool("mouseup 1");
    EXPECT_TRUE(eventually([&] { return pressTarget->actions >= 2; })); // began, ended
    EXPECT_EQ(button->taps, 2);
}

TEST_F(HostInputTest, TypingAndEditingKeysEditTheFirstResponder)
{
    // Xvfb's keymap types ASCII; the field already holds a two-byte character.
    field->setText("hello wö");
    ASSERT_TRUE(field->becomeFirstResponder());
    xdotool("type --delay 30 'rld'");
    EXPECT_EQ(field->text(), "hello wörld");

    xdotool("key BackSpace");
    EXPECT_EQ(field->text(), "hello wörl");
    xdotool("key Left Left Left");
    EXPECT_EQ(selection(), (UIKit::UITextRange { 7, 0 })); // before "ö" (two bytes)
    xdotool("key shift+Left shift+Left");
    EXPECT_EQ(selection(), (UIKit::UITextRange { 5, 2 }));
    xdotool("key shift+Right"); // the selection shrinks towards where it started
    EXPECT_EQ(selection(), (UIKit::UITextRange { 6, 1 }));
    xdotool("key Delete");
    EXPECT_EQ(field->text(), "hello örl");
    xdotool("key Home");
    EXPECT_EQ(selection(), (UIKit::UITextRange { 0, 0 }));
    xdotool("key Delete");
    EXPECT_EQ(field->text(), "ello örl");
    xdotool("key shift+End");
    EXPECT_EQ(selection(), (UIKit::UITextRange { 0, 9 }));

    // Copy and paste through the clipboard (read back in its own time); cut
    // leaves nothing behind.
    xdotool("key ctrl+a ctrl+c End");
    xdotool("key ctrl+v");
    eventually([&] { return field->text() == "ello örlello örl"; });
    EXPECT_EQ(field->text(), "ello örlello örl");
    xdotool("key ctrl+a");
    EXPECT_EQ(selection(), (UIKit::UITextRange { 0, 18 }));
    xdotool("key ctrl+x");
    EXPECT_EQ(field->text(), "");
    xdotool("key ctrl+v");
    eventually([&] { return field->text() == "ello örlello örl"; });
    EXPECT_EQ(field->text(), "ello örlello örl");

    xdotool("key Return");
    EXPECT_EQ(returns->returns, 1);
    xdotool("key Escape");
    EXPECT_FALSE(field->isFirstResponder());
    xdotool("type --delay 30 'x'");
    EXPECT_EQ(field->text(), "ello örlello örl"); // no first responder: typing goes nowhere
}

TEST_F(HostInputTest, TheWheelAndADragScrollWhatIsUnderThePointer)
{
    xdotool("mousemove --window " + xid + " 200 600 click 5 click 5");
    EXPECT_EQ(grid->contentOffset().y, 100); // two wheel steps down
    xdotool("click 4");
    EXPECT_EQ(grid->contentOffset().y, 50);
    // A drag: the content follows the pointer, and no tap ends it.
    auto taps = button->taps;
    xdotool("mousemove --window " + xid + " 200 760 mousedown 1 mousemove --window " + xid + " 200 700 mousemove --window " + xid + " 200 640 mouseup 1");
    EXPECT_EQ(grid->contentOffset().y, 170);
    EXPECT_EQ(button->taps, taps);
    // Over something that does not scroll, the wheel moves nothing.
    xdotool("mousemove --window " + xid + " 200 100 click 5");
    EXPECT_EQ(grid->contentOffset().y, 170);
}

} // namespace
