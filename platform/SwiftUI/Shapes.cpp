/*
 * Provides LinearGradient and RoundedRectangle as leaf nodes: each node makes its view once, and
 * configure copies the node's values into that view on every render. Both views take whatever size
 * they are offered. RoundedRectangle keeps its corner size and style so that fill can build a
 * second node with an explicit colour. Without one, configure falls back to the environment's
 * foreground colour, then to black.
 */
#include "SwiftUI/Shapes.h"

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CairoPaths.h"
#include "SwiftUI/ViewNodes.h"

#include <algorithm>
#include <cairo.h>

namespace SwiftUI {

namespace {

class GradientView final : public HostedView {
public:
    static std::shared_ptr<GradientView> create() { return std::shared_ptr<GradientView>(new GradientView); }
    std::vector<UIKit::UIColor> colors;
    UnitPoint start, end;

    CGSize sizeThatFits(CGSize proposal) const override { return proposal; }
    void draw(CoreGraphics::CGContext& context, CGRect) override
    {
        // With no colours the gradient draws nothing. With a single colour, its only stop sits at
        // offset 0, which cairo's default padding extends over the whole rectangle.
        if (colors.empty())
            return;
        auto size = bounds().size;
        cairo_t* cr = context.cairo();
        // Unit points are scaled by the bounds, so a gradient from (0,0) to (1,1) runs corner to
        // corner whatever the size.
        cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x * size.width, start.y * size.height, end.x * size.width, end.y * size.height);
        for (std::size_t i = 0; i < colors.size(); ++i) {
            // Stops are spread evenly: three colours get offsets 0, 0.5 and 1.
            double offset = colors.size() == 1 ? 0 : double(i) / double(colors.size() - 1);
            auto color = colors[i].cgColor();
            cairo_pattern_add_color_stop_rgba(pattern, offset, color.red, color.green, color.blue, color.alpha);
        }
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, size.width, size.height);
        cairo_set_source(cr, pattern);
        cairo_fill(cr);
        cairo_restore(cr);
        // The pattern created above is released here; the save and restore pair leaves the
        // context's source and path as they were before.
        cairo_pattern_destroy(pattern);
    }

private:
    GradientView() : HostedView(CGRect::zero()) { }
};

struct GradientNode final : Detail::LeafNode<GradientView> {
    std::vector<UIKit::UIColor> colors;
    UnitPoint start, end;
    std::shared_ptr<GradientView> makeLeaf() const override { return GradientView::create(); }
    void configure(GradientView& view, const Environment&) const override
    {
        view.colors = colors;
        view.start = start;
        view.end = end;
    }
};

class RoundedRectangleView final : public HostedView {
public:
    static std::shared_ptr<RoundedRectangleView> create() { return std::shared_ptr<RoundedRectangleView>(new RoundedRectangleView); }
    CGSize cornerSize;
    RoundedCornerStyle style { RoundedCornerStyle::continuous };
    UIKit::UIColor fill { UIKit::UIColor::black() };

    CGSize sizeThatFits(CGSize proposal) const override { return proposal; }
    void draw(CoreGraphics::CGContext& context, CGRect) override
    {
        cairo_t* cr = context.cairo();
        auto color = fill.cgColor();
        cairo_save(cr);
        cairo_new_path(cr);
        // The smaller of the two corner dimensions becomes the single radius, so a 10×4 corner
        // size draws corners of radius 4. The style does not change the path.
        CoreGraphics::addRoundedRectPath(cr, bounds(), std::min(cornerSize.width, cornerSize.height));
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    void automationProperties(Foundation::Value::Dictionary& into) const override
    {
        HostedView::automationProperties(into);
        into["shape"] = "roundedRectangle";
        into["cornerSize"] = Foundation::Value::Array { cornerSize.width, cornerSize.height };
        // Between the two corner styles, only this reported value differs.
        into["cornerStyle"] = style == RoundedCornerStyle::continuous ? "continuous" : "circular";
        into["fill"] = UIKit::hexDescription(fill);
    }

private:
    RoundedRectangleView() : HostedView(CGRect::zero()) { }
};

struct RoundedRectangleNode final : Detail::LeafNode<RoundedRectangleView> {
    CGSize cornerSize;
    RoundedCornerStyle style { RoundedCornerStyle::continuous };
    std::optional<UIKit::UIColor> fill;
    std::shared_ptr<RoundedRectangleView> makeLeaf() const override { return RoundedRectangleView::create(); }
    void configure(RoundedRectangleView& view, const Environment& environment) const override
    {
        view.cornerSize = cornerSize;
        view.style = style;
        view.fill = fill.value_or(environment.foregroundColor.value_or(UIKit::UIColor::black()));
    }
};

// Shared by the constructor and fill: a nullopt fill leaves the colour to the environment, which
// is resolved at configure time.
std::shared_ptr<const View::Node> roundedRectangle(CGSize cornerSize, RoundedCornerStyle style, std::optional<UIKit::UIColor> fill)
{
    auto node = std::make_shared<RoundedRectangleNode>();
    node->cornerSize = cornerSize;
    node->style = style;
    node->fill = fill;
    return node;
}

} // namespace

LinearGradient::LinearGradient(std::vector<Color> colors, UnitPoint startPoint, UnitPoint endPoint)
    : View([&] {
        auto node = std::make_shared<GradientNode>();
        // Colours are converted to UIKit colours once, when the view value is built, not on each
        // render.
        for (auto& color : colors)
            node->colors.push_back(color.uiColor());
        node->start = startPoint;
        node->end = endPoint;
        return std::shared_ptr<const Node>(std::move(node));
    }())
{
}

RoundedRectangle::RoundedRectangle(CGSize cornerSize, RoundedCornerStyle style)
    : View(roundedRectangle(cornerSize, style, std::nullopt))
    , m_cornerSize(cornerSize)
    , m_style(style)
{
}

View RoundedRectangle::fill(const Color& color) const
{
    // Returns a new view rather than changing this one; the stored corner size and style let it
    // rebuild the same shape with the colour.
    return View(roundedRectangle(m_cornerSize, m_style, color.uiColor()));
}

} // namespace SwiftUI
