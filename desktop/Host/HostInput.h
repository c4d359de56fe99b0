// HostInput: the real pointer and keyboard of the desktop window, turned into
// the UIKit input that the automation channel sends (UserInput.h), so there
// is one input path.
//
//  - A primary-button click (press and release without a drag) is a tap at
//    that point of the key window; a press held still for `longPressDelay`
//    is a long press of the view under it (no tap follows). While the
//    button is down, the control under the pointer shows itself highlighted.
//  - The wheel, and a drag with the primary button, scroll the nearest
//    collection or table view under the pointer.
//  - Keys go to the first-responder text field through GTK's input method
//    (GtkIMContext: compose sequences and input methods work): committed
//    text is typed; Return fires the field's return action; Escape ends
//    editing; the caret, selection, deletion and clipboard keys are
//    TextFieldKeys'. Over an alert or action sheet, Return chooses its default
//    action and Escape its cancel action.
// Input over a web view goes to WebKit, which owns that widget, unless views
// of the window cover the page (an alert over it): then it comes here (HostView).
//
// Main thread only.
#pragma once

#include "Host/TextFieldKeys.h"
#include "WebKitGTK/GRefPtr.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

namespace UIKit {
class UIAlertController;
class UIControl;
class UIWindow;
}

namespace Desktop {

class HostInput {
public:
    static constexpr double longPressDelay = 0.5; // seconds

    // `window` answers the key window when input arrives.
    HostInput(GtkWidget* target, std::function<std::shared_ptr<UIKit::UIWindow>()> window);
    ~HostInput();
    HostInput(const HostInput&) = delete;
    HostInput& operator=(const HostInput&) = delete;

private:
    void pressed(double x, double y);
    void released(double x, double y);
    void longPressed(double x, double y);
    void dragged(double dx, double dy);
    bool scrolled(double x, double y, double dx, double dy);
    bool keyPressed(guint keyval, GdkModifierType state);
    void committed(const char* text);
    std::shared_ptr<UIKit::UIAlertController> topmostAlert() const;
    void addController(GtkEventController*);
    void endHighlight();

    GtkWidget* m_target; // cleared if the widget goes first
    std::vector<GtkEventController*> m_controllers; // owned by the widget
    std::function<std::shared_ptr<UIKit::UIWindow>()> m_window;
    GRefPtr<GtkIMContext> m_inputMethod;
    TextFieldKeys m_textKeys;
    std::weak_ptr<UIKit::UIControl> m_highlighted;
    bool m_longPressed { false };
    bool m_dragging { false };
    double m_dragX { 0 }, m_dragY { 0 };
    double m_pressX { 0 }, m_pressY { 0 };
    double m_pointerX { 0 }, m_pointerY { 0 };
};

} // namespace Desktop
