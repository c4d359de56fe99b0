/*
 * Turns GTK gestures and keys on one widget into UIKit input through UserInput. A click gesture
 * gives press and release, a long-press gesture gives long presses, a drag gesture scrolls from
 * the press point, a scroll controller scrolls at the last tracked pointer position, and a key
 * controller fed through an input-method context sends Return and Escape to an alert or the first
 * responder and the other keys to TextFieldKeys. Press, long press and drag share state: `pressed`
 * clears `m_longPressed`, drag-begin clears `m_dragging`, and `released` taps only when neither
 * got set. Every controller goes through `addController`, so the destructor can remove each one
 * before the widget could call back into a freed object.
 */
#include "Host/HostInput.h"

#include "UIKit/UIAlertController.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIWindow.h"
#include "UIKit/UserInput.h"

#include <cmath>

namespace Desktop {

namespace {

// A press that moves further than this (points) is a drag, not a tap.
constexpr double dragThreshold = 8;

} // namespace

HostInput::HostInput(GtkWidget* target, std::function<std::shared_ptr<UIKit::UIWindow>()> window)
    : m_target(target)
    , m_window(std::move(window))
    , m_inputMethod(adoptGRef(gtk_im_multicontext_new()))
    , m_textKeys(target)
{
    // The weak pointer nulls `m_target` if the widget is finalized first, which is what the
    // destructor checks before touching it.
    g_object_add_weak_pointer(G_OBJECT(m_target), reinterpret_cast<gpointer*>(&m_target));
    auto* click = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_PRIMARY);
    g_signal_connect(click, "pressed", G_CALLBACK(+[](GtkGestureClick*, int, double x, double y, gpointer self) {
        static_cast<HostInput*>(self)->pressed(x, y);
    }), this);
    g_signal_connect(click, "released", G_CALLBACK(+[](GtkGestureClick*, int, double x, double y, gpointer self) {
        static_cast<HostInput*>(self)->released(x, y);
    }), this);
    addController(GTK_EVENT_CONTROLLER(click));

    auto* press = gtk_gesture_long_press_new();
    // A factor of 1.0 keeps GTK's own long-press time; the long press handed to UIKit carries
    // `longPressDelay` separately.
    gtk_gesture_long_press_set_delay_factor(GTK_GESTURE_LONG_PRESS(press), 1.0);
    g_signal_connect(press, "pressed", G_CALLBACK(+[](GtkGestureLongPress*, double x, double y, gpointer self) {
        static_cast<HostInput*>(self)->longPressed(x, y);
    }), this);
    addController(GTK_EVENT_CONTROLLER(press));

    auto* drag = gtk_gesture_drag_new();
    g_signal_connect(drag, "drag-begin", G_CALLBACK(+[](GtkGestureDrag*, double, double, gpointer self) {
        auto* input = static_cast<HostInput*>(self);
        // Drag offsets are measured from the press point, so each drag starts below the threshold
        // with its last offset at zero.
        input->m_dragging = false;
        input->m_dragX = input->m_dragY = 0;
    }), this);
    g_signal_connect(drag, "drag-update", G_CALLBACK(+[](GtkGestureDrag*, double x, double y, gpointer self) {
        static_cast<HostInput*>(self)->dragged(x, y);
    }), this);
    addController(GTK_EVENT_CONTROLLER(drag));

    auto* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    // A scroll event has no position of its own, so the position kept by the motion controller
    // picks the view. A wheel step of 1 becomes 50 points. The return value tells GTK whether a
    // view took the scroll; a false lets the event go on.
    g_signal_connect(scroll, "scroll", G_CALLBACK(+[](GtkEventControllerScroll* controller, double dx, double dy, gpointer self) -> gboolean {
        // Wheel clicks come as whole steps; touchpads in surface pixels.
        double step = gtk_event_controller_scroll_get_unit(controller) == GDK_SCROLL_UNIT_WHEEL ? 50 : 1;
        auto* input = static_cast<HostInput*>(self);
        return input->scrolled(input->m_pointerX, input->m_pointerY, dx * step, dy * step);
    }), this);
    addController(scroll);

    auto* motion = gtk_event_controller_motion_new();
    // "enter" and "motion" pass the same arguments, so one handler keeps the last pointer position
    // for scrolling.
    auto track = +[](GtkEventControllerMotion*, double x, double y, gpointer self) {
        auto* input = static_cast<HostInput*>(self);
        input->m_pointerX = x;
        input->m_pointerY = y;
    };
    g_signal_connect(motion, "enter", G_CALLBACK(track), this);
    g_signal_connect(motion, "motion", G_CALLBACK(track), this);
    addController(motion);

    auto* keys = gtk_event_controller_key_new();
    // Keys pass through the input method before "key-pressed"; text it composes arrives through
    // the "commit" handler below, not as key presses.
    gtk_event_controller_key_set_im_context(GTK_EVENT_CONTROLLER_KEY(keys), m_inputMethod.get());
    g_signal_connect(keys, "key-pressed", G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer self) -> gboolean {
        return static_cast<HostInput*>(self)->keyPressed(keyval, state);
    }), this);
    addController(keys);
    gtk_im_context_set_client_widget(m_inputMethod.get(), target);
    auto* focus = gtk_event_controller_focus_new();
    // The input method follows the widget's focus, so composing stops when the window loses it.
    g_signal_connect(focus, "enter", G_CALLBACK(+[](GtkEventControllerFocus*, gpointer self) {
        gtk_im_context_focus_in(static_cast<HostInput*>(self)->m_inputMethod.get());
    }), this);
    g_signal_connect(focus, "leave", G_CALLBACK(+[](GtkEventControllerFocus*, gpointer self) {
        gtk_im_context_focus_out(static_cast<HostInput*>(self)->m_inputMethod.get());
    }), this);
    addController(focus);
    g_signal_connect(m_inputMethod.get(), "commit", G_CALLBACK(+[](GtkIMContext*, const char* text, gpointer self) {
        static_cast<HostInput*>(self)->committed(text);
    }), this);
}

