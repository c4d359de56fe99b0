// The image-context functions: a stack of bitmap contexts per thread, the top
// one being "the current context" that UIImage::drawInRect and view drawing
// use when no context is given.
//
// A context made here is scaled so that one unit is one point, with the
// origin at the top left. Any thread may use its own stack (contexts are
// never shared between threads). Begin and End must pair up; an End or a
// Get with no context open is harmless and gives nothing.
#pragma once

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/Geometry.h"

#include <memory>

namespace UIKit {

using CoreGraphics::CGFloat;
using CoreGraphics::CGSize;

class UIImage;

// Opens a bitmap context of `size` points at `scale` pixels per point
// (0: the main screen's scale). A size that gives no pixels, or an oversized
// one, opens no context: the matching Get calls then give nothing, and End is
// still expected.
void UIGraphicsBeginImageContextWithOptions(CGSize size, CoreGraphics::Opaque, CGFloat scale);
// Not opaque, at scale 1.
void UIGraphicsBeginImageContext(CGSize size);
CoreGraphics::CGContext* UIGraphicsGetCurrentContext();
// The picture drawn so far in the current image context, at its scale.
std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();

// Fills `rect` (points) of the current context with its fill colour
// (UIColor::setFill); nothing without a current context.
void UIRectFill(CoreGraphics::CGRect rect);

// Makes `context` current (for drawing code handed a context) until popped.
void UIGraphicsPushContext(CoreGraphics::CGContext& context);
void UIGraphicsPopContext();

} // namespace UIKit
