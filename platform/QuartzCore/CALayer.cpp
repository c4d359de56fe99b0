/*
 * Implements layer geometry, tree edits and software rendering. The frame is derived from the
 * bounds size and a centred position, and setFrame writes back both. A parent holds its sublayers
 * strongly and each sublayer points back weakly. renderInContext walks the tree depth first,
 * painting the shadow, clip, background, delegate content, sublayers and then the border, and it
 * composites through a group when opacity is below one.
 */
#include "QuartzCore/CALayer.h"

#include "CoreGraphics/CairoPaths.h"
#include "Foundation/Check.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace QuartzCore {

std::shared_ptr<CALayer> CALayer::create()
{
    return std::shared_ptr<CALayer>(new CALayer);
}

CALayer::~CALayer()
{
    for (auto& sublayer : m_sublayers)
        sublayer->m_superlayer.reset();
}

// For example, position (50,40) with a 20×10 bounds size gives a frame origin of (40,35); the
// bounds origin plays no part.
CGRect CALayer::frame() const
{
    return CGRect::make(m_position.x - m_bounds.size.width / 2, m_position.y - m_bounds.size.height / 2, m_bounds.size.width,
                        m_bounds.size.height);
}

void CALayer::setFrame(CGRect frame)
{
    m_bounds.size = frame.size;
    // For example, frame (10,20,100,50) sets the position to (60,45) and leaves the bounds origin
    // as it was.
    m_position = { frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 };
}

void CALayer::setBounds(CGRect bounds)
{
    m_bounds = bounds;
}

void CALayer::setPosition(CGPoint position)
{
    m_position = position;
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer)
{
    insertSublayer(layer, m_sublayers.size());
}

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index)
{
    QS_CHECK(layer != nullptr, "CALayer: inserting a null sublayer");
    // The walk checks this layer and every ancestor, because inserting any of them would make a
    // cycle of strong pointers.
    for (const CALayer* ancestor = this; ancestor; ancestor = ancestor->m_superlayer.lock().get())
        QS_CHECK(ancestor != layer.get(), "CALayer: a layer cannot be its own sublayer");
    // The caller's reference may be an element of the old parent's sublayer vector; this copy
    // keeps the layer alive while removeFromSuperlayer erases that element.
    auto keep = layer;
    keep->removeFromSuperlayer();
    // An index past the end appends. This also covers re-inserting into the same parent, where the
    // removal above shrank the vector.
    index = std::min(index, m_sublayers.size());
    m_sublayers.insert(m_sublayers.begin() + std::ptrdiff_t(index), keep);
    keep->m_superlayer = weak_from_this();
}

void CALayer::removeFromSuperlayer()
{
    auto parent = m_superlayer.lock();
    // The back pointer is cleared even when the parent is already gone, so superlayer() stops
    // reporting it.
    m_superlayer.reset();
    if (!parent)
        return;
    auto& siblings = parent->m_sublayers;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const auto& l) { return l.get() == this; }), siblings.end());
}

void CALayer::drawInContext(CoreGraphics::CGContext& context) const
{
    // The delegate is held weakly, so a freed delegate paints nothing. The const_cast is there
    // because drawLayer takes a mutable layer.
    if (auto delegate = m_delegate.lock())
        delegate->drawLayer(const_cast<CALayer&>(*this), context);
}

void CALayer::renderInContext(CoreGraphics::CGContext& context) const
{
    // A hidden or fully transparent layer skips its sublayers too.
    if (m_hidden || m_opacity <= 0)
        return;
    cairo_t* cr = context.cairo();
    context.saveGState();
    bool translucent = m_opacity < 1;
    // A group lets the layer and its sublayers blend once at m_opacity, instead of each part
    // blending on its own.
    if (translucent)
        cairo_push_group(cr);
    // Bounds origin scrolls the content.
    context.translateBy(-m_bounds.origin.x, -m_bounds.origin.y);
    CGRect area = m_bounds;

    // The shadow is drawn before the clip below so it can fall outside the bounds, and it is drawn
    // only when there is a background to cast it.
    if (m_shadowColor && m_shadowOpacity > 0 && m_backgroundColor)
        CoreGraphics::fillRoundedRectShadow(cr, area, m_cornerRadius, unsigned(m_maskedCorners), *m_shadowColor, m_shadowOpacity, m_shadowOffset);
    if (m_masksToBounds) {
        CoreGraphics::addRoundedRectPath(cr, area, m_cornerRadius, unsigned(m_maskedCorners));
        cairo_clip(cr);
    }
    if (m_backgroundColor) {
        cairo_save(cr);
        cairo_set_source_rgba(cr, m_backgroundColor->red, m_backgroundColor->green, m_backgroundColor->blue, m_backgroundColor->alpha);
        CoreGraphics::addRoundedRectPath(cr, area, m_cornerRadius, unsigned(m_maskedCorners));
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // This save keeps the delegate's state changes from reaching the sublayers.
    context.saveGState();
    drawInContext(context);
    context.restoreGState();
    for (const auto& sublayer : m_sublayers) {
        CGRect frame = sublayer->frame();
        context.saveGState();
        // Moving to the sublayer's frame origin puts it in its own coordinates, where its call
        // applies its own bounds offset.
        context.translateBy(frame.origin.x, frame.origin.y);
        sublayer->renderInContext(context);
        context.restoreGState();
    }
    if (m_borderWidth > 0 && m_borderColor) {
        cairo_save(cr);
        cairo_set_source_rgba(cr, m_borderColor->red, m_borderColor->green, m_borderColor->blue, m_borderColor->alpha);
        cairo_set_line_width(cr, m_borderWidth);
        // A half-width inset keeps the stroke inside the bounds. For example, width 4 and radius
        // 10 stroke a path inset by 2 with radius 8, and the radius never goes below 0.
        CoreGraphics::addRoundedRectPath(cr, area.insetBy(m_borderWidth / 2, m_borderWidth / 2), std::max<CGFloat>(0, m_cornerRadius - m_borderWidth / 2), unsigned(m_maskedCorners));
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    if (translucent) {
        // The group is ended and painted once at the layer's opacity.
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, m_opacity);
    }
    context.restoreGState();
}

} // namespace QuartzCore
