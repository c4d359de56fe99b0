/*
 * Runs a text field's editing session, input and drawing. becomeFirstResponder() and
 * resignFirstResponder() ask the delegate first, and both resigning and endEditingForced() go
 * through finishEditing(), which hides the keyboard unless the file-wide s_handingOver flag says
 * another field is taking over. Typing and backspace go through replace(), which lets the delegate
 * veto the change, edits the bytes, puts the caret after the insertion and sends editingChanged;
 * setText() and pressClear() set the text directly. draw() reads the same text, selection and
 * editing state to paint the line, selection tint and caret.
 */
#include "UIKit/UITextField.h"

#include "CoreGraphics/CGContext.h"
#include "UIKit/MainThread.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UIFont.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace UIKit {

namespace {

// Set while a field takes over editing from another, so the keyboard stays up.
bool s_handingOver = false;

} // namespace

std::shared_ptr<UITextField> UITextField::create(CGRect frame)
{
    requireMainThread("UITextField.init");
    return std::shared_ptr<UITextField>(new UITextField(frame));
}

void UITextField::setText(std::optional<std::string> text)
{
    requireMainThread("UITextField.text");
    m_text = text.value_or(std::string());
    // A null text becomes the empty string, and the caret goes to the end with nothing selected.
    m_selection = { m_text.size(), 0 };
    setNeedsDisplay();
}

void UITextField::setAttributedPlaceholder(std::optional<std::string> placeholder, std::optional<UIColor> foregroundColor)
{
    requireMainThread("UITextField.attributedPlaceholder");
    m_placeholder = std::move(placeholder);
    m_placeholderColor = foregroundColor;
    setNeedsDisplay();
}

bool UITextField::canBecomeFirstResponder() const
{
    return isEnabled();
}

bool UITextField::becomeFirstResponder()
{
    requireMainThread("UITextField.becomeFirstResponder");
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    // Holds this field alive while delegate callbacks and sent actions run, since they may drop
    // the last other reference to it.
    auto keep = shared_from_this();
    auto delegate = this->delegate();
    if (delegate && !delegate->textFieldShouldBeginEditing(*this))
        return false;
    // If a field's finishEditing() runs inside the base call below, it sees this flag and leaves
    // the keyboard up.
    s_handingOver = true;
    bool became = UIControl::becomeFirstResponder();
    s_handingOver = false;
    if (!became)
        return false;
    m_editing = true;
    UIKeyboard::show();
    // The selection stays as it is (setText leaves the caret at the end), so
    // text selected before editing begins is replaced by what is typed.
    if (m_clearsOnBeginEditing) {
        m_text.clear();
        m_selection = {};
    }
    if (delegate)
        delegate->textFieldDidBeginEditing(*this);
    sendActions(Event::editingDidBegin);
    return true;
}

bool UITextField::resignFirstResponder()
{
    requireMainThread("UITextField.resignFirstResponder");
    // When this field is not first responder, the base class answers and the delegate is not
    // asked.
    if (!isFirstResponder())
        return UIControl::resignFirstResponder();
    auto keep = shared_from_this();
    auto delegate = this->delegate();
    if (delegate && !delegate->textFieldShouldEndEditing(*this))
        return false;
    finishEditing();
    return true;
}

void UITextField::endEditingForced()
{
    requireMainThread("UITextField.endEditing");
    if (!isFirstResponder())
        return;
    auto keep = shared_from_this();
    finishEditing();
}

void UITextField::finishEditing()
{
    // Sets m_editing to false whether the base resign succeeds or not.
    UIControl::resignFirstResponder();
    m_editing = false;
    if (!s_handingOver)
        UIKeyboard::hide();
    if (auto delegate = this->delegate())
        delegate->textFieldDidEndEditing(*this);
    sendActions(Event::editingDidEnd);
}

