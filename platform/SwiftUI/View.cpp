/*
 * Implements the View value tree and the HostedView layout views it produces. Each View holds an
 * immutable Node. A modifier returns a new View whose node wraps the old one: ModifierNode for
 * environment and view settings, container nodes for frame, padding, background and ZStack,
 * IdentityNode for id. On each render the root node's make or update walks the tree, passing an
 * Environment down. updateHostedChildren matches a container's subviews to its child Views by
 * position and retires replaced views, fading them when an animation is current. Thread-local
 * pointers expose the environment during a body and the collector that records environment
 * objects.
 */
#include "SwiftUI/View.h"

#include "Combine/ObservableObject.h"
#include "Foundation/Check.h"
#include "SwiftUI/Animation.h"
#include "SwiftUI/CircularProgressView.h"
#include "SwiftUI/ViewNodes.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIWindow.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace SwiftUI {

using UIKit::UIColor;
using Detail::ContainerNode;
using Detail::LeafNode;
using Detail::modified;

namespace {

// Color: fills whatever it is offered.
class ColorView final : public HostedView {
public:
    static std::shared_ptr<ColorView> create() { return std::shared_ptr<ColorView>(new ColorView); }
    // Returns the proposal unchanged, infinity included, so a colour offered unbounded height
    // reports infinite height.
    CGSize sizeThatFits(CGSize proposal) const override { return proposal; }

private:
    ColorView() : HostedView(CGRect::zero()) { }
};

// ZStack: children on top of each other, each placed by the alignment; as
// large as its largest child.
class ZStackView final : public HostedView {
public:
    static std::shared_ptr<ZStackView> create() { return std::shared_ptr<ZStackView>(new ZStackView); }

    CGSize sizeThatFits(CGSize proposal) const override
    {
        CGSize size;
        for (auto& child : hostedChildren()) {
            // Each child is offered the full proposal, and the stack takes the larger value on
            // each axis: children 30x80 and 60x20 give 60x80.
            auto childSize = child->sizeThatFits(proposal);
            size.width = std::max(size.width, childSize.width);
            size.height = std::max(size.height, childSize.height);
        }
        return size;
    }

    void layoutSubviews() override
    {
        // Each child is sized by its own answer for the stack's bounds, then positioned inside
        // them by the alignment.
        for (auto& child : hostedChildren())
            place(*this, *child, alignedRect(bounds(), child->sizeThatFits(bounds().size), m_alignment));
    }

public:
    Alignment m_alignment { Alignment::center };

private:
    ZStackView() : HostedView(CGRect::zero()) { }
};
struct ColorNode final : LeafNode<ColorView> {
    UIColor color;
    std::shared_ptr<ColorView> makeLeaf() const override { return ColorView::create(); }
    // The colour is set as the leaf view's background colour.
    void configure(ColorView& view, const Environment&) const override { view.setBackgroundColor(color); }
};

struct ZStackNode final : ContainerNode<ZStackView> {
    Alignment alignment;
    std::shared_ptr<ZStackView> makeShell() const override { return ZStackView::create(); }
    void configure(ZStackView& view) const override { view.m_alignment = alignment; }
};

struct ProgressNode final : LeafNode<CircularProgressView> {
    std::shared_ptr<CircularProgressView> makeLeaf() const override { return CircularProgressView::create(); }
    void configure(CircularProgressView& view, const Environment& environment) const override
    {
        // Indeterminate progress is circular unless a style says otherwise; the
        // style's tint wins over the general tint.
        view.setTint(environment.progressViewTint ? environment.progressViewTint : environment.tint);
    }
};

// id(_:): a new identity makes a new view.
struct IdentityNode final : View::Node {
    std::shared_ptr<const View::Node> content;
    std::string identity;
    std::shared_ptr<HostedView> make(const Environment& environment) const override
    {
        // The identity is stamped on whatever the content made, so a later update can compare it.
        auto made = content->make(environment);
        made->setIdentity(identity);
        return made;
    }
    std::shared_ptr<HostedView> update(const std::shared_ptr<HostedView>& existing, const Environment& environment) const override
    {
        // A missing or different identity makes a new view even when the content's kind matches;
        // updateHostedChildren then retires the old one.
        if (!existing || existing->identity() != identity)
            return make(environment);
        auto updated = content->update(existing, environment);
        // Stamped again because the content's update may itself return a different view.
        updated->setIdentity(identity);
        return updated;
    }
};

// frame(...): a fixed size, or limits, on each dimension.
class FrameView final : public HostedView {
public:
    static std::shared_ptr<FrameView> create() { return std::shared_ptr<FrameView>(new FrameView); }
    // A fixed size wins on its axis; otherwise the limits apply; with nothing set, that axis is
    // left to the child.
    std::optional<CGFloat> width, height, minWidth, maxWidth, minHeight, maxHeight;
    Alignment alignment { Alignment::center };

