// UILabel: a view that shows text: one line, or as many as numberOfLines
// allows (0: as many as the text needs), wrapped at word boundaries.
//
// The text is drawn in the label's font and colour, aligned within the
// bounds and centred vertically. With adjustsFontSizeToFitWidth, text wider
// than the bounds is drawn in a smaller size, down to minimumScaleFactor of
// the font's size; what still does not fit is cut at the end as the line
// break mode says (an ellipsis by default) and clipped to the bounds. Text on several lines, or
// attributed text (its runs' colours and fonts, inline images), is laid out
// by pango and centred vertically as a block; text() of attributed text is
// its plain string.
// Main thread only.
#pragma once

#include "UIKit/NSAttributedString.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIView.h"

#include <memory>
#include <optional>
#include <string>

namespace UIKit {

class UILabel : public UIView {
public:
    static std::shared_ptr<UILabel> create(CGRect frame = CGRect::zero());

    const std::optional<std::string>& text() const { return m_text; }
    void setText(std::optional<std::string>);
    const std::optional<NSAttributedString>& attributedText() const { return m_attributedText; }
    void setAttributedText(std::optional<NSAttributedString>);
    const std::shared_ptr<UIFont>& font() const { return m_font; }
    void setFont(std::shared_ptr<UIFont>); // nullptr restores the default (system, 17)
    const UIColor& textColor() const { return m_textColor; }
    void setTextColor(std::optional<UIColor>); // none restores the default (black)
    NSTextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(NSTextAlignment);
    NSLineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(NSLineBreakMode);
    long numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(long lines);
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSize; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    CGFloat minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(CGFloat factor);

    // The font the text is drawn in within the current bounds (smaller than
    // font() when the size is adjusted to fit).
    std::shared_ptr<UIFont> fittingFont() const;

    void draw(CoreGraphics::CGContext&, CGRect) override;
    CGSize intrinsicContentSize() const override;
    CGSize sizeThatFits(CGSize) const override;
    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    explicit UILabel(CGRect frame);

private:
    bool laysOutAsBlock() const;
    NSAttributedString block() const;

    std::optional<std::string> m_text;
    std::optional<NSAttributedString> m_attributedText;
    std::shared_ptr<UIFont> m_font;
    UIColor m_textColor { UIColor::black() };
    NSTextAlignment m_alignment { NSTextAlignment::natural };
    NSLineBreakMode m_lineBreakMode { NSLineBreakMode::byTruncatingTail };
    long m_numberOfLines { 1 };
    bool m_adjustsFontSize { false };
    CGFloat m_minimumScaleFactor { 0 };
};

} // namespace UIKit
