#include "SwiftUI/View.h"

#include "UIKit/MainThread.h"
#include "UIKit/UIWindow.h"

#include <algorithm>
#include <functional>

namespace SwiftUI {

using UIKit::UIColor;

struct View::Node {
    virtual ~Node() = default;
    virtual std::shared_ptr<HostedView> make(const Environment&) const = 0;
};

namespace {

// Color: fills whatever it is offered.
class ColorView final : public HostedView {
public:
    static std::shared_ptr<ColorView> create(UIColor color)
    {
        auto view = std::shared_ptr<ColorView>(new ColorView);
        view->setBackgroundColor(color);
        return view;
    }
    CGSize sizeThatFits(CGSize proposal) const override { return proposal; }

private:
    ColorView() : HostedView(CGRect::zero()) { }
};

// ZStack: children on top of each other, each placed by the alignment; as
// large as its largest child.
class ZStackView final : public HostedView {
public:
    static std::shared_ptr<ZStackView> create(Alignment alignment)
    {
        auto view = std::shared_ptr<ZStackView>(new ZStackView);
        view->m_alignment = alignment;
        return view;
    }

    CGSize sizeThatFits(CGSize proposal) const override
    {
        CGSize size;
        for (auto& child : hostedChildren()) {
            auto childSize = child->sizeThatFits(proposal);
            size.width = std::max(size.width, childSize.width);
            size.height = std::max(size.height, childSize.height);
        }
        return size;
    }

    void layoutSubviews() override
    {
        for (auto& child : hostedChildren())
            place(*this, *child, alignedRect(bounds(), child->sizeThatFits(bounds().size), m_alignment));
    }

private:
    ZStackView() : HostedView(CGRect::zero()) { }

    std::vector<HostedView*> hostedChildren() const
    {
        std::vector<HostedView*> children;
        for (auto& subview : subviews()) {
            if (auto* hosted = dynamic_cast<HostedView*>(subview.get()))
                children.push_back(hosted);
        }
        return children;
    }

    Alignment m_alignment { Alignment::center };
};

// The circular, indeterminate ProgressView: a spinner of a fixed size.
class CircularProgressView final : public HostedView {
public:
    static constexpr CGSize naturalSize { 20, 20 };

    static std::shared_ptr<CircularProgressView> create(std::optional<UIColor> tint)
    {
        auto view = std::shared_ptr<CircularProgressView>(new CircularProgressView);
        view->m_tint = tint;
        return view;
    }

    CGSize sizeThatFits(CGSize) const override { return naturalSize; }
    CGSize intrinsicContentSize() const override { return naturalSize; }
    const std::optional<UIColor>& tint() const { return m_tint; }

    void automationProperties(Foundation::Value::Dictionary& into) const override
    {
        HostedView::automationProperties(into);
        into["progressViewStyle"] = "circular";
        into["indeterminate"] = true;
        into["animating"] = true;
        if (m_tint)
            into["tint"] = UIKit::hexDescription(*m_tint);
    }

private:
    CircularProgressView() : HostedView(CGRect::zero()) { }
    std::optional<UIColor> m_tint;
};

struct ColorNode final : View::Node {
    UIColor color;
    std::shared_ptr<HostedView> make(const Environment&) const override { return ColorView::create(color); }
};

struct ZStackNode final : View::Node {
    Alignment alignment;
    std::vector<View> content;
    std::shared_ptr<HostedView> make(const Environment& environment) const override
    {
        auto stack = ZStackView::create(alignment);
        for (auto& child : content)
            stack->addSubview(child.makeUIView(environment));
        return stack;
    }
};

struct ProgressNode final : View::Node {
    std::shared_ptr<HostedView> make(const Environment& environment) const override
    {
        // Indeterminate progress is circular unless a style says otherwise; the
        // style's tint wins over the general tint.
        auto tint = environment.progressViewTint ? environment.progressViewTint : environment.tint;
        return CircularProgressView::create(tint);
    }
};

// A modifier: changes the environment for its content, or the view its content became.
struct ModifierNode final : View::Node {
    std::shared_ptr<const View::Node> content;
    std::function<void(Environment&)> environment;
    std::function<void(HostedView&)> view;

