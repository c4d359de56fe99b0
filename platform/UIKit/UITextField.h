// UITextField: a one-line editable text with a placeholder, a delegate and
// the keyboard's settings.
//
// Editing follows the platform's order: becomeFirstResponder() asks the
// delegate (textFieldShouldBeginEditing), then reports
// textFieldDidBeginEditing and the editingDidBegin event; resigning asks
// textFieldShouldEndEditing and reports textFieldDidEndEditing and
// editingDidEnd. The delegate is held weakly.
//
// There is no keyboard here: hosts and tests type through typeText() (as
// the keyboard inserts text: the delegate may refuse each change, the text
// replaces the selection, editingChanged is sent), pressReturn() (the return
// key: textFieldShouldReturn, then editingDidEndOnExit) and pressClear()
// (the clear button). The selection is a range of bytes of the UTF-8 text.
//
// Main thread only.
#pragma once

#include "UIKit/UIColor.h"
#include "UIKit/UIControl.h"

#include <memory>
#include <optional>
#include <string>

namespace UIKit {

class UIFont;
class UITextField;

// A range of the text, in bytes of its UTF-8 form.
struct UITextRange {
    std::size_t location { 0 };
    std::size_t length { 0 };
    bool operator==(const UITextRange&) const = default;
};

class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField&) { return true; }
    virtual void textFieldDidBeginEditing(UITextField&) { }
    virtual bool textFieldShouldEndEditing(UITextField&) { return true; }
    virtual void textFieldDidEndEditing(UITextField&) { }
    // textField:shouldChangeCharactersInRange:replacementString:
    virtual bool shouldChangeCharactersIn(UITextField&, UITextRange, const std::string&) { return true; }
    virtual void textFieldDidChangeSelection(UITextField&) { }
    virtual bool textFieldShouldClear(UITextField&) { return true; }
    virtual bool textFieldShouldReturn(UITextField&) { return true; }
};

enum class UIReturnKeyType { defaultKey, go, google, join, next, route, search, send, yahoo, done, emergencyCall, continueKey };
enum class UIKeyboardType { defaultType, asciiCapable, numbersAndPunctuation, URL, numberPad, phonePad, namePhonePad, emailAddress, decimalPad, twitter, webSearch, asciiCapableNumberPad };
enum class UITextAutocorrectionType { defaultType, no, yes };
enum class UITextAutocapitalizationType { none, words, sentences, allCharacters };
enum class UITextFieldViewMode { never, whileEditing, unlessEditing, always };
enum class UITextBorderStyle { none, line, bezel, roundedRect };

class UITextField : public UIControl {
public:
    static std::shared_ptr<UITextField> create(CGRect frame = CGRect::zero());

    // Never absent: an empty field answers "".
    std::optional<std::string> text() const { return m_text; }
    void setText(std::optional<std::string> text);
    const std::optional<std::string>& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::optional<std::string> placeholder) { m_placeholder = std::move(placeholder); setNeedsDisplay(); }
    // The attributed placeholder's one attribute the app uses: its colour.
    const std::optional<UIColor>& placeholderColor() const { return m_placeholderColor; }
    void setAttributedPlaceholder(std::optional<std::string> placeholder, std::optional<UIColor> foregroundColor);

    const std::optional<UIColor>& textColor() const { return m_textColor; }
    void setTextColor(std::optional<UIColor> color) { m_textColor = color; setNeedsDisplay(); }
    const std::shared_ptr<UIFont>& font() const { return m_font; }
    void setFont(std::shared_ptr<UIFont> font) { m_font = std::move(font); setNeedsDisplay(); }

    std::shared_ptr<UITextFieldDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UITextFieldDelegate>& delegate) { m_delegate = delegate; }

    UIReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(UIReturnKeyType type) { m_returnKeyType = type; }
    UIKeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(UIKeyboardType type) { m_keyboardType = type; }
    UITextAutocorrectionType autocorrectionType() const { return m_autocorrectionType; }
    void setAutocorrectionType(UITextAutocorrectionType type) { m_autocorrectionType = type; }
    UITextAutocapitalizationType autocapitalizationType() const { return m_autocapitalizationType; }
    void setAutocapitalizationType(UITextAutocapitalizationType type) { m_autocapitalizationType = type; }
    UITextFieldViewMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(UITextFieldViewMode mode) { m_clearButtonMode = mode; }
    UITextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(UITextBorderStyle style) { m_borderStyle = style; }
    bool isSecureTextEntry() const { return m_secureTextEntry; }
    void setSecureTextEntry(bool secure) { m_secureTextEntry = secure; }
    bool clearsOnBeginEditing() const { return m_clearsOnBeginEditing; }
    void setClearsOnBeginEditing(bool clears) { m_clearsOnBeginEditing = clears; }

    bool isEditing() const { return m_editing; }
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Ends editing even when the delegate asks to keep it (UIView::endEditing(true)).
    void endEditingForced();

    UITextRange selectedRange() const { return m_selection; }
    void setSelectedRange(UITextRange range);
    void selectAll();

    // Keyboard input for hosts and tests. typeText() starts editing when
    // needed and answers whether the text was inserted; pressReturn()
    // answers the delegate's textFieldShouldReturn; pressClear() whether it cleared.
    bool typeText(const std::string& text);
    bool deleteBackward();
    bool pressReturn();
    bool pressClear();

    // A finger's tap also starts editing, as touching a field does.
    bool tap() override;

    void automationProperties(Foundation::Value::Dictionary& into) const override;
    // The text (bullets for secure entry) or the placeholder in grey, on one
    // line, centred vertically; while editing, the selection on a light
    // tint and the caret, with the line shifted so that the caret stays in view.
    void draw(CoreGraphics::CGContext&, CGRect) override;

protected:
    explicit UITextField(CGRect frame) : UIControl(frame) { }

private:
    bool replace(UITextRange range, const std::string& replacement);
    void finishEditing();

    std::string m_text;
    std::optional<std::string> m_placeholder;
    std::optional<UIColor> m_placeholderColor;
    std::optional<UIColor> m_textColor;
    std::shared_ptr<UIFont> m_font;
    std::weak_ptr<UITextFieldDelegate> m_delegate;
    UIReturnKeyType m_returnKeyType { UIReturnKeyType::defaultKey };
    UIKeyboardType m_keyboardType { UIKeyboardType::defaultType };
    UITextAutocorrectionType m_autocorrectionType { UITextAutocorrectionType::defaultType };
    UITextAutocapitalizationType m_autocapitalizationType { UITextAutocapitalizationType::sentences };
    UITextFieldViewMode m_clearButtonMode { UITextFieldViewMode::never };
    UITextBorderStyle m_borderStyle { UITextBorderStyle::none };
    bool m_secureTextEntry { false };
    bool m_clearsOnBeginEditing { false };
    bool m_editing { false };
    UITextRange m_selection;
};

} // namespace UIKit