    // The frame's own size on one axis. It is the fixed value if set. Otherwise it is the child's
    // size, grown toward a finite proposal up to the maximum, then clamped to the limits. For
    // child 40, proposal 300 and maximum 200, that is max(40, min(300, 200)) = 200; without a
    // maximum it stays 40.
    static CGFloat resolve(CGFloat proposed, CGFloat child, std::optional<CGFloat> fixed, std::optional<CGFloat> minimum,
        std::optional<CGFloat> maximum)
    {
        if (fixed)
            return *fixed;
        CGFloat size = child;
        if (maximum && std::isfinite(proposed))
            size = std::max(size, std::min(proposed, *maximum));
        if (maximum)
            size = std::min(size, *maximum);
        if (minimum)
            size = std::max(size, *minimum);
        return size;
    }
    // What the child is offered: the fixed value if set, otherwise the proposal clamped to the
    // limits. Both 300 and infinity with maximum 200 offer 200.
    static CGFloat offer(CGFloat proposed, std::optional<CGFloat> fixed, std::optional<CGFloat> minimum, std::optional<CGFloat> maximum)
    {
        if (fixed)
            return *fixed;
        if (maximum)
            proposed = std::min(proposed, *maximum);
        if (minimum)
            proposed = std::max(proposed, *minimum);
        return proposed;
    }
    CGSize childProposal(CGSize proposal) const
    {
        return { offer(proposal.width, width, minWidth, maxWidth), offer(proposal.height, height, minHeight, maxHeight) };
    }
    CGSize sizeThatFits(CGSize proposal) const override
    {
        CGSize child;
        // The loop keeps the last hosted child's size; the frame methods below give the node a
        // single content view.
        for (auto* content : hostedChildren())
            child = content->sizeThatFits(childProposal(proposal));
        return { resolve(proposal.width, child.width, width, minWidth, maxWidth), resolve(proposal.height, child.height, height, minHeight, maxHeight) };
    }
    void layoutSubviews() override
    {
        for (auto* content : hostedChildren())
            place(*this, *content, alignedRect(bounds(), content->sizeThatFits(childProposal(bounds().size)), alignment));
    }

private:
    FrameView() : HostedView(CGRect::zero()) { }
};

struct FrameNode final : ContainerNode<FrameView> {
    std::optional<CGFloat> width, height, minWidth, maxWidth, minHeight, maxHeight;
    Alignment alignment { Alignment::center };
    std::shared_ptr<FrameView> makeShell() const override { return FrameView::create(); }
    void configure(FrameView& view) const override
    {
        view.width = width;
        view.height = height;
        view.minWidth = minWidth;
        view.maxWidth = maxWidth;
        view.minHeight = minHeight;
        view.maxHeight = maxHeight;
        view.alignment = alignment;
    }
};

// padding(...): insets around the content; negative insets let it reach out.
class PaddingView final : public HostedView {
public:
    static std::shared_ptr<PaddingView> create() { return std::shared_ptr<PaddingView>(new PaddingView); }
    UIKit::UIEdgeInsets insets;

    CGSize sizeThatFits(CGSize proposal) const override
    {
        CGSize child;
        for (auto* content : hostedChildren())
            child = content->sizeThatFits(inner(proposal));
        // Negative insets can push the sum below zero, so each axis is floored at 0.
        return { std::max<CGFloat>(0, child.width + insets.left + insets.right), std::max<CGFloat>(0, child.height + insets.top + insets.bottom) };
    }
    void layoutSubviews() override
    {
        auto size = bounds().size;
        for (auto* content : hostedChildren()) {
            auto child = content->sizeThatFits(inner(size));
            // The child sits at the top-left inset at its own size, not stretched to the bounds.
            place(*this, *content, CGRect::make(insets.left, insets.top, child.width, child.height));
        }
    }

private:
    PaddingView() : HostedView(CGRect::zero()) { }
    CGSize inner(CGSize proposal) const
    {
        // The offer shrinks by the insets and is floored at 0: width 100 with insets 10 and 20
        // offers 70. Negative insets enlarge it.
        return { std::max<CGFloat>(0, proposal.width - insets.left - insets.right), std::max<CGFloat>(0, proposal.height - insets.top - insets.bottom) };
    }
};

struct PaddingNode final : ContainerNode<PaddingView> {
    UIKit::UIEdgeInsets insets;
    std::shared_ptr<PaddingView> makeShell() const override { return PaddingView::create(); }
    void configure(PaddingView& view) const override { view.insets = insets; }
};

// background(alignment:content:): the first hosted child is drawn behind the
// second, offered the second's size.
class BackgroundView final : public HostedView {
public:
    static std::shared_ptr<BackgroundView> create() { return std::shared_ptr<BackgroundView>(new BackgroundView); }
    Alignment alignment { Alignment::center };

