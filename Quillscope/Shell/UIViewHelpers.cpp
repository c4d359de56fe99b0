/*
 * Thin wrappers over UIKit for views and images. Shadow and corner settings go straight onto the
 * view's layer. Every image lookup passes through one checked UIImageNamed, so each named image
 * meets the same missing-resource check. UIImageWithColor fills a rectangle in a temporary image
 * context.
 */
#include "Shell/UIViewHelpers.h"

#include "Foundation/Check.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIGraphics.h"

namespace Quillscope {

using QuartzCore::CACornerMask;

namespace {

// Shared by the three corner setters. It turns clipping on, so on a view that also had
// applyShadow, whichever call runs last decides whether the shadow shows.
void roundCorners(UIKit::UIView& view, CGFloat radius, CACornerMask corners)
{
    view.setClipsToBounds(true);
    view.layer()->setCornerRadius(radius);
    view.layer()->setMaskedCorners(corners);
}

} // namespace

void applyShadow(UIKit::UIView& view, CoreGraphics::CGColor color, float opacity, CGFloat radius, CGSize offset)
{
    view.setClipsToBounds(false);
    auto& layer = view.layer();
    layer->setShadowColor(color);
    layer->setShadowOpacity(opacity);
    layer->setShadowRadius(radius);
    layer->setShadowOffset(offset);
}

void applyTopCornerRadius(UIKit::UIView& view, CGFloat radius)
{
    roundCorners(view, radius, CACornerMask::minXMinYCorner | CACornerMask::maxXMinYCorner);
}

void applyBottomCornerRadius(UIKit::UIView& view, CGFloat radius)
{
    roundCorners(view, radius, CACornerMask::minXMaxYCorner | CACornerMask::maxXMaxYCorner);
}

void applyCornerRadius(UIKit::UIView& view, CGFloat radius)
{
    roundCorners(view, radius, CACornerMask::all);
}

void clearCornerMask(UIKit::UIView& view)
{
    view.layer()->setMaskedCorners(CACornerMask::none);
    view.layer()->setMask(nullptr);
}

std::shared_ptr<UIKit::UIImage> UIImageNamed(const std::string& name)
{
    // Both null: the main bundle and no configuration.
    return UIImageNamed(name, nullptr, nullptr);
}

std::shared_ptr<UIKit::UIImage> UIImageNamed(const std::string& name, const Foundation::Bundle* bundle,
    std::shared_ptr<const UIKit::UIImageConfiguration> configuration)
{
    auto image = UIKit::UIImage::named(name, bundle, std::move(configuration));
    QS_CHECK(image != nullptr, "The image \"" + name + "\" is missing from the app's resources");
    return image;
}

std::shared_ptr<UIKit::UIImage> UIImageNamed(const std::string& name, UIKit::UIImageRenderingMode mode,
    const Foundation::Bundle* bundle, std::shared_ptr<const UIKit::UIImageConfiguration> configuration)
{
    // The dereference relies on the check in the overload above, which lets no null image through.
    return UIImageNamed(name, bundle, std::move(configuration))->withRenderingMode(mode);
}

std::shared_ptr<UIKit::UIImage> UIImageTemplate(const std::string& name, const Foundation::Bundle* bundle,
    std::shared_ptr<const UIKit::UIImageConfiguration> configuration)
{
    return UIImageNamed(name, UIKit::UIImageRenderingMode::alwaysTemplate, bundle, std::move(configuration));
}

std::shared_ptr<UIKit::UIImage> UIImageWithColor(const UIKit::UIColor& color, CGSize size)
{
    UIKit::UIGraphicsBeginImageContextWithOptions(size, CoreGraphics::Opaque::No, 0);
    color.setFill();
    UIKit::UIRectFill(UIKit::CGRect { {}, size });
    auto image = UIKit::UIGraphicsGetImageFromCurrentImageContext();
    UIKit::UIGraphicsEndImageContext();
    // A failed context gives no image, and an image may lack a bitmap; either way the caller gets
    // nullptr.
    if (!image || !image->cgImage())
        return nullptr;
    // Only the bitmap is kept, so the scale is lost: a 10×10 fill on a 3× screen comes back as a
    // 30×30-point image.
    return UIKit::UIImage::create(image->cgImage());
}

} // namespace Quillscope
