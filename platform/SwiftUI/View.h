// SwiftUI's declarative views, built in code as UIKit views with the same layout.
//
// A View is a value: a description of some UI, cheap to copy and never
// changed once made; modifiers return a new description. makeUIView() turns a
// description into a tree of UIKit views (HostedView subclasses) that lay
// themselves out the way SwiftUI would: a container proposes a size, each
// child answers the size it takes, and a stack places children by its
// alignment and their layout priority. A view that ignores the safe area
// grows, on the edges it lies against the safe area, out to the window's edge.
//
// Updates: updateUIView() brings a tree made earlier up to a new description
// (the hosting view does this when observed state changes). Views keep their
// UIKit view where the description keeps its place, kind and identity
// (`id`); elsewhere a new view replaces the old one, and inside withAnimation
// the old one fades out while the new one fades in (the opacity transition)
// before the old one is removed.
//
// App views are any type with `View body() const`; View(appView) evaluates
// the body at each render, with the environment (environment objects
// included) of the place it is in. Descriptions may be made on any thread;
// UIKit views only on the main thread.
#pragma once

#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGeometry.h"
#include "UIKit/UIView.h"

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace Combine {
class ObservableObject;
}

namespace SwiftUI {

using CoreGraphics::CGFloat;
using CoreGraphics::CGPoint;
using CoreGraphics::CGRect;
using CoreGraphics::CGSize;

// Which edges a modifier concerns.
enum class Edge : std::uint8_t { top = 1, leading = 2, bottom = 4, trailing = 8 };
struct EdgeSet {
    std::uint8_t bits { 0 };
    static constexpr EdgeSet all() { return { 15 }; }
    static constexpr EdgeSet none() { return { 0 }; }
    static constexpr EdgeSet horizontal() { return { 2 | 8 }; }
    static constexpr EdgeSet vertical() { return { 1 | 4 }; }
    constexpr bool contains(Edge edge) const { return bits & std::uint8_t(edge); }
    bool operator==(const EdgeSet&) const = default;
};

// The kinds of safe area a view may ignore; the app uses all.
enum class SafeAreaRegions { all, container, keyboard };

struct UnitPoint {
    CGFloat x { 0.5 }, y { 0.5 };
    static constexpr UnitPoint center() { return { 0.5, 0.5 }; }
    static constexpr UnitPoint top() { return { 0.5, 0 }; }
    static constexpr UnitPoint bottom() { return { 0.5, 1 }; }
    bool operator==(const UnitPoint&) const = default;
};

enum class Alignment { center, top, bottom, leading, trailing, topLeading, topTrailing, bottomLeading, bottomTrailing };
enum class HorizontalAlignment { leading, center, trailing };
enum class TextAlignment { leading, center, trailing };

enum class ProgressViewStyleKind { automatic, circular, linear };

class Color;

// CircularProgressViewStyle(tint:): a spinning ring of the tint colour.
struct CircularProgressViewStyle {
    CircularProgressViewStyle() = default;
    explicit CircularProgressViewStyle(const Color& tint);
    std::optional<UIKit::UIColor> tint;
};

// Font.system(size:weight:design:); the body style when none is set.
struct Font {
    enum class Weight { regular, medium, semibold, bold, heavy };
    enum class Design { defaultDesign };
    static Font system(CGFloat size, Weight weight = Weight::regular, Design = Design::defaultDesign) { return { size, weight }; }
    static Font body() { return { 17, Weight::regular }; }
    std::shared_ptr<UIKit::UIFont> uiFont() const;
    CGFloat size { 17 };
    Weight weight { Weight::regular };
    bool operator==(const Font&) const = default;
};

// The environment that flows from a view down to its content.
struct Environment {
    ProgressViewStyleKind progressViewStyle { ProgressViewStyleKind::automatic };
    std::optional<UIKit::UIColor> progressViewTint;
    std::optional<UIKit::UIColor> tint;
    std::optional<Font> font;
    std::optional<UIKit::UIColor> foregroundColor;
    TextAlignment multilineTextAlignment { TextAlignment::leading };
    // Environment objects by type.
    std::map<std::type_index, std::shared_ptr<Combine::ObservableObject>> objects;
};

class HostedView;
struct UIViewRepresentableContext;

// A UIKit view inside SwiftUI views (UIViewRepresentable.h).
template<typename T>
concept ViewRepresentable = requires(const T& representable, UIViewRepresentableContext& context, const std::shared_ptr<UIKit::UIView>& view) {
    { representable.makeUIView(context) } -> std::convertible_to<std::shared_ptr<UIKit::UIView>>;
    representable.updateUIView(view, context);
};

class View {
public:
    // What a description is made of; see View.cpp and the view files.
    struct Node {
        virtual ~Node() = default;
        // A new UIKit view for this description.
        virtual std::shared_ptr<HostedView> make(const Environment&) const = 0;
        // Brings `existing` (made earlier at the same place) up to this
        // description and returns it, or returns a new view to replace it.
        virtual std::shared_ptr<HostedView> update(const std::shared_ptr<HostedView>& existing, const Environment& environment) const
        {
            (void)existing;
            return make(environment);
        }
    };