    CGSize sizeThatFits(CGSize proposal) const override
    {
        auto children = hostedChildren();
        // Index 1 is the modified view, which sets the size; index 0 is the background. Leaving
        // views are not counted, so any other count gives size zero.
        return children.size() == 2 ? children[1]->sizeThatFits(proposal) : CGSize {};
    }
    void layoutSubviews() override
    {
        auto children = hostedChildren();
        if (children.size() != 2)
            return;
        auto size = bounds().size;
        // The foreground fills the bounds. The background is offered that size and aligned at the
        // size it answers.
        place(*this, *children[1], CGRect::make(0, 0, size.width, size.height));
        place(*this, *children[0], alignedRect(bounds(), children[0]->sizeThatFits(size), alignment));
    }

private:
    BackgroundView() : HostedView(CGRect::zero()) { }
};

struct BackgroundNode final : ContainerNode<BackgroundView> {
    Alignment alignment { Alignment::center };
    std::shared_ptr<BackgroundView> makeShell() const override { return BackgroundView::create(); }
    void configure(BackgroundView& view) const override { view.alignment = alignment; }
};

// The body environment for this thread: set only while a BodyScope is alive, nullptr otherwise.
thread_local const Environment* environmentInBody = nullptr;
// The innermost live collector; each collector saves the previous one, so they nest.
thread_local Detail::EnvironmentObjectCollector* activeCollector = nullptr;

} // namespace

namespace Detail {

// Modifiers pass nullptr for whichever of the two functions they do not use.
View modified(const std::shared_ptr<const View::Node>& content, std::function<void(Environment&)> environment,
    std::function<void(HostedView&)> view)
{
    auto node = std::make_shared<ModifierNode>();
    node->content = content;
    node->environment = std::move(environment);
    node->view = std::move(view);
    return View(std::move(node));
}

BodyScope::BodyScope(const Environment& environment)
    : m_previous(environmentInBody)
{
    environmentInBody = &environment;
}

BodyScope::~BodyScope()
{
    environmentInBody = m_previous;
}

EnvironmentObjectCollector::EnvironmentObjectCollector()
    : m_previous(activeCollector)
{
    activeCollector = this;
}

EnvironmentObjectCollector::~EnvironmentObjectCollector()
{
    activeCollector = m_previous;
}

void EnvironmentObjectCollector::note(const std::shared_ptr<Combine::ObservableObject>& object)
{
    // Does nothing without a live collector, and an object already noted (same pointer) is not
    // added again.
    if (activeCollector && std::find(activeCollector->m_objects.begin(), activeCollector->m_objects.end(), object) == activeCollector->m_objects.end())
        activeCollector->m_objects.push_back(object);
}

} // namespace Detail

const Environment* currentEnvironment()
{
    return environmentInBody;
}

void updateHostedChildren(HostedView& container, const std::vector<View>& children, const Environment& environment)
{
    // Read once, so every retirement in this call uses the same animation.
    auto animation = currentAnimation();
    auto retire = [&](const std::shared_ptr<HostedView>& view) {
        // Without an animation, the old view is removed at once.
        if (!animation) {
            view->removeFromSuperview();
            return;
        }
        // The opacity transition: the old view fades out, then goes.
        noteAnimatedRemoval();
        // Marked leaving so that hostedChildren and hostedChildViews skip it during the fade: it
        // no longer counts for layout or matching.
        view->setLeaving();
        std::weak_ptr<HostedView> weakView = view;
        // The completion holds only a weak pointer and does nothing if the view has already been
        // destroyed.
        UIKit::UIView::animate(animation->duration, [view] { view->setAlpha(0); }, [weakView](bool) {
            if (auto leaving = weakView.lock())
                leaving->removeFromSuperview();
        });
    };
    // Snapshot taken before any change. Leaving views are excluded, so a fading view is never
    // matched again.
    auto existing = container.hostedChildViews();
    // Matching is by position: child i is updated against existing view i. Inserting a child at
    // the front therefore updates every slot with the child after it and makes a new view only at
    // the end.
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i < existing.size()) {
            auto updated = children[i].node()->update(existing[i], environment);
            if (updated != existing[i]) {
                // The new view goes just above the old one, so it keeps that place in the subview
                // order while the old one fades.
                container.insertSubviewAbove(updated, existing[i]);
                retire(existing[i]);
            }
        } else {
            container.addSubview(children[i].node()->make(environment));
        }
    }
    // Existing views beyond the new child count are retired.
    for (std::size_t i = children.size(); i < existing.size(); ++i)
        retire(existing[i]);
}

