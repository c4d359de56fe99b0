/*
 * Implements a text view: nib properties are routed to its setters, and each setter checks for the
 * main thread, stores the value and marks the view for redraw. draw, intrinsicContentSize and
 * sizeThatFits read that state. Plain one-line text is drawn through fittingFont and drawText.
 * Attributed or multi-line text is turned into an attributed string by block(), then measured and
 * drawn as one block centred vertically. setText and setAttributedText keep m_text and
 * m_attributedText consistent, so m_text holds the plain string whenever attributed text is set.
 */
#include "UIKit/UILabel.h"

#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"

#include <algorithm>
#include <cmath>

namespace UIKit {

// The nib value helpers of UIKit's class table.
std::optional<UIColor> nibColor(const NibValue&);
std::shared_ptr<UIFont> nibFont(const NibValue&);

namespace {

// Registers UILabel, as a subclass of UIView, under the name nibs use, with one adapter per nib
// property. Being a namespace-scope object, it registers during static initialisation, and only
// when this translation unit is linked in.
const ClassRegistration<UILabel, UIView> labelRegistration("UILabel", [](ClassBuilder<UILabel>& c) {
    c.property("text", [](UILabel& label, const NibValue& value) { label.setText(value.text()); })
        .property("textColor", [](UILabel& label, const NibValue& value) { label.setTextColor(nibColor(value)); })
        .property("font", [](UILabel& label, const NibValue& value) { label.setFont(nibFont(value)); })
        .property("textAlignment", [](UILabel& label, const NibValue& value) {
            // The chosen index is cast straight to NSTextAlignment, so this list's order has to
            // follow the enum's numbering.
            label.setTextAlignment(NSTextAlignment(value.toChoice({ "left", "center", "right", "justified", "natural" })));
        })
        .property("numberOfLines", [](UILabel& label, const NibValue& value) { label.setNumberOfLines(value.toInteger()); })
        .property("adjustsFontSizeToFitWidth",
            [](UILabel& label, const NibValue& value) { label.setAdjustsFontSizeToFitWidth(value.toBool()); })
        .property("minimumScaleFactor", [](UILabel& label, const NibValue& value) { label.setMinimumScaleFactor(value.toDouble()); });
});

} // namespace

namespace Detail {
// Referenced from UIImage.cpp so that this file (and the registration above)
// is linked wherever UIKit images are: nibs name the class only by its name.
extern const int labelClassAnchor;
const int labelClassAnchor = 0;
}

std::shared_ptr<UILabel> UILabel::create(CGRect frame)
{
    requireMainThread("UILabel::create");
    // Plain new is used rather than make_shared because the constructor is protected.
    return std::shared_ptr<UILabel>(new UILabel(frame));
}

UILabel::UILabel(CGRect frame)
    : UIView(frame)
    , m_font(UIFont::systemFont(17))
{
    // A new label starts with user interaction off, so it receives no touches until that is turned
    // back on.
    setUserInteractionEnabled(false);
}

void UILabel::setText(std::optional<std::string> text)
{
    requireMainThread("UILabel::setText");
    m_text = std::move(text);
    // Dropping the attributed text makes the plain string the one that is drawn; otherwise block()
    // would keep returning the old runs.
    m_attributedText.reset();
    setNeedsDisplay();
}

void UILabel::setAttributedText(std::optional<NSAttributedString> text)
{
    requireMainThread("UILabel::setAttributedText");
    // The plain string is copied before text is moved from, so text() keeps reporting the
    // attributed string's characters; nullopt clears both.
    m_text = text ? std::optional<std::string>(text->string()) : std::nullopt;
    m_attributedText = std::move(text);
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(long lines)
{
    requireMainThread("UILabel::setNumberOfLines");
    // Negative counts become 0, which means as many lines as the text needs; for example, -3 gives
    // 0.
    m_numberOfLines = std::max(0L, lines);
    setNeedsDisplay();
}

bool UILabel::laysOutAsBlock() const
{
    // Attributed text, or any line count other than exactly 1 (including 0), takes the block path
    // in draw and in sizing.
    return m_attributedText.has_value() || m_numberOfLines != 1;
}

NSAttributedString UILabel::block() const
{
    if (m_attributedText)
        return *m_attributedText;
    // Missing text gives an empty attributed string, but every caller here returns early on
    // missing text before calling this.
    return NSAttributedString(m_text.value_or(""));
}

void UILabel::setFont(std::shared_ptr<UIFont> font)
{
    requireMainThread("UILabel::setFont");
    // A null font is never stored, because draw and the sizing methods dereference m_font without
    // checking.
    m_font = font ? std::move(font) : UIFont::systemFont(17);
    setNeedsDisplay();
}

void UILabel::setTextColor(std::optional<UIColor> colour)
{
    requireMainThread("UILabel::setTextColor");
    m_textColor = colour.value_or(UIColor::black());
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment)
{
    requireMainThread("UILabel::setTextAlignment");
    m_alignment = alignment;
    setNeedsDisplay();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode)
{
    requireMainThread("UILabel::setLineBreakMode");
    m_lineBreakMode = mode;
    setNeedsDisplay();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    requireMainThread("UILabel::setAdjustsFontSizeToFitWidth");
    m_adjustsFontSize = adjusts;
    setNeedsDisplay();
}

void UILabel::setMinimumScaleFactor(CGFloat factor)
{
    requireMainThread("UILabel::setMinimumScaleFactor");
    // NaN and infinities become 0, and finite values are clamped to 0 through 1, so 1.5 gives 1
    // and -0.2 gives 0. A factor of 0 lets the font shrink with no floor.
    m_minimumScaleFactor = std::isfinite(factor) ? std::clamp<CGFloat>(factor, 0, 1) : 0;
    setNeedsDisplay();
}

std::shared_ptr<UIFont> UILabel::fittingFont() const
{
    // The set font is returned unchanged unless shrinking is on, there is text, and the factor
    // leaves room below full size.
    if (!m_adjustsFontSize || !m_text || m_text->empty() || m_minimumScaleFactor >= 1)
        return m_font;
    CGFloat available = bounds().size.width;
    CGFloat needed = sizeOfText(*m_text, *m_font).width;
    // No scaling when the text already fits, or when either width is zero or negative, because the
    // division would give zero or infinity.
    if (needed <= available || needed <= 0 || available <= 0)
        return m_font;
    // Text is laid out without hinting, so its width scales with the size.
    // Sizes go down in quarter points, so that texts of about the same width
    // (a running clock) keep drawing in one size.
    CGFloat minimum = m_font->pointSize() * m_minimumScaleFactor;
    // Example: a 17 pt font, 100 available and 150 needed gives 17*100/150 = 11.33; times 4 is
    // 45.33, floored to 45, divided by 4 is 11.25. With a factor of 0.5 the minimum is 8.5, so
    // 11.25 is used.
    CGFloat size = std::floor(m_font->pointSize() * available / needed * 4) / 4;
    return m_font->withSize(std::max(size, minimum));
}

void UILabel::draw(CoreGraphics::CGContext& context, CGRect)
{
    // Attributed text also fills m_text, so this check covers both kinds of label.
    if (!m_text || m_text->empty())
        return;
    CGRect area = bounds();
    // Natural and justified alignment are drawn as left-aligned.
    NSTextAlignment blockAlignment = m_alignment == NSTextAlignment::natural || m_alignment == NSTextAlignment::justified ? NSTextAlignment::left : m_alignment;
    if (laysOutAsBlock()) {
        auto text = block();
        CGFloat height = std::min(area.size.height, sizeOfAttributedText(text, *m_font, area.size.width, m_numberOfLines).height);
        // The block is centred vertically. For example, bounds 100 high and text measured at 40
        // put the block 30 below the top.
        CGRect rect = CGRect::make(area.origin.x, area.origin.y + (area.size.height - height) / 2, area.size.width, height);
        context.saveGState();
        // The clip is set inside a saved state so overflow stays within the bounds and the clip is
        // undone for later drawing.
        context.clip(area);
        drawAttributedText(context, text, *m_font, m_textColor.cgColor(), rect, blockAlignment, m_numberOfLines);
        context.restoreGState();
        return;
    }
    // Only the one-line path uses the shrunken font; blocks always draw in m_font.
    auto font = fittingFont();
    CGFloat lineHeight = font->lineHeight();
    // One line of the font's line height, centred vertically; text that is too wide is cut by
    // drawText according to the line break mode.
    CGRect line = CGRect::make(area.origin.x, area.origin.y + (area.size.height - lineHeight) / 2, area.size.width, lineHeight);
    NSTextAlignment alignment = m_alignment == NSTextAlignment::natural || m_alignment == NSTextAlignment::justified ? NSTextAlignment::left : m_alignment;
    context.saveGState();
    context.clip(area);
    drawText(context, *m_text, *font, m_textColor.cgColor(), line, alignment, m_lineBreakMode);
    context.restoreGState();
}

CGSize UILabel::intrinsicContentSize() const
{
    if (!m_text || m_text->empty())
        return { 0, 0 };
    // Block text wraps at the current width only when that width is positive and more than one
    // line is allowed. Otherwise, such as attributed text limited to one line, it is measured
    // unwrapped at INFINITY.
    auto size = laysOutAsBlock() ? sizeOfAttributedText(block(), *m_font, bounds().size.width > 0 && m_numberOfLines != 1 ? bounds().size.width : INFINITY, m_numberOfLines)
                                 : sizeOfText(*m_text, *m_font);
    // Sizes are rounded up to whole points so that fractional widths do not cut off the last
    // glyph.
    return { std::ceil(size.width), std::ceil(size.height) };
}

CGSize UILabel::sizeThatFits(CGSize size) const
{
    if (!laysOutAsBlock() || !m_text || m_text->empty())
        return intrinsicContentSize();
    // One-line text ignores the proposed size. Block text wraps at the proposed width, or is
    // unbounded when that width is zero or negative.
    auto fitted = sizeOfAttributedText(block(), *m_font, size.width > 0 ? size.width : INFINITY, m_numberOfLines);
    return { std::ceil(fitted.width), std::ceil(fitted.height) };
}

void UILabel::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIView::automationProperties(into);
    // Attributed labels report their plain string under "text".
    if (m_text)
        into["text"] = *m_text;
}

} // namespace UIKit
