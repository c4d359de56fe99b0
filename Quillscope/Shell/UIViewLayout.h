// The app's layout extension on UIView: one call per auto-layout constraint
// (pin an edge to the superview, its safe area or a neighbour; fill; centre;
// size; square), lookups of a view's existing constraints, and removal of all
// constraints of a view tree.
//
// Every constraint-making function first turns the receiver's
// translatesAutoresizingMaskIntoConstraints off; those that pin to the
// superview (or its safe area) then make nothing and answer nullptr when the
// receiver has none. The receiver's anchor is always the first item; edges
// use left and right (not leading and trailing); a positive constant always
// moves the receiver's edge inward (it is negated on the right and bottom
// edges). Each constraint is activated as soon as it is made. Main thread
// only, like the views; nothing here keeps state.
#pragma once

#include "UIKit/NSLayoutAnchor.h"
#include "UIKit/UIView.h"

#include <memory>
#include <optional>

namespace Quillscope {

using UIKit::CGFloat;
using UIKit::UIView;
using Constraint = std::shared_ptr<UIKit::NSLayoutConstraint>;

// The relation of a size constraint.
enum class Comparator { equalToConstant, lessThanOrEqualToConstant, greaterThanOrEqualToConstant };

// top, bottom, right, left to the superview, in that order.
void fillSuperview(UIView&, CGFloat constant = 0);
Constraint anchorTopToSafeArea(UIView&, CGFloat constant = 0);
// right = neighbour.left − c, or right = superview.right − c.
Constraint anchorRight(UIView&, const std::shared_ptr<UIView>& neighbour = nullptr, CGFloat constant = 0);
Constraint setHeight(UIView&, Comparator, CGFloat constant);
UIKit::NSLayoutYAxisAnchor safeAreaTop(const UIView&);
// top = neighbour.bottom + c, or top = superview.top + c.
Constraint anchorTop(UIView&, const std::shared_ptr<UIView>& neighbour = nullptr, CGFloat constant = 0);
Constraint anchorTopAtLeast(UIView&, CGFloat constant = 0);
UIKit::NSLayoutXAxisAnchor safeAreaLeft(const UIView&);
// left = neighbour.right + c, or left = superview.left + c.
Constraint anchorLeft(UIView&, const std::shared_ptr<UIView>& neighbour = nullptr, CGFloat constant = 0);
Constraint anchorLeftToSafeArea(UIView&, CGFloat constant = 0);
Constraint anchorLeftAtLeast(UIView&, CGFloat constant = 0);
UIKit::NSLayoutXAxisAnchor safeAreaRight(const UIView&);
Constraint anchorRightToSafeArea(UIView&, CGFloat constant = 0);
Constraint anchorRightAtMost(UIView&, CGFloat constant = 0);
UIKit::NSLayoutYAxisAnchor safeAreaBottom(const UIView&);
// bottom = neighbour.top − c, or bottom = superview.bottom − c.
Constraint anchorBottom(UIView&, const std::shared_ptr<UIView>& neighbour = nullptr, CGFloat constant = 0);
Constraint anchorBottomToSafeArea(UIView&, CGFloat constant = 0);
Constraint anchorBottomAtMost(UIView&, CGFloat constant = 0);
// height relation dimension × multiplier + constant.
Constraint setHeightRelative(UIView&, const UIKit::NSLayoutDimension&, Comparator, CGFloat constant = 0, CGFloat multiplier = 1);
Constraint setWidth(UIView&, Comparator, CGFloat constant);
Constraint setWidthRelative(UIView&, const UIKit::NSLayoutDimension&, Comparator, CGFloat constant = 0, CGFloat multiplier = 1);
// right, then left.
void fillSuperviewWidth(UIView&, CGFloat constant = 0);
// top, then bottom.
void fillSuperviewHeight(UIView&, CGFloat constant = 0);
// top, bottom, right, left to `view` (no superview needed).
void fillView(UIView&, UIView& view, CGFloat constant = 0);
Constraint alignTop(UIView&, UIView& view, CGFloat constant = 0);
Constraint alignBottom(UIView&, UIView& view, CGFloat constant = 0);
Constraint alignRight(UIView&, UIView& view, CGFloat constant = 0);
Constraint alignLeft(UIView&, UIView& view, CGFloat constant = 0);
// `width` wide and centred when that fits within `margin` of both sides,
// narrower otherwise; answers the receiver's widthConstraint afterwards.
Constraint centerWithMaxWidth(UIView&, CGFloat margin, CGFloat width);
Constraint centerYInSuperview(UIView&, CGFloat constant = 0);
Constraint centerY(UIView&, const UIKit::NSLayoutYAxisAnchor&, CGFloat constant = 0);
Constraint centerXInSuperview(UIView&, CGFloat constant = 0);
Constraint centerX(UIView&, const UIKit::NSLayoutXAxisAnchor&, CGFloat constant = 0);
// width = height.
Constraint makeSquare(UIView&);
// The layer's corner radius (half the frame's height when none is given), clipping to bounds.
void clipCorners(UIView&, std::optional<CGFloat> radius = std::nullopt);
// Depth first: every subview's own constraints, then the receiver's.
void removeAllConstraints(UIView&);

// Lookups. widthConstraint/heightConstraint search the receiver's own
// constraints; the anchor lookups search its superview's (none without one).
Constraint widthConstraint(const UIView&);
Constraint heightConstraint(const UIView&);
Constraint constraint(const UIView&, const UIKit::NSLayoutAnchorBase& anchor);
Constraint centerYConstraint(const UIView&);
Constraint centerXConstraint(const UIView&);
Constraint bottomConstraint(const UIView&);
Constraint topConstraint(const UIView&);
Constraint leadingConstraint(const UIView&);
Constraint trailingConstraint(const UIView&);

} // namespace Quillscope