CircularProgressViewStyle::CircularProgressViewStyle(const Color& tint)
    : tint(tint.uiColor())
{
}

View View::ignoresSafeArea(SafeAreaRegions, EdgeSet edges) const
{
    // Records the edges on the view; place reads them when the view is laid out.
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
        // Sets both the style and its tint; ProgressNode prefers this tint over the general one.
        environment.progressViewStyle = ProgressViewStyleKind::circular;
        environment.progressViewTint = style.tint;
    }, nullptr);
}

View View::tint(const Color& color) const
{
    // The colour is converted once, when the modifier is built.
    return modified(m_node, [tint = color.uiColor()](Environment& environment) { environment.tint = tint; }, nullptr);
}

View View::font(const Font& font) const
{
    return modified(m_node, [font](Environment& environment) { environment.font = font; }, nullptr);
}

View View::foregroundColor(const Color& color) const
{
    return modified(m_node, [color = color.uiColor()](Environment& environment) { environment.foregroundColor = color; }, nullptr);
}

View View::multilineTextAlignment(TextAlignment alignment) const
{
    return modified(m_node, [alignment](Environment& environment) { environment.multilineTextAlignment = alignment; }, nullptr);
}

View View::layoutPriority(double priority) const
{
    // Stored on the view; VStack reads it through layoutPriority when sharing out height.
    return modified(m_node, nullptr, [priority](HostedView& view) { view.setLayoutPriority(priority); });
}

View View::frame(std::optional<CGFloat> width, std::optional<CGFloat> height, Alignment alignment) const
{
    auto node = std::make_shared<FrameNode>();
    node->width = width;
    node->height = height;
    node->alignment = alignment;
    // The frame wraps this view as its only child.
    node->content = { *this };
    return Detail::makeView(std::move(node));
}

View View::frame(std::optional<CGFloat> minWidth, std::optional<CGFloat> maxWidth, std::optional<CGFloat> minHeight,
    std::optional<CGFloat> maxHeight, Alignment alignment) const
{
    auto node = std::make_shared<FrameNode>();
    node->minWidth = minWidth;
    node->maxWidth = maxWidth;
    node->minHeight = minHeight;
    node->maxHeight = maxHeight;
    node->alignment = alignment;
    node->content = { *this };
    return Detail::makeView(std::move(node));
}

View View::padding(EdgeSet edges, CGFloat length) const
{
    auto node = std::make_shared<PaddingNode>();
    // Edges not in the set get 0.
    node->insets = UIKit::UIEdgeInsets { edges.contains(Edge::top) ? length : 0, edges.contains(Edge::leading) ? length : 0,
        edges.contains(Edge::bottom) ? length : 0, edges.contains(Edge::trailing) ? length : 0 };
    node->content = { *this };
    return Detail::makeView(std::move(node));
}

View View::background(Alignment alignment, const View& content) const
{
    auto node = std::make_shared<BackgroundNode>();
    node->alignment = alignment;
    // The background comes first and this view second; BackgroundView relies on that order.
    node->content = { content, *this };
    return Detail::makeView(std::move(node));
}

View View::id(std::string identity) const
{
    auto node = std::make_shared<IdentityNode>();
    node->content = m_node;
    node->identity = std::move(identity);
    return Detail::makeView(std::move(node));
}

View View::environmentObject(std::type_index type, std::shared_ptr<Combine::ObservableObject> object) const
{
    return modified(m_node, [type, object](Environment& environment) {
        // A later object of the same type replaces the earlier one for this subtree. Each time
        // this environment function runs, the object is also reported to the live collector, which
        // is how the hosting view learns what to watch.
        environment.objects[type] = object;
        Detail::EnvironmentObjectCollector::note(object);
    }, nullptr);
}

std::shared_ptr<UIKit::UIView> View::makeUIView(const Environment& environment) const
{
    UIKit::requireMainThread("SwiftUI.View.makeUIView");
    return m_node->make(environment);
}