    explicit View(std::shared_ptr<const Node> node) : m_node(std::move(node)) { }
    // An app view: anything with `View body() const`.
    template<typename AppView>
        requires requires(const AppView& view) { { view.body() } -> std::convertible_to<View>; }
    View(AppView view);
    // A representable UIKit view; defined in UIViewRepresentable.h.
    template<ViewRepresentable Representable>
    View(Representable representable);

    View ignoresSafeArea(SafeAreaRegions regions = SafeAreaRegions::all, EdgeSet edges = EdgeSet::all()) const;
    View scaleEffect(CGFloat scale, UnitPoint anchor = UnitPoint::center()) const;
    View scaleEffect(CGSize scale, UnitPoint anchor = UnitPoint::center()) const;
    View progressViewStyle(const CircularProgressViewStyle&) const;
    View tint(const Color&) const;
    View font(const Font&) const;
    View foregroundColor(const Color&) const;
    View multilineTextAlignment(TextAlignment) const;
    View layoutPriority(double) const;

    // frame(width:height:alignment:): a fixed size on the given dimensions.
    View frame(std::optional<CGFloat> width, std::optional<CGFloat> height, Alignment = Alignment::center) const;
    // frame(maxWidth:maxHeight:alignment:): up to the maximum, as large as
    // offered (infinity: all that is offered).
    View frame(std::optional<CGFloat> minWidth, std::optional<CGFloat> maxWidth, std::optional<CGFloat> minHeight,
        std::optional<CGFloat> maxHeight, Alignment = Alignment::center) const;
    View frameMaxWidth(CGFloat maxWidth, Alignment alignment = Alignment::center) const { return frame(std::nullopt, maxWidth, std::nullopt, std::nullopt, alignment); }
    // padding(edges, length); a negative length lets the content reach out.
    View padding(EdgeSet edges, CGFloat length) const;
    View padding(CGFloat length) const { return padding(EdgeSet::all(), length); }
    // background(alignment:content:): drawn behind, offered this view's size.
    View background(Alignment alignment, const View& content) const;
    // id(_:): the view's identity; a new identity makes a new view.
    View id(std::string identity) const;
    View id(long identity) const { return id(std::to_string(identity)); }
    // environmentObject(_:): the object, by its type, for EnvironmentObject readers below.
    template<typename T>
    View environmentObject(std::shared_ptr<T> object) const { return environmentObject(std::type_index(typeid(T)), std::move(object)); }

    // Main thread only.
    std::shared_ptr<UIKit::UIView> makeUIView(const Environment& = {}) const;
    // Brings a tree made from an earlier description up to this one; returns
    // the view to use from now on (`existing`, or a replacement).
    std::shared_ptr<HostedView> updateUIView(const std::shared_ptr<HostedView>& existing, const Environment& = {}) const;

