/*
 * Turns GTK key presses into edits of the first-responder UITextField: caret and selection
 * movement, deletion, select-all, and clipboard copy, cut and paste. keyPressed reads the field's
 * text and selection as UTF-8 byte offsets. It finds character boundaries with step and applies
 * moves through moveCaret, which keeps an anchor and a focus so that Shift extends from where the
 * selection began. Paste reads the clipboard asynchronously under m_cancellable, which the
 * destructor cancels.
 */
#include "Host/TextFieldKeys.h"

#include "UIKit/UIResponder.h"
#include "UIKit/UITextField.h"
#include "UIKit/UserInput.h"

#include <algorithm>

namespace Desktop {

namespace {

std::shared_ptr<UIKit::UITextField> editingField()
{
    return std::dynamic_pointer_cast<UIKit::UITextField>(UIKit::UIResponder::currentFirstResponder());
}

} // namespace

TextFieldKeys::TextFieldKeys(GtkWidget* clipboardOwner)
    : m_owner(clipboardOwner)
    , m_cancellable(adoptGRef(g_cancellable_new()))
{
}

TextFieldKeys::~TextFieldKeys()
{
    g_cancellable_cancel(m_cancellable.get());
}

// The offset is first clamped to the text's length. For "aé" (bytes a, C3, A9), stepping backward
// from 3 gives 1 and forward from 1 gives 3. g_utf8_find_next_char answers null on reaching the
// end, which falls back to the text's size.
std::size_t TextFieldKeys::step(const std::string& text, std::size_t from, Direction direction)
{
    from = std::min(from, text.size());
    if (direction == Direction::backward) {
        if (from == 0)
            return 0;
        const char* start = text.c_str();
        const char* previous = g_utf8_find_prev_char(start, start + from);
        return previous ? std::size_t(previous - start) : 0;
    }
    if (from >= text.size())
        return text.size();
    const char* start = text.c_str();
    const char* next = g_utf8_find_next_char(start + from, start + text.size());
    return next ? std::size_t(next - start) : text.size();
}

void TextFieldKeys::moveCaret(UIKit::UITextField& field, std::size_t to, bool extend)
{
    auto selection = field.selectedRange();
    auto self = std::static_pointer_cast<UIKit::UITextField>(field.shared_from_this());
    // The remembered anchor counts only for the same field, and only while the field's selection
    // is still exactly the range anchor and focus describe. A click or an edit elsewhere restarts
    // from the current selection, with the anchor at its start and the focus at its end.
    bool anchorHolds = m_anchorField.lock() == self
        && selection == UIKit::UITextRange { std::min(m_anchor, m_focus), std::max(m_anchor, m_focus) - std::min(m_anchor, m_focus) };
    if (!anchorHolds) {
        m_anchorField = self;
        m_anchor = selection.location;
        m_focus = selection.location + selection.length;
    }
    // Example: a selection {2,3} gives anchor 2 and focus 5. Shift+Left steps the focus to 4, and
    // the selection becomes {2,2}.
    m_focus = to;
    if (!extend)
        m_anchor = to;
    auto from = std::min(m_anchor, m_focus);
    field.setSelectedRange({ from, std::max(m_anchor, m_focus) - from });
}

bool TextFieldKeys::keyPressed(guint keyval, GdkModifierType state)
{
    auto field = editingField();
    if (!field)
        return false;
    bool shift = state & GDK_SHIFT_MASK;
    bool control = state & GDK_CONTROL_MASK;
    const std::string text = field->text().value_or(std::string());
    auto selection = field->selectedRange();
    std::size_t start = selection.location, end = selection.location + selection.length;

    if (control) {
        // Lowering the keyval lets Ctrl+Shift+C or Caps Lock still match the letters.
        switch (gdk_keyval_to_lower(keyval)) {
        case GDK_KEY_a:
            field->selectAll();
            return true;
        case GDK_KEY_c:
            copySelection(*field);
            return true;
        case GDK_KEY_x:
            // With an empty selection or a secure field, the key is consumed and nothing changes.
            if (selection.length > 0 && !field->isSecureTextEntry()) {
                copySelection(*field);
                field->deleteBackward();
            }
            return true;
        case GDK_KEY_v:
            paste();
            return true;
        default:
            return false;
        }
    }

    switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        // Without Shift, a selection collapses to its start. With Shift on the remembered field,
        // the focus end moves, so the selection grows or shrinks from that end.
        if (!shift && selection.length > 0)
            moveCaret(*field, start, false);
        else
            moveCaret(*field, step(text, shift && m_anchorField.lock() == field ? m_focus : start, Direction::backward), shift);
        return true;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        if (!shift && selection.length > 0)
            moveCaret(*field, end, false);
        else
            moveCaret(*field, step(text, shift && m_anchorField.lock() == field ? m_focus : end, Direction::forward), shift);
        return true;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
    // Up and Down act like Home and End on the field's single line.
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        moveCaret(*field, 0, shift);
        return true;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        moveCaret(*field, text.size(), shift);
        return true;
    case GDK_KEY_BackSpace:
        UIKit::UserInput::pressBackspace();
        return true;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
        // Delete with no selection selects the next character and removes it through
        // deleteBackward. At the end of the text there is nothing to select, and the key is still
        // consumed.
        if (selection.length == 0) {
            auto next = step(text, start, Direction::forward);
            if (next == start)
                return true;
            field->setSelectedRange({ start, next - start });
        }
        field->deleteBackward();
        return true;
    default:
        return false;
    }
}

void TextFieldKeys::copySelection(UIKit::UITextField& field)
{
    auto selection = field.selectedRange();
    if (selection.length == 0 || field.isSecureTextEntry())
        return;
    auto text = field.text().value_or(std::string()).substr(selection.location, selection.length);
    gdk_clipboard_set_text(gtk_widget_get_clipboard(m_owner), text.c_str());
}

void TextFieldKeys::paste()
{
    gdk_clipboard_read_text_async(gtk_widget_get_clipboard(m_owner), m_cancellable.get(),
        +[](GObject* clipboard, GAsyncResult* result, gpointer) {
            char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(clipboard), result, nullptr);
            if (!text)
                return; // cancelled, or nothing textual on the clipboard
            // A field takes one line: line breaks become spaces.
            std::string line = text;
            g_free(text);
            // Each CR and LF becomes its own space, so "a\r\nb" is typed as "a  b".
            std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
            if (!line.empty())
                UIKit::UserInput::typeText(line);
        },
        nullptr);
}

} // namespace Desktop