void UITextField::setSelectedRange(UITextRange range)
{
    requireMainThread("UITextField.selectedTextRange");
    // Both ends are clamped to the text: with 5 bytes of text, {7, 3} becomes {5, 0} and {2, 10}
    // becomes {2, 3}.
    range.location = std::min(range.location, m_text.size());
    range.length = std::min(range.length, m_text.size() - range.location);
    m_selection = range;
    if (auto delegate = this->delegate())
        delegate->textFieldDidChangeSelection(*this);
}

void UITextField::selectAll()
{
    setSelectedRange({ 0, m_text.size() });
}

bool UITextField::replace(UITextRange range, const std::string& replacement)
{
    auto keep = shared_from_this();
    if (auto delegate = this->delegate(); delegate && !delegate->shouldChangeCharactersIn(*this, range, replacement))
        return false;
    // Typing "xy" over "abc" with {1, 1} selected gives "axyc" and leaves the caret at byte 3.
    m_text.replace(range.location, range.length, replacement);
    m_selection = { range.location + replacement.size(), 0 };
    setNeedsDisplay();
    sendActions(Event::editingChanged);
    return true;
}

bool UITextField::tap()
{
    if (!UIControl::tap())
        return false;
    // Answers true after a successful base tap even when the delegate refuses to begin editing.
    if (!m_editing)
        becomeFirstResponder();
    return true;
}

bool UITextField::typeText(const std::string& text)
{
    requireMainThread("UITextField.typeText");
    // Returns false here, so the delegate is not asked and no editing begins, for a hidden field
    // or one that takes no touches.
    if (isHidden() || !isUserInteractionEnabled())
        return false;
    if (!m_editing && !becomeFirstResponder())
        return false;
    return replace(m_selection, text);
}

bool UITextField::deleteBackward()
{
    requireMainThread("UITextField.deleteBackward");
    if (!m_editing)
        return false;
    if (m_selection.length > 0)
        return replace(m_selection, {});
    if (m_selection.location == 0)
        return false;
    // Back over one whole UTF-8 character.
    std::size_t start = m_selection.location - 1;
    // UTF-8 continuation bytes match 10xxxxxx. In "aé" (61 C3 A9) with the caret at 3, start steps
    // from 2 (A9) back to 1 (C3), and {1, 2} is removed.
    while (start > 0 && (static_cast<unsigned char>(m_text[start]) & 0xC0) == 0x80)
        --start;
    return replace({ start, m_selection.location - start }, {});
}

bool UITextField::pressReturn()
{
    requireMainThread("UITextField.pressReturn");
    auto keep = shared_from_this();
    bool result = true;
    if (auto delegate = this->delegate())
        result = delegate->textFieldShouldReturn(*this);
    // Editing does not end here; ending it is left to whatever handles editingDidEndOnExit.
    if (result)
        sendActions(Event::editingDidEndOnExit);
    return result;
}

bool UITextField::pressClear()
{
    requireMainThread("UITextField.pressClear");
    // Returns false on empty text without asking the delegate.
    if (m_text.empty())
        return false;
    auto keep = shared_from_this();
    if (auto delegate = this->delegate(); delegate && !delegate->textFieldShouldClear(*this))
        return false;
    m_text.clear();
    m_selection = {};
    setNeedsDisplay();
    sendActions(Event::editingChanged);
    return true;
}

void UITextField::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIControl::automationProperties(into);
    // Secure text becomes one asterisk per byte, so "é" reads as "**".
    into["text"] = m_secureTextEntry ? std::string(m_text.size(), '*') : m_text;
    if (m_placeholder)
        into["placeholder"] = *m_placeholder;
    into["editing"] = m_editing;
}