    const std::shared_ptr<const Node>& node() const { return m_node; }

protected:
    std::shared_ptr<const Node> m_node;

private:
    View environmentObject(std::type_index, std::shared_ptr<Combine::ObservableObject>) const;
};

class Color : public View {
public:
    explicit Color(UIKit::UIColor);
    static Color white() { return Color(UIKit::UIColor::white()); }
    static Color black() { return Color(UIKit::UIColor::black()); }
    static Color clear() { return Color(UIKit::UIColor::clear()); }
    Color opacity(double) const;
    const UIKit::UIColor& uiColor() const { return m_color; }

private:
    UIKit::UIColor m_color;
};

class ZStack : public View {
public:
    ZStack(Alignment alignment, std::vector<View> content);
    explicit ZStack(std::vector<View> content) : ZStack(Alignment::center, std::move(content)) { }
};

// An indeterminate progress view without a label.
class ProgressView : public View {
public:
    ProgressView();
};

// The UIKit view that a View becomes. Sizes itself to a proposal and carries
// the render-only modifiers (scale), the safe-area edges it ignores, its
// layout priority and what the update pass needs (the kind of description
// that made it, its identity).
class HostedView : public UIKit::UIView {
public:
    CGSize scale() const { return m_scale; }
    UnitPoint scaleAnchor() const { return m_anchor; }
    void setScale(CGSize scale, UnitPoint anchor);
    EdgeSet ignoredSafeAreaEdges() const { return m_ignoredEdges; }
    void setIgnoredSafeAreaEdges(EdgeSet edges) { m_ignoredEdges = edges; }
    double layoutPriority() const { return m_layoutPriority; }
    void setLayoutPriority(double priority) { m_layoutPriority = priority; }

    // The size this view takes when offered `proposal` (either side may be
    // infinity: "as much as you like").
    CGSize sizeThatFits(CGSize proposal) const override = 0;
    void automationProperties(Foundation::Value::Dictionary&) const override;

    // Places a child of a container: `frame` in the container's coordinates,
    // grown into the ignored safe area when the child ignores it.
    static void place(UIKit::UIView& container, HostedView& child, CGRect frame);

    // The hosted subviews that take part in layout (not those fading out).
    std::vector<HostedView*> hostedChildren() const;
    std::vector<std::shared_ptr<HostedView>> hostedChildViews() const;

    // For the update pass.
    const std::type_info* kind() const { return m_kind; }
    void setKind(const std::type_info& kind) { m_kind = &kind; }
    const std::optional<std::string>& identity() const { return m_identity; }
    void setIdentity(std::optional<std::string> identity) { m_identity = std::move(identity); }
    bool isLeaving() const { return m_leaving; }
    void setLeaving() { m_leaving = true; }

protected:
    using UIKit::UIView::UIView;

private:
    CGSize m_scale { 1, 1 };
    UnitPoint m_anchor;
    EdgeSet m_ignoredEdges;
    double m_layoutPriority { 0 };
    const std::type_info* m_kind { nullptr };
    std::optional<std::string> m_identity;
    bool m_leaving { false };
};

// Where a child of `size` sits in `bounds` for an alignment.
CGRect alignedRect(CGRect bounds, CGSize size, Alignment);

// Makes `children` the hosted children of `container`, in order: each keeps
// its view where it can (Node::update) and is replaced elsewhere; a view
// replaced or dropped inside withAnimation fades out before it goes.
void updateHostedChildren(HostedView& container, const std::vector<View>& children, const Environment&);

// The environment that the body being evaluated now sees (nullptr outside a body).
const Environment* currentEnvironment();

namespace Detail {

// Evaluates an app view's body with its environment in place.
class BodyScope {
public:
    explicit BodyScope(const Environment&);
    ~BodyScope();

private:
    const Environment* m_previous;
};

template<typename AppView>
struct AppViewNode final : View::Node {
    AppView value;
    explicit AppViewNode(AppView value) : value(std::move(value)) { }
    View body(const Environment& environment) const
    {
        BodyScope scope(environment);
        return value.body();
    }
    std::shared_ptr<HostedView> make(const Environment& environment) const override { return body(environment).node()->make(environment); }
    std::shared_ptr<HostedView> update(const std::shared_ptr<HostedView>& existing, const Environment& environment) const override
    {
        return body(environment).node()->update(existing, environment);
    }
};

} // namespace Detail

template<typename AppView>
    requires requires(const AppView& view) { { view.body() } -> std::convertible_to<View>; }
View::View(AppView view)
    : m_node(std::make_shared<Detail::AppViewNode<AppView>>(std::move(view)))
{
}

} // namespace SwiftUI
