#include "UIKit/UITextField.h"

#include "UIKit/MainThread.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UIFont.h"

#include <algorithm>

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
    auto keep = shared_from_this();
    auto delegate = this->delegate();
    if (delegate && !delegate->textFieldShouldBeginEditing(*this))
        return false;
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
    m_text.replace(range.location, range.length, replacement);
    m_selection = { range.location + replacement.size(), 0 };
    setNeedsDisplay();
    sendActions(Event::editingChanged);
    return true;
}

bool UITextField::typeText(const std::string& text)
{
    requireMainThread("UITextField.typeText");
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
    if (result)
        sendActions(Event::editingDidEndOnExit);
    return result;
}

bool UITextField::pressClear()
{
    requireMainThread("UITextField.pressClear");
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
    into["text"] = m_secureTextEntry ? std::string(m_text.size(), '*') : m_text;
    if (m_placeholder)
        into["placeholder"] = *m_placeholder;
    into["editing"] = m_editing;
}

} // namespace UIKit
