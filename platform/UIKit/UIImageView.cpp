/*
 * Shows one image inside the view's bounds, placed by a content mode. A static registration lets
 * nibs create the class by name and set its "image" and "contentMode". The anchor is referenced
 * elsewhere, so this file is linked wherever images are. Each setter stores its value and calls
 * setNeedsDisplay. draw then asks imageRect for the target rectangle and paints the image, clipped
 * to the bounds, as a template or in its own colours.
 */
#include "UIKit/UIImageView.h"

#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"

#include <algorithm>

namespace UIKit {

// Defined in UIKitClasses.cpp. It gives nullptr for an empty or "nil" name and logs a missing
// image.
std::shared_ptr<UIImage> nibImage(const NibValue&);

namespace {

// Constructed during static initialisation, with UIView as the parent class.
const ClassRegistration<UIImageView, UIView> imageViewRegistration("UIImageView", [](ClassBuilder<UIImageView>& c) {
    c.property("image", [](UIImageView& view, const NibValue& value) { view.setImage(nibImage(value)); })
        .property("contentMode", [](UIImageView& view, const NibValue& value) {
            // The index from toChoice is cast straight to the enum, so this list must keep the
            // enum's order: "center" is index 4, which is UIViewContentMode::center.
            view.setContentMode(UIViewContentMode(
                value.toChoice({ "scaleToFill", "scaleAspectFit", "scaleAspectFill", "redraw", "center", "top", "bottom", "left", "right" })));
        });
});

} // namespace

namespace Detail {
// Referenced from UIImage.cpp so that this file (and the registration above)
// is linked wherever UIKit images are: nibs name the class only by its name.
extern const int imageViewClassAnchor;
// Referencing this symbol forces the linker to keep this object file, and the registration above
// with it.
const int imageViewClassAnchor = 0;
}

std::shared_ptr<UIImageView> UIImageView::create(CGRect frame)
{
    requireMainThread("UIImageView::create");
    return std::shared_ptr<UIImageView>(new UIImageView(frame));
}

std::shared_ptr<UIImageView> UIImageView::create(std::shared_ptr<UIImage> image)
{
    // A null image gives a zero-sized frame at the origin.
    CGSize size = image ? image->size() : CGSize {};
    auto view = create(CGRect { {}, size });
    view->setImage(std::move(image));
    return view;
}

UIImageView::UIImageView(CGRect frame)
    : UIView(frame)
{
    // Image views ignore touches unless this is turned back on.
    setUserInteractionEnabled(false);
}

void UIImageView::setImage(std::shared_ptr<UIImage> image)
{
    requireMainThread("UIImageView::setImage");
    m_image = std::move(image);
    setNeedsDisplay();
}

void UIImageView::setContentMode(UIViewContentMode mode)
{
    requireMainThread("UIImageView::setContentMode");
    m_contentMode = mode;
    setNeedsDisplay();
}

CGRect UIImageView::imageRect(UIViewContentMode mode, CGRect bounds, CGSize size)
{
    // A zero or negative image size fills the bounds, which also keeps the aspect modes from
    // dividing by zero.
    if (size.width <= 0 || size.height <= 0)
        return bounds;
    auto centred = [&](double w, double h) {
        return CGRect::make(bounds.origin.x + (bounds.size.width - w) / 2, bounds.origin.y + (bounds.size.height - h) / 2, w, h);
    };
    switch (mode) {
    case UIViewContentMode::scaleToFill:
    case UIViewContentMode::redraw:
        return bounds;
    case UIViewContentMode::scaleAspectFit:
    case UIViewContentMode::scaleAspectFill: {
        // Example: bounds 200×100 and image 50×50 give sx=4 and sy=2. Fit uses s=2, giving 100×100
        // at x=50. Fill uses s=4, giving 200×200 at y=-50, and the clip in draw cuts the overflow.
        double sx = bounds.size.width / size.width, sy = bounds.size.height / size.height;
        double s = mode == UIViewContentMode::scaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        return centred(size.width * s, size.height * s);
    }
    case UIViewContentMode::center: return centred(size.width, size.height);
    // Natural size, centred horizontally, against the top edge; bottom, left and right follow the
    // same pattern.
    case UIViewContentMode::top: return CGRect::make(centred(size.width, size.height).origin.x, bounds.origin.y, size.width, size.height);
    case UIViewContentMode::bottom:
        return CGRect::make(centred(size.width, size.height).origin.x, bounds.maxY() - size.height, size.width, size.height);
    case UIViewContentMode::left: return CGRect::make(bounds.origin.x, centred(size.width, size.height).origin.y, size.width, size.height);
    case UIViewContentMode::right:
        return CGRect::make(bounds.maxX() - size.width, centred(size.width, size.height).origin.y, size.width, size.height);
    }
    // Reached only for a value outside the enum's cases.
    return bounds;
}

void UIImageView::draw(CoreGraphics::CGContext& context, CGRect)
{
    if (!m_image)
        return;
    // Saving the state keeps the clip from leaking into whatever draws after this view.
    context.saveGState();
    context.clip(bounds());
    CGRect rect = imageRect(m_contentMode, bounds(), m_image->size());
    // Template images are painted as a shape in the tint, or in systemBlue when no tint is set.
    if (m_image->renderingMode() == UIImageRenderingMode::alwaysTemplate)
        m_image->drawAsTemplateInRect(context, rect, m_tintColor.value_or(UIColor::systemBlue()).cgColor());
    else
        m_image->drawInRect(context, rect);
    context.restoreGState();
}

void UIImageView::setTintColor(std::optional<UIColor> color)
{
    // Changing the tint redraws because template images depend on it.
    m_tintColor = color;
    setNeedsDisplay();
}

CGSize UIImageView::intrinsicContentSize() const
{
    if (!m_image)
        return { noIntrinsicMetric, noIntrinsicMetric };
    return m_image->size();
}

void UIImageView::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIView::automationProperties(into);
    if (m_image) {
        auto size = m_image->size();
        // Automation reports only the image's size, as [width, height].
        into["image"] = Foundation::Value::Array { size.width, size.height };
    }
}

} // namespace UIKit