void UITextField::draw(CoreGraphics::CGContext& context, CGRect)
{
    static const UIColor placeholderGrey { 0.24, 0.24, 0.26, 0.3 };
    static const UIColor caretColour { 0, 0.478, 1, 1 };
    static const UIColor selectionColour { 0, 0.478, 1, 0.25 };
    constexpr CGFloat inset = 6;
    auto fontHeld = m_font ? m_font : UIFont::systemFont(17);
    const UIFont& font = *fontHeld;
    // A bordered field insets the text 6 points on each side; a zero or negative width draws
    // nothing.
    CGRect area = bounds().insetBy(m_borderStyle == UITextBorderStyle::none ? 0 : inset, 0);
    if (area.size.width <= 0)
        return;
    CGFloat lineHeight = font.lineHeight();
    CGFloat top = area.origin.y + (area.size.height - lineHeight) / 2;

    if (m_borderStyle != UITextBorderStyle::none) {
        auto border = CoreGraphics::CGColor { 0.78, 0.78, 0.80, 1 };
        cairo_t* cr = context.cairo();
        cairo_save(cr);
        cairo_set_source_rgba(cr, border.red, border.green, border.blue, border.alpha);
        cairo_set_line_width(cr, 1);
        // The half-point inset puts the 1-point stroke fully inside the bounds.
        CGRect b = bounds().insetBy(0.5, 0.5);
        cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
        cairo_stroke(cr);
        cairo_restore(cr);
    }

    // While editing, an empty field shows the caret instead of the placeholder.
    if (m_text.empty() && !m_editing) {
        if (m_placeholder && !m_placeholder->empty())
            drawText(context, *m_placeholder, font, m_placeholderColor.value_or(placeholderGrey).cgColor(),
                CGRect::make(area.origin.x, top, area.size.width, lineHeight), NSTextAlignment::left);
        return;
    }

    // Secure entry shows one bullet per character; offsets map through the prefix.
    auto shown = [&](std::size_t bytes) {
        if (!m_secureTextEntry)
            return m_text.substr(0, bytes);
        std::string bullets;
        for (std::size_t i = 0; i < bytes && i < m_text.size(); ++i) {
            // Counts one bullet per lead byte of the prefix, so offsets into the real text map to
            // widths of the bullets shown.
            if ((static_cast<unsigned char>(m_text[i]) & 0xC0) != 0x80)
                bullets += "\u2022";
        }
        return bullets;
    };
    auto xOf = [&](std::size_t bytes) { return sizeOfText(shown(bytes), font).width; };
    std::string line = shown(m_text.size());
    // The caret sits at the end of the selection.
    CGFloat caretX = xOf(m_selection.location + m_selection.length);
    // Keep the caret in view: the line moves left when the caret would pass the right edge.
    CGFloat shift = m_editing ? std::max<CGFloat>(0, caretX - (area.size.width - 2)) : 0;

    context.saveGState();
    context.clip(bounds());
    // Drawing begins shift points left of the area, so the line scrolls under the clip set at the
    // bounds.
    CGFloat x0 = area.origin.x - shift;
    if (m_editing && m_selection.length > 0) {
        CGFloat from = xOf(m_selection.location);
        context.setFillColor(selectionColour.cgColor());
        // The tint spans from the selection's start to its end (caretX) on the shifted line.
        context.fill(CGRect::make(x0 + from, top, caretX - from, lineHeight));
    }
    // The rect is widened to at least the whole line's width, so the byClipping mode cuts nothing
    // before the bounds clip does.
    drawText(context, line, font, m_textColor.value_or(UIColor::black()).cgColor(),
        CGRect::make(x0, top, std::max(area.size.width + shift, sizeOfText(line, font).width + 1), lineHeight), NSTextAlignment::left,
        NSLineBreakMode::byClipping);
    if (m_editing && m_selection.length == 0) {
        context.setFillColor(caretColour.cgColor());
        // Flooring puts the caret on a whole point, and the caret shows only when nothing is
        // selected.
        context.fill(CGRect::make(std::floor(x0 + caretX), top, 2, lineHeight));
    }
    context.restoreGState();
}

} // namespace UIKit
