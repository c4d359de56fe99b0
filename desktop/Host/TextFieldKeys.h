// TextFieldKeys: the editing keys of a desktop keyboard on the first-responder
// text field: the caret and the selection (arrows, Home, End, with Shift to
// extend from where the selection started), Backspace and Delete, Ctrl+A to
// select all, and Ctrl+C, Ctrl+X, Ctrl+V with the clipboard. Typed text
// arrives through the input method (HostInput), not here.
//
// Offsets are bytes of the field's UTF-8 text; the caret moves by whole
// characters. A secure field is never copied or cut. Main thread only.
#pragma once

#include "WebKitGTK/GRefPtr.h"

#include <gtk/gtk.h>

#include <cstddef>
#include <memory>

namespace UIKit {
class UITextField;
}

namespace Desktop {

class TextFieldKeys {
public:
    explicit TextFieldKeys(GtkWidget* clipboardOwner);
    ~TextFieldKeys();
    TextFieldKeys(const TextFieldKeys&) = delete;
    TextFieldKeys& operator=(const TextFieldKeys&) = delete;

    // Handles the key for the first-responder text field; false when there
    // is none or the key is not an editing key.
    bool keyPressed(guint keyval, GdkModifierType state);

private:
    enum class Direction { backward, forward };
    void moveCaret(UIKit::UITextField&, std::size_t to, bool extend);
    static std::size_t step(const std::string& text, std::size_t from, Direction);
    void copySelection(UIKit::UITextField&);
    void paste();

    GtkWidget* m_owner;
    GRefPtr<GCancellable> m_cancellable;
    // Where a Shift selection started, while the field's selection is the one we set.
    std::weak_ptr<UIKit::UITextField> m_anchorField;
    std::size_t m_anchor { 0 };
    std::size_t m_focus { 0 };
};

} // namespace Desktop
