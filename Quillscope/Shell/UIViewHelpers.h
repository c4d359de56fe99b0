// Small conveniences the app adds to UIView and UIImage (shadows, corner
// radii on chosen corners, images by name with a bundle, configuration or
// rendering mode, solid-colour images), and the two one-text records
// PocketSparkUI and PocketSparkData. Main thread only, like the views;
// UIImageWithColor draws in an image context of the calling thread.
#pragma once

#include "CoreGraphics/CGColor.h"
#include "Foundation/Bundle.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageConfiguration.h"
#include "UIKit/UIView.h"

#include <memory>
#include <string>

namespace Quillscope {

using UIKit::CGFloat;
using UIKit::CGSize;

// Stops clipping to bounds (so the shadow shows), then sets the layer's
// shadow colour, opacity, radius and offset.
void applyShadow(UIKit::UIView&, CoreGraphics::CGColor color, float opacity, CGFloat radius, CGSize offset);
// Clip to bounds, the layer's corner radius, and the corners that take it:
// the top two, the bottom two, or all four.
void applyTopCornerRadius(UIKit::UIView&, CGFloat radius);
void applyBottomCornerRadius(UIKit::UIView&, CGFloat radius);
void applyCornerRadius(UIKit::UIView&, CGFloat radius);
// No corner takes the radius any more and the layer loses its mask; the
// radius and the clipping stay.
void clearCornerMask(UIKit::UIView&);

// UIImage.named: one of the app's images, from `bundle` (the main bundle when
// none) with an optional configuration, optionally in another rendering mode.
// The image must exist: a missing one is a fault in the app's resources and
// stops the app naming it.
std::shared_ptr<UIKit::UIImage> UIImageNamed(const std::string& name);
std::shared_ptr<UIKit::UIImage> UIImageNamed(const std::string& name, const Foundation::Bundle* bundle,
    std::shared_ptr<const UIKit::UIImageConfiguration> configuration = nullptr);
std::shared_ptr<UIKit::UIImage> UIImageNamed(const std::string& name, UIKit::UIImageRenderingMode mode,
    const Foundation::Bundle* bundle = nullptr, std::shared_ptr<const UIKit::UIImageConfiguration> configuration = nullptr);
// The same, always drawn as a template (tinted).
std::shared_ptr<UIKit::UIImage> UIImageTemplate(const std::string& name, const Foundation::Bundle* bundle = nullptr,
    std::shared_ptr<const UIKit::UIImageConfiguration> configuration = nullptr);
// UIImage(color:size:): `size` points of `color`, drawn at the main screen's
// scale into a context that is not opaque, returned from its bitmap alone (so
// at scale 1: its size in points is `size` × the screen's scale); none when
// nothing could be drawn.
std::shared_ptr<UIKit::UIImage> UIImageWithColor(const UIKit::UIColor& color, CGSize size);

struct PocketSparkUI {
    std::string text;
};

struct PocketSparkData {
    std::string text;
};

} // namespace Quillscope
