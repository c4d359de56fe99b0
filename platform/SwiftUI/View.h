// SwiftUI's declarative views, built in code as UIKit views with the same layout.
//
// A View is a value: a description of some UI, cheap to copy and never
// changed once made; modifiers (ignoresSafeArea, scaleEffect,
// progressViewStyle, tint) return a new description. makeUIView() turns a
// description into a tree of UIKit views (HostedView subclasses) that lay
// themselves out the way SwiftUI would: a container proposes its size, each
// child answers the size it takes, and a stack places children by its
// alignment. A view that ignores the safe area grows, on the edges it lies
// against the safe area, out to the window's edge.
//
// Only what the app uses is here: Color, ZStack, a circular ProgressView and
// the hosting controller (UIHostingController.h). Descriptions may be made on
// any thread; UIKit views only on the main thread.
#pragma once

#include "UIKit/UIColor.h"
#include "UIKit/UIGeometry.h"
#include "UIKit/UIView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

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
    constexpr bool contains(Edge edge) const { return bits & std::uint8_t(edge); }
    bool operator==(const EdgeSet&) const = default;
};

// The kinds of safe area a view may ignore; the app uses all.
enum class SafeAreaRegions { all, container, keyboard };

struct UnitPoint {
    CGFloat x { 0.5 }, y { 0.5 };
    static constexpr UnitPoint center() { return { 0.5, 0.5 }; }
    bool operator==(const UnitPoint&) const = default;
};

enum class Alignment { center, top, bottom, leading, trailing, topLeading, topTrailing, bottomLeading, bottomTrailing };

enum class ProgressViewStyleKind { automatic, circular, linear };

class Color;

// CircularProgressViewStyle(tint:): a spinning ring of the tint colour.
struct CircularProgressViewStyle {
    CircularProgressViewStyle() = default;
    explicit CircularProgressViewStyle(const Color& tint);
    std::optional<UIKit::UIColor> tint;
};

// The environment that flows from a view down to its content.
struct Environment {
    ProgressViewStyleKind progressViewStyle { ProgressViewStyleKind::automatic };
    std::optional<UIKit::UIColor> progressViewTint;
    std::optional<UIKit::UIColor> tint;
};

class View {
public:
    struct Node;

    View ignoresSafeArea(SafeAreaRegions regions = SafeAreaRegions::all, EdgeSet edges = EdgeSet::all()) const;
    View scaleEffect(CGFloat scale, UnitPoint anchor = UnitPoint::center()) const;
    View scaleEffect(CGSize scale, UnitPoint anchor = UnitPoint::center()) const;
    View progressViewStyle(const CircularProgressViewStyle&) const;
    View tint(const Color&) const;

    // Main thread only.
    std::shared_ptr<UIKit::UIView> makeUIView(const Environment& = {}) const;

    explicit View(std::shared_ptr<const Node> node) : m_node(std::move(node)) { }

protected:
    std::shared_ptr<const Node> m_node;
};

class Color : public View {
public:
    explicit Color(UIKit::UIColor);
    static Color white() { return Color(UIKit::UIColor::white()); }
    static Color black() { return Color(UIKit::UIColor::black()); }
    static Color clear() { return Color(UIKit::UIColor::clear()); }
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
// the render-only modifiers (scale) and the safe-area edges it ignores.
class HostedView : public UIKit::UIView {
public:
    CGSize scale() const { return m_scale; }
    void setScale(CGSize scale, UnitPoint anchor);
    EdgeSet ignoredSafeAreaEdges() const { return m_ignoredEdges; }
    void setIgnoredSafeAreaEdges(EdgeSet edges) { m_ignoredEdges = edges; }

    // The size this view takes when offered `proposal`.
    CGSize sizeThatFits(CGSize proposal) const override = 0;
    void automationProperties(Foundation::Value::Dictionary&) const override;

    // Places a child of a container: `frame` in the container's coordinates,
    // grown into the ignored safe area when the child ignores it.
    static void place(UIKit::UIView& container, HostedView& child, CGRect frame);

protected:
    using UIKit::UIView::UIView;

private:
    CGSize m_scale { 1, 1 };
    UnitPoint m_anchor;
    EdgeSet m_ignoredEdges;
};

// Where a child of `size` sits in `bounds` for an alignment.
CGRect alignedRect(CGRect bounds, CGSize size, Alignment);

} // namespace SwiftUI
