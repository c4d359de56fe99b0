// CALayer: a rectangle of content in a tree of layers, with the appearance
// properties views use (background, corners, border, shadow, opacity).
//
// A layer owns its sublayers; the pointer to its superlayer and to its
// delegate are weak. Geometry is bounds plus position with a centred anchor
// point, frame being derived from them, without transforms. A layer has no
// pixels of its own: renderInContext() paints it and its sublayers on demand
// (snapshots, hosts); subclasses paint their content in drawInContext(), and
// a delegate (a view) may paint instead. A layer whose content changed by
// itself (a new video frame) says so with setNeedsDisplay(): it counts up
// contentsSerial(), which a host that keeps a picture of the layer compares
// with what it drew; nothing is drawn at that moment.
//
// Main thread only, like the views that hold layers. It does not animate.
#pragma once

#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace QuartzCore {

using CoreGraphics::CGColor;
using CoreGraphics::CGFloat;
using CoreGraphics::CGPoint;
using CoreGraphics::CGRect;
using CoreGraphics::CGSize;

class CALayer;

// The corners that take a layer's cornerRadius (in the layer's coordinates,
// the minimum-Y corners are the top ones).
enum class CACornerMask : unsigned {
    none = 0,
    minXMinYCorner = 1u << 0,
    maxXMinYCorner = 1u << 1,
    minXMaxYCorner = 1u << 2,
    maxXMaxYCorner = 1u << 3,
    all = 15,
};
constexpr CACornerMask operator|(CACornerMask a, CACornerMask b) { return CACornerMask(unsigned(a) | unsigned(b)); }
constexpr bool contains(CACornerMask mask, CACornerMask corner) { return (unsigned(mask) & unsigned(corner)) != 0; }

class CALayerDelegate {
public:
    virtual ~CALayerDelegate() = default;
    // Paints the layer's content in the layer's coordinates.
    virtual void drawLayer(CALayer&, CoreGraphics::CGContext&) = 0;
};

class CALayer : public std::enable_shared_from_this<CALayer> {
public:
    static std::shared_ptr<CALayer> create();
    virtual ~CALayer();
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    // Geometry, in the superlayer's coordinates for frame and position.
    CGRect frame() const;
    void setFrame(CGRect);
    CGRect bounds() const { return m_bounds; }
    void setBounds(CGRect);
    CGPoint position() const { return m_position; }
    void setPosition(CGPoint);

    // Tree. addSublayer() takes the layer from its old superlayer first.
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return m_sublayers; }
    std::shared_ptr<CALayer> superlayer() const { return m_superlayer.lock(); }
    void addSublayer(const std::shared_ptr<CALayer>&);
    void insertSublayer(const std::shared_ptr<CALayer>&, std::size_t index);
    void removeFromSuperlayer();

    // Appearance.
    std::optional<CGColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<CGColor> color) { m_backgroundColor = color; }
    CGFloat cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(CGFloat radius) { m_cornerRadius = radius < 0 ? 0 : radius; }
    // All four corners by default; the others stay square.
    CACornerMask maskedCorners() const { return m_maskedCorners; }
    void setMaskedCorners(CACornerMask corners) { m_maskedCorners = corners; }
    // The mask layer (none by default). Kept for callers; renderInContext
    // does not apply it.
    const std::shared_ptr<CALayer>& mask() const { return m_mask; }
    void setMask(std::shared_ptr<CALayer> mask) { m_mask = std::move(mask); }
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks) { m_masksToBounds = masks; }
    CGFloat borderWidth() const { return m_borderWidth; }
    void setBorderWidth(CGFloat width) { m_borderWidth = width < 0 ? 0 : width; }
    std::optional<CGColor> borderColor() const { return m_borderColor; }
    void setBorderColor(std::optional<CGColor> color) { m_borderColor = color; }
    std::optional<CGColor> shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<CGColor> color) { m_shadowColor = color; }
    float shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(float opacity) { m_shadowOpacity = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity); }
    CGSize shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(CGSize offset) { m_shadowOffset = offset; }
    CGFloat shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(CGFloat radius) { m_shadowRadius = radius < 0 ? 0 : radius; }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity); }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    std::shared_ptr<CALayerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CALayerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The content drawInContext() paints has changed. Each call counts up
    // contentsSerial() (never reused for this layer, so a host can compare).
    void setNeedsDisplay() { ++m_contentsSerial; }
    std::uint64_t contentsSerial() const { return m_contentsSerial; }

    // Paints the layer (background, content, border) and then its visible
    // sublayers into `context`, in this layer's coordinates.
    void renderInContext(CoreGraphics::CGContext&) const;
    // The layer's own content; the base asks the delegate, if any.
    virtual void drawInContext(CoreGraphics::CGContext&) const;

protected:
    CALayer() = default;

private:
    CGRect m_bounds;
    CGPoint m_position;
    std::vector<std::shared_ptr<CALayer>> m_sublayers;
    std::weak_ptr<CALayer> m_superlayer;
    std::weak_ptr<CALayerDelegate> m_delegate;
    std::optional<CGColor> m_backgroundColor;
    CGFloat m_cornerRadius { 0 };
    CACornerMask m_maskedCorners { CACornerMask::all };
    std::shared_ptr<CALayer> m_mask;
    bool m_masksToBounds { false };
    CGFloat m_borderWidth { 0 };
    std::optional<CGColor> m_borderColor;
    std::optional<CGColor> m_shadowColor;
    float m_shadowOpacity { 0 };
    CGSize m_shadowOffset { 0, -3 };
    CGFloat m_shadowRadius { 3 };
    float m_opacity { 1 };
    bool m_hidden { false };
    std::string m_name;
    std::uint64_t m_contentsSerial { 0 };
};

} // namespace QuartzCore
