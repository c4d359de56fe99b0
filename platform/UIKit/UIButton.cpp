/*
 * Implements a button's per-state content, the layout of its image and title inside the content
 * rectangle, its drawing and its intrinsic size. Setters store values in maps keyed by the raw
 * State value, then request a redraw, plus re-measuring when the content's size can change.
 * Getters resolve a state through lookUp(), which falls back to the normal state. layOutContent()
 * is the one place that sizes and places the image and title, and both draw() and the rect queries
 * use it, so reported rectangles match what is drawn. draw() paints the background, then the image
 * and title, using Cairo groups for the highlighted and disabled effects.
 */
#include "UIKit/UIButton.h"

#include "UIKit/MainThread.h"
#include "UIKit/NSStringDrawing.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace UIKit {

namespace {

// Shared by the constructor and setTitleFont(), so both fall back to the same font.
constexpr CGFloat defaultTitleSize = 15;
// How a system button shows its content while highlighted, and the grey of a
// disabled one.
constexpr CGFloat highlightedFade = 0.2;
UIColor disabledSystemColor() { return UIColor::withWhite(0.48, 0.8); }
// How a custom button adjusts its image.
constexpr CGFloat highlightedImageDarkening = 0.3;
// draw() paints a disabled custom button's image group at 40% opacity; highlighting overlays black
// at 30% opacity in the image's shape.
constexpr CGFloat disabledImageAlpha = 0.4;

} // namespace

// Every button starts with a title font, so layout and measuring can dereference m_titleFont
// without checking for null.
UIButton::UIButton(CGRect frame, ButtonType type)
    : UIControl(frame), m_buttonType(type), m_titleFont(UIFont::systemFont(defaultTitleSize)) { }

// A frame-only button is custom: no template tinting by default, white titles, and image darkening
// instead of fading.
std::shared_ptr<UIButton> UIButton::create(CGRect frame)
{
    requireMainThread("UIButton.init");
    return std::shared_ptr<UIButton>(new UIButton(frame, ButtonType::custom));
}

std::shared_ptr<UIButton> UIButton::create(ButtonType type)
{
    requireMainThread("UIButton.init");
    return std::shared_ptr<UIButton>(new UIButton(CGRect::zero(), type));
}

template<typename Map>
typename Map::mapped_type UIButton::lookUp(const Map& map, State state)
{
    // An entry counts only if it holds a value: an image set to nullptr or a title set to nullopt
    // falls back to the normal state's. Example: title "OK" for normal and none for highlighted
    // gives "OK" while highlighted.
    if (auto found = map.find(std::uint32_t(state)); found != map.end() && found->second)
        return found->second;
    // The normal entry is returned as stored, even when empty; with no normal entry at all the
    // result is an empty pointer or nullopt.
    if (auto normal = map.find(std::uint32_t(State::normal)); normal != map.end())
        return normal->second;
    return {};
}

void UIButton::setImage(std::shared_ptr<UIImage> image, State state)
{
    requireMainThread("UIButton.setImage");
    // Setting nullptr keeps an entry rather than erasing it, and lookUp() treats that entry as
    // unset.
    m_images[std::uint32_t(state)] = std::move(image);
    contentDidChange();
}

std::shared_ptr<UIImage> UIButton::image(State state) const { return lookUp(m_images, state); }

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, State state)
{
    requireMainThread("UIButton.setBackgroundImage");
    m_backgroundImages[std::uint32_t(state)] = std::move(image);
    contentDidChange();
}

std::shared_ptr<UIImage> UIButton::backgroundImage(State state) const { return lookUp(m_backgroundImages, state); }

void UIButton::setTitle(std::optional<std::string> title, State state)
{
    requireMainThread("UIButton.setTitle");
    m_titles[std::uint32_t(state)] = std::move(title);
    contentDidChange();
}

std::optional<std::string> UIButton::title(State state) const { return lookUp(m_titles, state); }

void UIButton::setTitleColor(std::optional<UIColor> color, State state)
{
    requireMainThread("UIButton.setTitleColor");
    m_titleColors[std::uint32_t(state)] = color;
    // A colour does not change the content's size, so only a redraw is requested.
    setNeedsDisplay();
}

std::optional<UIColor> UIButton::titleColor(State state) const { return lookUp(m_titleColors, state); }

void UIButton::setTintColor(std::optional<UIColor> color)
{
    requireMainThread("UIButton.tintColor");
    m_tintColor = color;
    setNeedsDisplay();
}

void UIButton::setTitleFont(std::shared_ptr<UIFont> font)
{
    requireMainThread("UIButton.titleLabel.font");
    // The fallback keeps m_titleFont non-null at all times.
    m_titleFont = font ? std::move(font) : UIFont::systemFont(defaultTitleSize);
    contentDidChange();
}

