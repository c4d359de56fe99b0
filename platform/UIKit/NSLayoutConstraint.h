// NSLayoutConstraint: a linear relation between two layout attributes,
// `first.attribute relation second.attribute × multiplier + constant`, at a
// priority; and LayoutItem, what a constraint relates (a view or a layout guide).
//
// Main thread only. A constraint holds its items weakly. Activating it
// installs it in the nearest common ancestor of its items (the view itself
// for a constraint on one view's own size), which holds it strongly in its
// `constraints()` list; items without a common ancestor stop the program, as
// on the platform. Deactivating takes it out again. A view that leaves its
// superview takes with it every constraint that the views it leaves hold
// about it (or about its subviews).
//
// Active constraints are solved by the layout engine of their hierarchy (see
// LayoutEngine.h) in the next layout pass: changing the constant of an active
// constraint re-solves incrementally. Priorities below 1000 are optional;
// turning an active constraint from required to optional (or back) is not
// supported and stops the program, as on the platform. Leading and trailing
// are left and right: the layout is left to right.
#pragma once

#include "UIKit/UIGeometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace UIKit {

class UIView;
class UILayoutGuide;
class NSLayoutAnchorBase;

using UILayoutPriority = float;
inline constexpr UILayoutPriority UILayoutPriorityRequired = 1000;
inline constexpr UILayoutPriority UILayoutPriorityDefaultHigh = 750;
inline constexpr UILayoutPriority UILayoutPriorityDefaultLow = 250;
inline constexpr UILayoutPriority UILayoutPriorityFittingSizeLevel = 50;

enum class UILayoutConstraintAxis { horizontal, vertical };

enum class NSLayoutAttribute { notAnAttribute, left, right, top, bottom, leading, trailing, width, height, centerX, centerY };
enum class NSLayoutRelation { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

// "left", "centerX", ... for messages and the automation dump.
const char* layoutAttributeName(NSLayoutAttribute);

// Names a view, a layout guide or a constraint for as long as the program
// runs: unlike an address, it is never given to another object once its own
// has gone, so tables of the layout engine can be keyed by it.
using LayoutIdentity = std::uint64_t;
LayoutIdentity newLayoutIdentity();

// A view or a layout guide, held weakly; converts from either's shared_ptr.
class LayoutItem {
public:
    LayoutItem() = default;
    template<typename V>
        requires std::is_convertible_v<V*, UIView*>
    LayoutItem(const std::shared_ptr<V>& view)
        : LayoutItem(std::shared_ptr<UIView>(view), nullptr)
    {
    }
    LayoutItem(const std::shared_ptr<UILayoutGuide>& guide)
        : LayoutItem(nullptr, guide)
    {
    }

    std::shared_ptr<UIView> view() const { return m_view.lock(); }
    std::shared_ptr<UILayoutGuide> guide() const { return m_guide.lock(); }
    // The view itself, or the view that owns the guide.
    std::shared_ptr<UIView> owningView() const;
    bool isGuide() const { return m_isGuide; }
    // The view's or guide's own identity (0 for no item).
    LayoutIdentity identity() const { return m_identity; }
    explicit operator bool() const { return m_identity != 0; }
    bool operator==(const LayoutItem& other) const { return m_identity == other.m_identity; }
    // The item's class name ("UIView", "UILayoutGuide", ...), for messages.
    std::string description() const;

private:
    LayoutItem(const std::shared_ptr<UIView>&, const std::shared_ptr<UILayoutGuide>&);

    std::weak_ptr<UIView> m_view;
    std::weak_ptr<UILayoutGuide> m_guide;
    LayoutIdentity m_identity { 0 };
    bool m_isGuide { false };
};

class NSLayoutConstraint : public std::enable_shared_from_this<NSLayoutConstraint> {
public:
    // constraintWithItem:attribute:relatedBy:toItem:attribute:multiplier:constant:.
    // Without a second item the second attribute must be notAnAttribute (a
    // constant size), and the other way round.
    static std::shared_ptr<NSLayoutConstraint> create(LayoutItem first, NSLayoutAttribute firstAttribute,
        NSLayoutRelation relation, LayoutItem second, NSLayoutAttribute secondAttribute, CGFloat multiplier,
        CGFloat constant);

    const LayoutItem& firstItem() const { return m_firstItem; }
    NSLayoutAttribute firstAttribute() const { return m_firstAttribute; }
    const LayoutItem& secondItem() const { return m_secondItem; }
    NSLayoutAttribute secondAttribute() const { return m_secondAttribute; }
    NSLayoutAnchorBase firstAnchor() const;
    std::optional<NSLayoutAnchorBase> secondAnchor() const;
    NSLayoutRelation relation() const { return m_relation; }
    CGFloat multiplier() const { return m_multiplier; }

    CGFloat constant() const { return m_constant; }
    void setConstant(CGFloat);
    UILayoutPriority priority() const { return m_priority; }
    void setPriority(UILayoutPriority);
    const std::optional<std::string>& identifier() const { return m_identifier; }
    void setIdentifier(std::optional<std::string> identifier) { m_identifier = std::move(identifier); }

    bool isActive() const { return m_holder.lock() != nullptr; }
    void setActive(bool);
    static void activate(const std::vector<std::shared_ptr<NSLayoutConstraint>>&);
    static void deactivate(const std::vector<std::shared_ptr<NSLayoutConstraint>>&);

    // The view whose constraints() list holds it while it is active.
    std::shared_ptr<UIView> holder() const { return m_holder.lock(); }
    // "UIView.left == UIView.right + 8 (priority 750)" for messages.
    std::string description() const;
    LayoutIdentity identity() const { return m_identity; }

private:
    friend class UIView;
    NSLayoutConstraint() = default;

    LayoutItem m_firstItem;
    NSLayoutAttribute m_firstAttribute { NSLayoutAttribute::notAnAttribute };
    LayoutItem m_secondItem;
    NSLayoutAttribute m_secondAttribute { NSLayoutAttribute::notAnAttribute };
    NSLayoutRelation m_relation { NSLayoutRelation::equal };
    CGFloat m_multiplier { 1 };
    CGFloat m_constant { 0 };
    UILayoutPriority m_priority { UILayoutPriorityRequired };
    std::optional<std::string> m_identifier;
    std::weak_ptr<UIView> m_holder;
    LayoutIdentity m_identity { newLayoutIdentity() };
};

} // namespace UIKit