std::shared_ptr<HostedView> View::updateUIView(const std::shared_ptr<HostedView>& existing, const Environment& environment) const
{
    UIKit::requireMainThread("SwiftUI.View.updateUIView");
    return m_node->update(existing, environment);
}

std::shared_ptr<UIKit::UIFont> Font::uiFont() const
{
    // Any weight not listed maps to regular.
    auto uiWeight = weight == Weight::bold ? UIKit::UIFontWeight::bold
        : weight == Weight::heavy          ? UIKit::UIFontWeight::heavy
        : weight == Weight::semibold       ? UIKit::UIFontWeight::semibold
        : weight == Weight::medium         ? UIKit::UIFontWeight::medium
                                           : UIKit::UIFontWeight::regular;
    return UIKit::UIFont::systemFont(size, uiWeight);
}

Color Color::opacity(double opacity) const
{
    // Multiplies the existing alpha: alpha 0.5 at opacity 0.5 gives 0.25.
    return Color(m_color.withAlphaComponent(m_color.alpha() * opacity));
}

std::vector<HostedView*> HostedView::hostedChildren() const
{
    std::vector<HostedView*> children;
    for (auto& subview : subviews()) {
        // Skips subviews that are not hosted and those still fading out. The raw pointers stay
        // valid only while the subviews remain.
        if (auto* hosted = dynamic_cast<HostedView*>(subview.get()); hosted && !hosted->isLeaving())
            children.push_back(hosted);
    }
    return children;
}

std::vector<std::shared_ptr<HostedView>> HostedView::hostedChildViews() const
{
    std::vector<std::shared_ptr<HostedView>> children;
    for (auto& subview : subviews()) {
        // Same filter as hostedChildren, but with owning pointers, as reconciliation needs.
        if (auto hosted = std::dynamic_pointer_cast<HostedView>(subview); hosted && !hosted->isLeaving())
            children.push_back(std::move(hosted));
    }
    return children;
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
    // Keys are added only when a value differs from the default: scale 1, no identity, priority 0,
    // no ignored edges. All edges ignored is written as true, any other set as its raw bits.
    if (m_scale.width != 1 || m_scale.height != 1)
        into["scaleEffect"] = Foundation::Value::Array { m_scale.width, m_scale.height };
    if (m_identity)
        into["id"] = *m_identity;
    if (m_layoutPriority != 0)
        into["layoutPriority"] = m_layoutPriority;
    if (m_ignoredEdges != EdgeSet::none())
        into["ignoresSafeArea"] = m_ignoredEdges == EdgeSet::all() ? Foundation::Value(true) : Foundation::Value(long(m_ignoredEdges.bits));
}

void HostedView::place(UIKit::UIView& container, HostedView& child, CGRect frame)
{
    auto edges = child.ignoredSafeAreaEdges();
    auto window = container.window();
    // Without ignored edges or without a window, the frame is used as given.
    if (edges != EdgeSet::none() && window) {
        // Grow each ignored edge that lies against the safe area out to the window's edge.
        auto inWindow = container.convertRectTo(frame, window.get());
        auto safe = UIKit::UIEdgeInsetsInsetRect(window->bounds(), window->safeAreaInsets());
        auto whole = window->bounds();
        CGFloat minX = inWindow.minX(), minY = inWindow.minY(), maxX = inWindow.maxX(), maxY = inWindow.maxY();
        // Half a point of tolerance: with the safe top at 47, a frame top at 47.3 still counts as
        // touching it.
        constexpr CGFloat slack = 0.5;
        if (edges.contains(Edge::top) && minY <= safe.minY() + slack)
            minY = std::min(minY, whole.minY());
        if (edges.contains(Edge::leading) && minX <= safe.minX() + slack)
            minX = std::min(minX, whole.minX());
        if (edges.contains(Edge::bottom) && maxY >= safe.maxY() - slack)
            maxY = std::max(maxY, whole.maxY());
        if (edges.contains(Edge::trailing) && maxX >= safe.maxX() - slack)
            maxX = std::max(maxX, whole.maxX());
        // Converted back to container coordinates; the frame may now reach outside the container's
        // bounds.
        frame = container.convertRectFrom(CGRect::make(minX, minY, maxX - minX, maxY - minY), window.get());
    }
    child.setFrame(frame);
}

CGRect alignedRect(CGRect bounds, CGSize size, Alignment alignment)
{
    // Centre is the default on each axis, and the two switches then override y and x. For bounds
    // 0,0,100x50, size 40x20 and bottomTrailing: x 60, y 30.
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