void UIButton::setContentEdgeInsets(UIEdgeInsets insets)
{
    requireMainThread("UIButton.contentEdgeInsets");
    m_contentEdgeInsets = insets;
    contentDidChange();
}

void UIButton::setAdjustsImageWhenHighlighted(bool adjusts)
{
    requireMainThread("UIButton.adjustsImageWhenHighlighted");
    m_adjustsImageWhenHighlighted = adjusts;
    setNeedsDisplay();
}

void UIButton::setAdjustsImageWhenDisabled(bool adjusts)
{
    requireMainThread("UIButton.adjustsImageWhenDisabled");
    m_adjustsImageWhenDisabled = adjusts;
    setNeedsDisplay();
}

// Used by setters that can change the content's size: the cached intrinsic size is dropped, then
// the button is redrawn.
void UIButton::contentDidChange()
{
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

CGRect UIButton::contentRectForBounds(CGRect bounds) const
{
    return UIEdgeInsetsInsetRect(bounds, m_contentEdgeInsets);
}

UIButton::ContentLayout UIButton::layOutContent(CGRect content) const
{
    // Uses the present state's image and title, so the rectangles change as the state changes.
    auto image = currentImage();
    auto title = currentTitle();
    CGSize imageSize = image ? image->size() : CGSize {};
    // An image larger than the content area in either direction is scaled uniformly by the smaller
    // ratio. Example: a 40x20 image in a 20x20 area gives min(0.5, 1) = 0.5, so 20x10. A negative
    // ratio from an inverted content size is clamped to zero.
    if (imageSize.width > 0 && imageSize.height > 0
        && (imageSize.width > content.size.width || imageSize.height > content.size.height)) {
        CGFloat shrink = std::max<CGFloat>(0, std::min(content.size.width / imageSize.width, content.size.height / imageSize.height));
        imageSize = { imageSize.width * shrink, imageSize.height * shrink };
    }
    CGSize titleSize {};
    if (title && !title->empty()) {
        titleSize = sizeOfText(*title, *m_titleFont);
        // The title's width is rounded up, then capped at the width the image leaves, never below
        // zero; its height stays as measured.
        titleSize.width = std::min(std::ceil(titleSize.width), std::max<CGFloat>(0, content.size.width - imageSize.width));
    }

    auto horizontal = contentHorizontalAlignment();
    if (horizontal == ContentHorizontalAlignment::fill) {
        // The title takes what the image leaves; an image alone fills the width.
        if (titleSize.width > 0 || titleSize.height > 0)
            titleSize.width = std::max<CGFloat>(0, content.size.width - imageSize.width);
        else
            imageSize.width = content.size.width;
    }
    // Image and title are placed as one group, image first; left, leading and fill start at the
    // content's left edge.
    CGFloat groupWidth = imageSize.width + titleSize.width;
    CGFloat x = content.origin.x;
    switch (horizontal) {
    // Example: content from x 0 to 100, a 20-wide image and a 40-wide title give x = 50 - 30 = 20,
    // so the image sits at 20 and the title at 40.
    case ContentHorizontalAlignment::center: x = content.midX() - groupWidth / 2; break;
    case ContentHorizontalAlignment::right:
    case ContentHorizontalAlignment::trailing: x = content.maxX() - groupWidth; break;
    case ContentHorizontalAlignment::left:
    case ContentHorizontalAlignment::leading:
    case ContentHorizontalAlignment::fill: break;
    }
    auto place = [&](CGFloat left, CGSize size) {
        // Each part is placed vertically on its own. Fill stretches only a part with non-zero
        // height to the content's height; otherwise the part is centred unless top or bottom is
        // asked for.
        CGFloat height = contentVerticalAlignment() == ContentVerticalAlignment::fill && size.height > 0 ? content.size.height : size.height;
        CGFloat y = content.midY() - height / 2;
        if (contentVerticalAlignment() == ContentVerticalAlignment::top)
            y = content.origin.y;
        else if (contentVerticalAlignment() == ContentVerticalAlignment::bottom)
            y = content.maxY() - height;
        return CGRect::make(left, y, size.width, height);
    };
    // The title starts right after the image; with no image the image width is zero and the title
    // starts at x.
    return { place(x, imageSize), place(x + imageSize.width, titleSize) };
}

// Both rect queries run the full layout, so they reflect the button's present state.
CGRect UIButton::imageRectForContentRect(CGRect contentRect) const { return layOutContent(contentRect).image; }

CGRect UIButton::titleRectForContentRect(CGRect contentRect) const { return layOutContent(contentRect).title; }

bool UIButton::drawsImageAsTemplate(const UIImage& image) const
{
    // Template drawing replaces the image's colours with the tint colour and keeps its shape.
    return image.renderingMode() == UIImageRenderingMode::alwaysTemplate
        || (image.renderingMode() == UIImageRenderingMode::automatic && m_buttonType != ButtonType::custom);
}

UIColor UIButton::effectiveTintColor() const
{
    // A disabled system button uses the fixed grey even when a tint colour is set.
    if (!isEnabled() && m_buttonType != ButtonType::custom)
        return disabledSystemColor();
    return m_tintColor.value_or(UIColor::systemBlue());
}

UIColor UIButton::effectiveTitleColor() const
{
    if (auto colour = currentTitleColor())
        return *colour;
    // An explicit title colour for the state, or for normal, wins; this fallback applies only when
    // neither is set.
    return m_buttonType == ButtonType::custom ? UIColor::white() : effectiveTintColor();
}

void UIButton::draw(CoreGraphics::CGContext& context, CGRect)
{
    CGRect area = bounds();
    // The background is drawn before the early return, so a button with only a background image
    // still shows it.
    if (auto background = currentBackgroundImage())
        background->drawInRect(context, area);
    auto image = currentImage();
    auto title = currentTitle();
    if (!image && (!title || title->empty()))
        return;
    cairo_t* cr = context.cairo();
    bool system = m_buttonType != ButtonType::custom;
    bool fades = system && isHighlighted();
    // Layout is recomputed on every draw from the bounds less the content insets.
    auto layout = layOutContent(contentRectForBounds(area));
    context.saveGState();
    // Clipping to the bounds keeps an oversized title or filled image inside the button.
    context.clip(area);
    // For a highlighted system button, everything drawn after this goes into an off-screen group
    // that is later painted at highlightedFade opacity.
    if (fades)
        cairo_push_group(cr);

    if (image && layout.image.size.width > 0 && layout.image.size.height > 0) {
        // Only a custom button dims its image when disabled; a system button gets its grey from
        // effectiveTintColor() instead.
        bool dims = !system && !isEnabled() && m_adjustsImageWhenDisabled;
        if (dims)
            cairo_push_group(cr);
        if (drawsImageAsTemplate(*image))
            image->drawAsTemplateInRect(context, layout.image, effectiveTintColor().cgColor());
        else
            image->drawInRect(context, layout.image);
        // The darkening overlay is drawn in the image's shape on top of the image already drawn.
        if (!system && isHighlighted() && m_adjustsImageWhenHighlighted)
            image->drawAsTemplateInRect(context, layout.image, UIColor::withWhite(0, highlightedImageDarkening).cgColor());
        if (dims) {
            // Pops the image group and paints it at disabledImageAlpha, which lightens it.
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, disabledImageAlpha);
        }
    }
    if (title && !title->empty() && layout.title.size.width > 0) {
        // The title goes in a rectangle one line-height tall, centred on the title rect, so the
        // font's line height sets its vertical position, not the measured text height.
        CGRect line = CGRect::make(layout.title.origin.x, layout.title.midY() - m_titleFont->lineHeight() / 2, layout.title.size.width,
            m_titleFont->lineHeight());
        drawText(context, *title, *m_titleFont, effectiveTitleColor().cgColor(), line, NSTextAlignment::left,
            NSLineBreakMode::byTruncatingMiddle);
    }

    // The group pushed for fading is popped before restoreGState(), matching the order of the
    // pushes.
    if (fades) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, highlightedFade);
    }
    context.restoreGState();
}

CGSize UIButton::intrinsicContentSize() const
{
    // Measures the unshrunk image and the untruncated title side by side. Example: a 20x20 image
    // and a 43.2x18 title with zero insets give ceil(63.2) = 64 by ceil(20) = 20.
    auto image = currentImage();
    auto title = currentTitle();
    CGSize imageSize = image ? image->size() : CGSize {};
    CGSize titleSize = title && !title->empty() ? sizeOfText(*title, *m_titleFont) : CGSize {};
    return {
        std::ceil(imageSize.width + titleSize.width) + m_contentEdgeInsets.left + m_contentEdgeInsets.right,
        std::ceil(std::max(imageSize.height, titleSize.height)) + m_contentEdgeInsets.top + m_contentEdgeInsets.bottom,
    };
}

void UIButton::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIControl::automationProperties(into);
    // The title key is omitted when the present state has no title; hasImage is always written.
    if (auto title = currentTitle())
        into["title"] = *title;
    into["hasImage"] = currentImage() != nullptr;
}

} // namespace UIKit