    std::shared_ptr<HostedView> make(const Environment& outer) const override
    {
        Environment inner = outer;
        if (environment)
            environment(inner);
        auto made = content->make(inner);
        if (view)
            view(*made);
        return made;
    }
};

View modified(const std::shared_ptr<const View::Node>& content, std::function<void(Environment&)> environment,
    std::function<void(HostedView&)> view)
{
    auto node = std::make_shared<ModifierNode>();
    node->content = content;
    node->environment = std::move(environment);
    node->view = std::move(view);
    return View(std::move(node));
}

} // namespace

CircularProgressViewStyle::CircularProgressViewStyle(const Color& tint)
    : tint(tint.uiColor())
{
}

View View::ignoresSafeArea(SafeAreaRegions, EdgeSet edges) const
{
    return modified(m_node, nullptr, [edges](HostedView& view) { view.setIgnoredSafeAreaEdges(edges); });
}

View View::scaleEffect(CGFloat scale, UnitPoint anchor) const
{
    return scaleEffect(CGSize { scale, scale }, anchor);
}

View View::scaleEffect(CGSize scale, UnitPoint anchor) const
{
    return modified(m_node, nullptr, [scale, anchor](HostedView& view) { view.setScale(scale, anchor); });
}

View View::progressViewStyle(const CircularProgressViewStyle& style) const
{
    return modified(m_node, [style](Environment& environment) {
        environment.progressViewStyle = ProgressViewStyleKind::circular;
        environment.progressViewTint = style.tint;
    }, nullptr);
}

View View::tint(const Color& color) const
{
    return modified(m_node, [tint = color.uiColor()](Environment& environment) { environment.tint = tint; }, nullptr);
}

std::shared_ptr<UIKit::UIView> View::makeUIView(const Environment& environment) const
{
    UIKit::requireMainThread("SwiftUI.View.makeUIView");
    return m_node->make(environment);
}

Color::Color(UIColor color)
    : View([color] {
        auto node = std::make_shared<ColorNode>();
        node->color = color;
        return std::shared_ptr<const Node>(std::move(node));
    }())
    , m_color(color)
{
}

ZStack::ZStack(Alignment alignment, std::vector<View> content)
    : View([&] {
        auto node = std::make_shared<ZStackNode>();
        node->alignment = alignment;
        node->content = std::move(content);
        return std::shared_ptr<const Node>(std::move(node));
    }())
{
}

ProgressView::ProgressView()
    : View(std::make_shared<ProgressNode>())
{
}

void HostedView::setScale(CGSize scale, UnitPoint anchor)
{
    m_scale = scale;
    m_anchor = anchor;
    setNeedsDisplay();
}

void HostedView::automationProperties(Foundation::Value::Dictionary& into) const
{
    UIView::automationProperties(into);
    if (m_scale.width != 1 || m_scale.height != 1)
        into["scaleEffect"] = Foundation::Value::Array { m_scale.width, m_scale.height };
    if (m_ignoredEdges != EdgeSet::none())
        into["ignoresSafeArea"] = m_ignoredEdges == EdgeSet::all() ? Foundation::Value(true) : Foundation::Value(long(m_ignoredEdges.bits));
}

void HostedView::place(UIKit::UIView& container, HostedView& child, CGRect frame)
{
    auto edges = child.ignoredSafeAreaEdges();
    auto window = container.window();
    if (edges != EdgeSet::none() && window) {
        // Grow each ignored edge that lies against the safe area out to the window's edge.
        auto inWindow = container.convertRectTo(frame, window.get());
        auto safe = UIKit::UIEdgeInsetsInsetRect(window->bounds(), window->safeAreaInsets());
        auto whole = window->bounds();
        CGFloat minX = inWindow.minX(), minY = inWindow.minY(), maxX = inWindow.maxX(), maxY = inWindow.maxY();
        constexpr CGFloat slack = 0.5;
        if (edges.contains(Edge::top) && minY <= safe.minY() + slack)
            minY = std::min(minY, whole.minY());
        if (edges.contains(Edge::leading) && minX <= safe.minX() + slack)
            minX = std::min(minX, whole.minX());
        if (edges.contains(Edge::bottom) && maxY >= safe.maxY() - slack)
            maxY = std::max(maxY, whole.maxY());
        if (edges.contains(Edge::trailing) && maxX >= safe.maxX() - slack)
            maxX = std::max(maxX, whole.maxX());
        frame = container.convertRectFrom(CGRect::make(minX, minY, maxX - minX, maxY - minY), window.get());
    }
    child.setFrame(frame);
}

CGRect alignedRect(CGRect bounds, CGSize size, Alignment alignment)
{
    CGFloat x = bounds.origin.x + (bounds.size.width - size.width) / 2;
    CGFloat y = bounds.origin.y + (bounds.size.height - size.height) / 2;
    switch (alignment) {
    case Alignment::top: case Alignment::topLeading: case Alignment::topTrailing:
        y = bounds.origin.y;
        break;
    case Alignment::bottom: case Alignment::bottomLeading: case Alignment::bottomTrailing:
        y = bounds.origin.y + bounds.size.height - size.height;
        break;
    default:
        break;
    }
    switch (alignment) {
    case Alignment::leading: case Alignment::topLeading: case Alignment::bottomLeading:
        x = bounds.origin.x;
        break;
    case Alignment::trailing: case Alignment::topTrailing: case Alignment::bottomTrailing:
        x = bounds.origin.x + bounds.size.width - size.width;
        break;
    default:
        break;
    }
    return CGRect::make(x, y, size.width, size.height);
}

} // namespace SwiftUI