HostInput::~HostInput()
{
    // The widget may outlive this object (a window is destroyed after its
    // input): its controllers, whose handlers point here, go first, so that
    // the focus leaving the widget later calls nothing that is gone.
    if (m_target) {
        for (auto* controller : m_controllers)
            gtk_widget_remove_controller(m_target, controller);
        g_object_remove_weak_pointer(G_OBJECT(m_target), reinterpret_cast<gpointer*>(&m_target));
    }
    // The commit handler is cut off here so that text committed later cannot reach this object
    // once it is gone.
    g_signal_handlers_disconnect_by_data(m_inputMethod.get(), this);
    gtk_im_context_set_client_widget(m_inputMethod.get(), nullptr);
}

void HostInput::addController(GtkEventController* controller)
{
    // Recorded before adding, so the destructor removes exactly the controllers this object put on
    // the widget.
    m_controllers.push_back(controller);
    gtk_widget_add_controller(m_target, controller);
}

void HostInput::pressed(double x, double y)
{
    // A new press starts a fresh gesture; the press point is kept as the place a later drag
    // scrolls.
    m_longPressed = false;
    m_pressX = x;
    m_pressY = y;
    // Focus goes to the widget on every press so the key controller receives the keys that follow.
    gtk_widget_grab_focus(m_target);
    // Any highlight left from an earlier press is cleared before `touchDown` answers the control
    // to highlight now.
    endHighlight();
    if (auto window = m_window())
        m_highlighted = UIKit::UserInput::touchDown(window, { x, y });
}

void HostInput::endHighlight()
{
    if (auto control = m_highlighted.lock())
        control->setHighlighted(false);
    m_highlighted.reset();
}

void HostInput::released(double x, double y)
{
    endHighlight();
    // A press that became a long press or a drag ends without a tap, but its highlight is cleared
    // either way.
    if (m_longPressed || m_dragging)
        return;
    if (auto window = m_window())
        UIKit::UserInput::tapAt(window, { x, y });
}

void HostInput::longPressed(double x, double y)
{
    // A drag already underway wins over a long press that fires later.
    if (m_dragging)
        return;
    auto window = m_window();
    if (!window)
        return;
    // The result decides whether the coming release is swallowed; it stays set until the next
    // press.
    m_longPressed = UIKit::UserInput::longPress(window->hitTest({ x, y }), Foundation::Seconds(longPressDelay));
    if (m_longPressed)
        endHighlight();
}

void HostInput::dragged(double x, double y)
{
    // A drag offset under 8 points is still a tap: an offset of (3, 4) is 5 points away. Once past
    // the threshold every update scrolls, even if the pointer comes back near the start.
    if (!m_dragging && std::hypot(x, y) < dragThreshold)
        return;
    m_dragging = true;
    endHighlight();
    // Deltas run from the previous update: offsets (10, 0) then (15, 0) give -10 and then -5 to
    // `scrolled`, the negation making the content follow the pointer.
    double dx = x - m_dragX, dy = y - m_dragY;
    m_dragX = x;
    m_dragY = y;
    // The content follows the pointer.
    scrolled(m_pressX, m_pressY, -dx, -dy);
}

bool HostInput::scrolled(double x, double y, double dx, double dy)
{
    auto window = m_window();
    if (!window)
        return false;
    // True only when a view under the point took the scroll.
    return UIKit::UserInput::scroll(window->hitTest({ x, y }), { dx, dy }).has_value();
}

std::shared_ptr<UIKit::UIAlertController> HostInput::topmostAlert() const
{
    auto window = m_window();
    if (!window)
        return nullptr;
    auto stack = window->presentationStack();
    if (stack.empty())
        return nullptr;
    // Only the last presented controller counts, and only while it is not on its way out.
    auto alert = std::dynamic_pointer_cast<UIKit::UIAlertController>(stack.back());
    return alert && !alert->isBeingDismissed() ? alert : nullptr;
}

bool HostInput::keyPressed(guint keyval, GdkModifierType state)
{
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        if (auto alert = topmostAlert())
            return alert->chooseDefaultAction();
        // Without an alert, Return goes to the first responder; the result says whether anything
        // took it.
        return UIKit::UserInput::pressReturn();
    case GDK_KEY_Escape: {
        if (auto alert = topmostAlert())
            return alert->chooseCancelAction();
        auto window = m_window();
        // With no alert and no first responder, Escape is left unhandled so GTK can pass it on.
        if (!window || !UIKit::UIResponder::currentFirstResponder())
            return false;
        window->endEditing(true);
        return true;
    }
    default:
        return m_textKeys.keyPressed(keyval, state);
    }
}

void HostInput::committed(const char* text)
{
    UIKit::UserInput::typeText(text);
}

} // namespace Desktop
