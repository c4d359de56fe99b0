#include "Host/ViewTreeDamage.h"

#include "QuartzCore/CALayer.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewRendering.h"

#include <algorithm>

namespace Desktop {

namespace {

UIKit::CGRect intersection(UIKit::CGRect a, UIKit::CGRect b)
{
    double x0 = std::max(a.minX(), b.minX());
    double y0 = std::max(a.minY(), b.minY());
    double x1 = std::min(a.maxX(), b.maxX());
    double y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0)
        return {};
    return UIKit::CGRect::make(x0, y0, x1 - x0, y1 - y0);
}

Foundation::Value colourValue(const std::optional<CoreGraphics::CGColor>& colour)
{
    if (!colour)
        return {};
    return Foundation::Value::Array { colour->red, colour->green, colour->blue, colour->alpha };
}

UIKit::CGRect unionRect(UIKit::CGRect a, UIKit::CGRect b)
{
    double x0 = std::min(a.minX(), b.minX());
    double y0 = std::min(a.minY(), b.minY());
    double x1 = std::max(a.maxX(), b.maxX());
    double y1 = std::max(a.maxY(), b.maxY());
    return UIKit::CGRect::make(x0, y0, x1 - x0, y1 - y0);
}

// How often the content of a layer and of the layers under it has changed
// by itself (a video layer's new frame): each count only grows, so their sum
// changes whenever one of them does.
std::uint64_t contentsChanges(const QuartzCore::CALayer& layer)
{
    std::uint64_t changes = layer.contentsSerial();
    for (const auto& sublayer : layer.sublayers())
        changes += contentsChanges(*sublayer);
    return changes;
}

// What a layer shows beyond the view's own properties: its border, corners,
// shadow, opacity, and the frames and content of the layers added to it.
Foundation::Value layerLook(const QuartzCore::CALayer& layer)
{
    Foundation::Value::Array sublayers;
    for (const auto& sublayer : layer.sublayers()) {
        auto frame = sublayer->frame();
        sublayers.emplace_back(Foundation::Value::Array { frame.origin.x, frame.origin.y, frame.size.width, frame.size.height,
            sublayer->isHidden(), double(sublayer->opacity()), colourValue(sublayer->backgroundColor()),
            std::int64_t(contentsChanges(*sublayer)) });
    }
    return Foundation::Value::Array { layer.cornerRadius(), layer.masksToBounds(), layer.borderWidth(),
        colourValue(layer.borderColor()), double(layer.opacity()), std::move(sublayers), colourValue(layer.shadowColor()),
        double(layer.shadowOpacity()), layer.shadowOffset().width, layer.shadowOffset().height, std::int64_t(layer.contentsSerial()) };
}

} // namespace

std::vector<UIKit::CGRect> ViewTreeDamage::collect(UIKit::UIView& root, const Visitor& visitor)
{
    std::vector<UIKit::CGRect> damage;
    m_current.clear();
    m_current.reserve(m_previous.size());
    auto bounds = root.bounds();
    auto full = UIKit::CGRect::make(0, 0, bounds.size.width, bounds.size.height);
    visit(root, { -bounds.origin.x, -bounds.origin.y }, full, 1, 0, damage, visitor);
    for (const auto& [view, seen] : m_previous) {
        if (!m_current.contains(view) && !seen.area.isEmpty())
            damage.push_back(seen.area);
    }
    if (m_everything) {
        damage.clear();
        damage.push_back(full);
        m_everything = false;
    }
    std::swap(m_previous, m_current);
    return damage;
}

void ViewTreeDamage::visit(UIKit::UIView& view, UIKit::CGPoint origin, UIKit::CGRect clip, double alpha, std::size_t order,
    std::vector<UIKit::CGRect>& damage, const Visitor& visitor)
{
    // `origin` is where the view's bounds origin lies in window points.
    if (view.isHidden() || view.alpha() <= 0 || view.layer()->opacity() <= 0)
        return;
    alpha *= view.alpha();
    auto bounds = view.bounds();
    auto inWindow = UIKit::CGRect::make(origin.x + bounds.origin.x, origin.y + bounds.origin.y, bounds.size.width, bounds.size.height);
    auto area = intersection(inWindow, clip);
    // Borders are drawn inside the bounds; a shadow reaches past them, outside
    // the view's own clip, and so may what a view draws itself.
    auto reach = inWindow;
    for (auto beyond : { UIKit::shadowRect(view), view.drawingOverflow() }) {
        if (beyond)
            reach = unionRect(reach, UIKit::CGRect::make(origin.x + beyond->origin.x, origin.y + beyond->origin.y, beyond->size.width, beyond->size.height));
    }
    auto painted = reach == inWindow ? area : intersection(reach, clip);
    Foundation::Value::Dictionary look;
    view.automationProperties(look);
    look["~alpha"] = alpha;
    look["~order"] = std::int64_t(order);
    look["~layer"] = layerLook(*view.layer());

    Seen seen { painted, Foundation::Value(std::move(look)), view.weak_from_this() };
    auto previous = m_previous.find(&view);
    if (previous != m_previous.end() && previous->second.view.expired()) {
        // A view that died where this one now lives: its area is repainted, and this one is new.
        if (!previous->second.area.isEmpty())
            damage.push_back(previous->second.area);
        previous = m_previous.end();
    }
    if (previous == m_previous.end()) {
        if (!painted.isEmpty())
            damage.push_back(painted);
    } else if (previous->second.area != painted) {
        if (!previous->second.area.isEmpty())
            damage.push_back(previous->second.area);
        if (!painted.isEmpty())
            damage.push_back(painted);
    } else if (view.needsDisplay() || previous->second.look != seen.look) {
        if (!painted.isEmpty())
            damage.push_back(painted);
    }
    view.clearNeedsDisplay();
    m_current.emplace(&view, std::move(seen));
    if (visitor)
        visitor(view, area);

    if (view.clipsToBounds() || view.layer()->masksToBounds())
        clip = intersection(clip, area);
    std::size_t index = 0;
    for (const auto& subview : view.subviews()) {
        auto frame = subview->frame();
        auto subBounds = subview->bounds();
        UIKit::CGPoint childOrigin { origin.x + frame.origin.x - subBounds.origin.x, origin.y + frame.origin.y - subBounds.origin.y };
        visit(*subview, childOrigin, clip, alpha, index++, damage, visitor);
    }
}

} // namespace Desktop
