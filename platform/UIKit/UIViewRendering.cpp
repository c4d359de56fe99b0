/*
 * Paints a view and its subtree into a CoreGraphics context through cairo, in a fixed order:
 * shadow, clip, background, the view's own draw(), the layer's sublayers, subviews, then the
 * border. renderInContext recurses into each subview after moving the context to that subview's
 * frame origin. Each level brackets its work in saved graphics states so that translations and
 * clips do not reach siblings. A partly transparent view or layer has its whole subtree drawn into
 * a cairo group and composited once. shadowRect decides whether a shadow is cast.
 */
#include "UIKit/UIViewRendering.h"

#include "CoreGraphics/CairoPaths.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace UIKit {

namespace {

// Solid colours fill the rounded path. Pattern colours clip to it and tile their image, and paint
// nothing when there is no image or bitmap. The save/restore pair keeps the path, clip, scale and
// source from leaking to the caller.
void paintBackground(cairo_t* cr, const UIColor& colour, CGRect area, CGFloat radius, unsigned corners)
{
    cairo_save(cr);
    CoreGraphics::addRoundedRectPath(cr, area, radius, corners);
    if (colour.kind() == UIColor::Kind::Pattern) {
        auto image = colour.patternImage();
        auto bitmap = image ? image->cgImage() : nullptr;
        // The early return must still restore, to balance the cairo_save above.
        if (!bitmap) {
            cairo_restore(cr);
            return;
        }
        cairo_clip(cr);
        // Tiles of the image's point size, from the view's origin.
        cairo_scale(cr, 1 / image->scale(), 1 / image->scale());
        cairo_set_source_surface(cr, bitmap->surface(), 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
        cairo_paint(cr);
    } else {
        auto c = colour.cgColor();
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

} // namespace

std::optional<CGRect> shadowRect(const UIView& view)
{
    const auto& layer = view.layer();
    // No shadow without a shadow colour, with an opacity of zero or below, or without a background
    // colour.
    if (!layer->shadowColor() || layer->shadowOpacity() <= 0 || !view.backgroundColor())
        return std::nullopt;
    CGRect shadow = view.bounds();
    shadow.origin.x += layer->shadowOffset().width;
    shadow.origin.y += layer->shadowOffset().height;
    return shadow;
}

void renderInContext(const UIView& view, CoreGraphics::CGContext& context)
{
    requireMainThread("renderInContext");
    if (view.isHidden() || view.alpha() <= 0)
        return;
    cairo_t* cr = context.cairo();
    const auto& layer = view.layer();
    CGRect bounds = view.bounds();
    context.saveGState();
    // Grouping makes the fade apply to the composited subtree, so overlapping subviews do not show
    // through each other. For example, alpha 0.5 and layer opacity 0.8 paint the group once at
    // 0.4.
    bool faded = view.alpha() < 1 || layer->opacity() < 1;
    if (faded)
        cairo_push_group(cr);
    // Maps the bounds origin to the current origin: a bounds origin of (0, 100) draws the content
    // 100 points higher.
    context.translateBy(-bounds.origin.x, -bounds.origin.y);
    // The layer's shadow lies outside the clip, under the background's shape.
    if (shadowRect(view))
        CoreGraphics::fillRoundedRectShadow(cr, bounds, layer->cornerRadius(), unsigned(layer->maskedCorners()), *layer->shadowColor(),
            layer->shadowOpacity(), layer->shadowOffset());
    // The clip is set after the shadow so that the shadow, which lies outside the bounds, is not
    // cut away.
    if (view.clipsToBounds() || layer->masksToBounds()) {
        CoreGraphics::addRoundedRectPath(cr, bounds, layer->cornerRadius(), unsigned(layer->maskedCorners()));
        cairo_clip(cr);
    }
    if (view.backgroundColor())
        paintBackground(cr, *view.backgroundColor(), bounds, layer->cornerRadius(), unsigned(layer->maskedCorners()));

    context.saveGState();
    UIGraphicsPushContext(context);
    // draw() is non-const, so the const view is cast to call it. It runs as the current UIGraphics
    // context inside its own saved state.
    const_cast<UIView&>(view).draw(context, bounds);
    UIGraphicsPopContext();
    context.restoreGState();

    for (const auto& sublayer : layer->sublayers()) {
        CGRect frame = sublayer->frame();
        context.saveGState();
        context.translateBy(frame.origin.x, frame.origin.y);
        sublayer->renderInContext(context);
        context.restoreGState();
    }
    for (const auto& subview : view.subviews()) {
        CGRect frame = subview->frame();
        context.saveGState();
        context.translateBy(frame.origin.x, frame.origin.y);
        renderInContext(*subview, context);
        context.restoreGState();
    }
    // The border is stroked last, over the subviews. The path is inset by half the line width so
    // the stroke stays inside the bounds, and the radius shrinks to match, floored at 0. Width 4
    // with radius 10 gives a path inset by 2 with radius 8.
    if (layer->borderWidth() > 0 && layer->borderColor()) {
        auto c = *layer->borderColor();
        CGFloat w = layer->borderWidth();
        cairo_save(cr);
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        cairo_set_line_width(cr, w);
        CoreGraphics::addRoundedRectPath(cr, bounds.insetBy(w / 2, w / 2), std::max<CGFloat>(0, layer->cornerRadius() - w / 2), unsigned(layer->maskedCorners()));
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    // Composites the group at the product of the view's alpha and the layer's opacity.
    if (faded) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, view.alpha() * layer->opacity());
    }
    context.restoreGState();
}

} // namespace UIKit
