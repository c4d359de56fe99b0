/*
 * Each public function builds one anchor equation through UIKit's anchor API, passes it through
 * `activated` and returns it, so callers can keep it to change its constant or deactivate it. The
 * superview-relative functions go through `prepare` first and stop with nullptr when there is no
 * superview. The align, size and centre-on-anchor functions only turn autoresizing translation
 * off. The lookups at the end scan existing constraint lists; nothing made here is recorded.
 */
#include "Shell/UIViewLayout.h"

#include "QuartzCore/CALayer.h"

namespace Quillscope {

using UIKit::NSLayoutAttribute;
using UIKit::NSLayoutConstraint;

namespace {

// Activating installs the constraint on the nearest common ancestor of its items. The same pointer
// comes back so each caller stays a single expression.
Constraint activated(Constraint constraint)
{
    constraint->setActive(true);
    return constraint;
}

// The receiver's superview after turning its autoresizing-mask constraints
// off (the family's first two rules).
std::shared_ptr<UIView> prepare(UIView& view)
{
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    return view.superview();
}

template<typename Anchor>
Constraint relate(const Anchor& anchor, Comparator comparator, const Anchor& other, CGFloat constant)
{
    switch (comparator) {
    case Comparator::lessThanOrEqualToConstant:
        return anchor.constraintLessThanOrEqualTo(other, constant);
    case Comparator::greaterThanOrEqualToConstant:
        return anchor.constraintGreaterThanOrEqualTo(other, constant);
    case Comparator::equalToConstant:
        break;
    }
    return anchor.constraintEqualTo(other, constant);
}

Constraint sizeConstraint(const UIKit::NSLayoutDimension& dimension, Comparator comparator, CGFloat constant)
{
    switch (comparator) {
    case Comparator::lessThanOrEqualToConstant:
        return dimension.constraintLessThanOrEqualToConstant(constant);
    case Comparator::greaterThanOrEqualToConstant:
        return dimension.constraintGreaterThanOrEqualToConstant(constant);
    case Comparator::equalToConstant:
        break;
    }
    return dimension.constraintEqualToConstant(constant);
}

// The same mapping as sizeConstraint, but against another dimension: with other = 600, multiplier
// 0.5 and constant 10, equalToConstant gives 0.5 × 600 + 10 = 310.
Constraint relativeSizeConstraint(const UIKit::NSLayoutDimension& dimension, const UIKit::NSLayoutDimension& other,
    Comparator comparator, CGFloat constant, CGFloat multiplier)
{
    switch (comparator) {
    case Comparator::lessThanOrEqualToConstant:
        return dimension.constraintLessThanOrEqualTo(other, multiplier, constant);
    case Comparator::greaterThanOrEqualToConstant:
        return dimension.constraintGreaterThanOrEqualTo(other, multiplier, constant);
    case Comparator::equalToConstant:
        break;
    }
    return dimension.constraintEqualTo(other, multiplier, constant);
}

// Either side counts, so makeSquare's width = height constraint answers both widthConstraint and
// heightConstraint.
bool hasAttribute(const NSLayoutConstraint& constraint, NSLayoutAttribute attribute)
{
    return constraint.firstAttribute() == attribute || constraint.secondAttribute() == attribute;
}

} // namespace

// The four results are dropped, and without a superview each pin makes nothing. The constraints
// made can be found again through the lookups below.
void fillSuperview(UIView& view, CGFloat constant)
{
    anchorTop(view, nullptr, constant);
    anchorBottom(view, nullptr, constant);
    anchorRight(view, nullptr, constant);
    anchorLeft(view, nullptr, constant);
}

Constraint anchorTopToSafeArea(UIView& view, CGFloat constant)
{
    auto superview = prepare(view);
    if (!superview)
        return nullptr;
    return activated(view.topAnchor().constraintEqualTo(superview->safeAreaLayoutGuide()->topAnchor(), constant));
}

Constraint anchorRight(UIView& view, const std::shared_ptr<UIView>& neighbour, CGFloat constant)
{
    auto superview = prepare(view);
    if (!superview)
        return nullptr;
    // A neighbour replaces the superview edge: constant 8 leaves an 8-point gap between this
    // view's right edge and the neighbour's left edge.
    auto target = neighbour ? neighbour->leftAnchor() : superview->rightAnchor();
    return activated(view.rightAnchor().constraintEqualTo(target, -constant));
}

// A constant size needs no second item, so it skips `prepare` and works on a view that has no
// superview yet.
Constraint setHeight(UIView& view, Comparator comparator, CGFloat constant)
{
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    return activated(sizeConstraint(view.heightAnchor(), comparator, constant));
}

// Uses the view's own safe area guide; the *ToSafeArea pins use the superview's guide instead.
UIKit::NSLayoutYAxisAnchor safeAreaTop(const UIView& view)
{
    return view.safeAreaLayoutGuide()->topAnchor();
}

Constraint anchorTop(UIView& view, const std::shared_ptr<UIView>& neighbour, CGFloat constant)
{
    auto superview = prepare(view);
    if (!superview)
        return nullptr;
    auto target = neighbour ? neighbour->bottomAnchor() : superview->topAnchor();
    return activated(view.topAnchor().constraintEqualTo(target, constant));
}

// An inequality: the view may sit lower, but its top never comes closer than `constant` to the
// superview's top.
Constraint anchorTopAtLeast(UIView& view, CGFloat constant)
{
    auto superview = prepare(view);
    if (!superview)
        return nullptr;
    return activated(view.topAnchor().constraintGreaterThanOrEqualTo(superview->topAnchor(), constant));
}

UIKit::NSLayoutXAxisAnchor safeAreaLeft(const UIView& view)
{
    return view.safeAreaLayoutGuide()->leftAnchor();
}

Constraint anchorLeft(UIView& view, const std::shared_ptr<UIView>& neighbour, CGFloat constant)
{
    auto superview = prepare(view);
    if (!superview)
        return nullptr;
    auto target = neighbour ? neighbour->rightAnchor() : superview->leftAnchor();
    return activated(view.leftAnchor().constraintEqualTo(target, constant));
}

Constraint anchorLeftToSafeArea(UIView& view, CGFloat constant)
{
    auto superview = prepare(view);
    if (!superview)
        return nullptr;
    return activated(view.leftAnchor().constraintEqualTo(superview->safeAreaLayoutGuide()->leftAnchor(), constant));
}

Constraint anchorLeftAtLeast(UIView& view, CGFloat constant)
{
    auto superview = prepare(view);
    if (!superview)
        return nullptr;
    return activated(view.leftAnchor().constraintGreaterThanOrEqualTo(superview->leftAnchor(), constant));
}

UIKit::NSLayoutXAxisAnchor safeAreaRight(const UIView& view)
{
    return view.safeAreaLayoutGuide()->rightAnchor();
}

Constraint anchorRightToSafeArea(UIView& view, CGFloat constant)
{
    auto superview = prepare(view);
    if (!superview)
        return nullptr;
    // Negated like the other right-edge pins: constant 12 puts the right edge 12 points inside the
    // safe area's right edge.
    return activated(view.rightAnchor().constraintEqualTo(superview->safeAreaLayoutGuide()->rightAnchor(), -constant));
}

Constraint anchorRightAtMost(UIView& view, CGFloat constant)
{
    auto superview = prepare(view);
    if (!superview)
        return nullptr;
    // In a 320-wide superview with constant 16, the right edge may lie anywhere up to x = 304.
    return activated(view.rightAnchor().constraintLessThanOrEqualTo(superview->rightAnchor(), -constant));
}

UIKit::NSLayoutYAxisAnchor safeAreaBottom(const UIView& view)
{
    return view.safeAreaLayoutGuide()->bottomAnchor();
}

Constraint anchorBottom(UIView& view, const std::shared_ptr<UIView>& neighbour, CGFloat constant)
{
    auto superview = prepare(view);
    if (!superview)
        return nullptr;
    auto target = neighbour ? neighbour->topAnchor() : superview->bottomAnchor();
    // Pins to the neighbour's top, not its bottom, so constant 8 leaves 8 points between this view
    // and the view below.
    return activated(view.bottomAnchor().constraintEqualTo(target, -constant));
}

Constraint anchorBottomToSafeArea(UIView& view, CGFloat constant)
{
    auto superview = prepare(view);
    if (!superview)
        return nullptr;
    return activated(view.bottomAnchor().constraintEqualTo(superview->safeAreaLayoutGuide()->bottomAnchor(), -constant));
}

Constraint anchorBottomAtMost(UIView& view, CGFloat constant)
{
    auto superview = prepare(view);
    if (!superview)
        return nullptr;
    return activated(view.bottomAnchor().constraintLessThanOrEqualTo(superview->bottomAnchor(), -constant));
}

Constraint setHeightRelative(UIView& view, const UIKit::NSLayoutDimension& dimension, Comparator comparator, CGFloat constant,
    CGFloat multiplier)
{
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    return activated(relativeSizeConstraint(view.heightAnchor(), dimension, comparator, constant, multiplier));
}

Constraint setWidth(UIView& view, Comparator comparator, CGFloat constant)
{
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    return activated(sizeConstraint(view.widthAnchor(), comparator, constant));
}

Constraint setWidthRelative(UIView& view, const UIKit::NSLayoutDimension& dimension, Comparator comparator, CGFloat constant,
    CGFloat multiplier)
{
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    return activated(relativeSizeConstraint(view.widthAnchor(), dimension, comparator, constant, multiplier));
}

void fillSuperviewWidth(UIView& view, CGFloat constant)
{
    anchorRight(view, nullptr, constant);
    anchorLeft(view, nullptr, constant);
}

void fillSuperviewHeight(UIView& view, CGFloat constant)
{
    anchorTop(view, nullptr, constant);
    anchorBottom(view, nullptr, constant);
}

// Unlike fillSuperview, `target` need not be the superview, and no superview check is made; the
// four results are dropped.
void fillView(UIView& view, UIView& target, CGFloat constant)
{
    alignTop(view, target, constant);
    alignBottom(view, target, constant);
    alignRight(view, target, constant);
    alignLeft(view, target, constant);
}

Constraint alignTop(UIView& view, UIView& target, CGFloat constant)
{
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    return activated(view.topAnchor().constraintEqualTo(target.topAnchor(), constant));
}

Constraint alignBottom(UIView& view, UIView& target, CGFloat constant)
{
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    return activated(view.bottomAnchor().constraintEqualTo(target.bottomAnchor(), -constant));
}

Constraint alignRight(UIView& view, UIView& target, CGFloat constant)
{
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    return activated(view.rightAnchor().constraintEqualTo(target.rightAnchor(), -constant));
}

Constraint alignLeft(UIView& view, UIView& target, CGFloat constant)
{
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    return activated(view.leftAnchor().constraintEqualTo(target.leftAnchor(), constant));
}

Constraint centerWithMaxWidth(UIView& view, CGFloat margin, CGFloat width)
{
    auto superview = prepare(view);
    if (!superview)
        return nullptr;
    // Every priority below required (1000) is optional, so the engine may break any of these
    // constraints rather than fail.
    auto withPriority = [](Constraint constraint, UIKit::UILayoutPriority priority) {
        constraint->setPriority(priority);
        return constraint;
    };
    // The edge and centre constraints at 750 outrank the width constraints at 250. In a 320-wide
    // superview with margin 16 and width 400, left ≥ 16 and right ≤ 304 hold, so the view comes
    // out 288 wide and centred. With width 200 it is exactly 200 wide.
    NSLayoutConstraint::activate({
        withPriority(view.leftAnchor().constraintGreaterThanOrEqualTo(superview->leftAnchor(), margin), 750),
        withPriority(view.rightAnchor().constraintLessThanOrEqualTo(superview->rightAnchor(), -margin), 750),
        withPriority(view.centerXAnchor().constraintEqualTo(superview->centerXAnchor(), 0), 750),
        withPriority(view.widthAnchor().constraintLessThanOrEqualToConstant(width), 250),
        withPriority(view.widthAnchor().constraintEqualToConstant(width), 250),
    });
    // Found by widthConstraint's scan of the view's own list, so the answer is the first width
    // constraint there, which may predate this call.
    return widthConstraint(view);
}

Constraint centerYInSuperview(UIView& view, CGFloat constant)
{
    auto superview = prepare(view);
    if (!superview)
        return nullptr;
    // Not negated: constant 20 puts the centre 20 points below the superview's centre.
    return activated(view.centerYAnchor().constraintEqualTo(superview->centerYAnchor(), constant));
}

Constraint centerY(UIView& view, const UIKit::NSLayoutYAxisAnchor& anchor, CGFloat constant)
{
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    return activated(view.centerYAnchor().constraintEqualTo(anchor, constant));
}

Constraint centerXInSuperview(UIView& view, CGFloat constant)
{
    auto superview = prepare(view);
    if (!superview)
        return nullptr;
    return activated(view.centerXAnchor().constraintEqualTo(superview->centerXAnchor(), constant));
}

Constraint centerX(UIView& view, const UIKit::NSLayoutXAxisAnchor& anchor, CGFloat constant)
{
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    return activated(view.centerXAnchor().constraintEqualTo(anchor, constant));
}

Constraint makeSquare(UIView& view)
{
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    // width = height × 1 + 0. It needs no superview, and the width follows whatever sets the
    // height.
    return activated(view.widthAnchor().constraintEqualTo(view.heightAnchor(), 1, 0));
}

void clipCorners(UIView& view, std::optional<CGFloat> radius)
{
    // The frame is read now, so a view not yet laid out (height 0) gets radius 0 and a 44-high
    // view gets 22. The radius does not follow later size changes.
    view.layer()->setCornerRadius(radius.value_or(view.frame().size.height / 2));
    view.setClipsToBounds(true);
}

void removeAllConstraints(UIView& view)
{
    // Children go first; then each view drops the constraints it holds itself, including those
    // between its own subviews. Constraints held by views above the receiver stay, even when they
    // involve it.
    auto subviews = view.subviews();
    for (auto& subview : subviews)
        removeAllConstraints(*subview);
    view.removeConstraints(view.constraints());
}

Constraint widthConstraint(const UIView& view)
{
    // Only the view's own list is scanned, which is where constant sizes are installed. A width
    // tied to another view's width is held by their common ancestor and is not seen.
    for (auto& constraint : view.constraints()) {
        if (hasAttribute(*constraint, NSLayoutAttribute::width))
            return constraint;
    }
    return nullptr;
}

Constraint heightConstraint(const UIView& view)
{
    for (auto& constraint : view.constraints()) {
        // The first match wins, so when there are several height constraints, the list order
        // decides which comes back.
        if (hasAttribute(*constraint, NSLayoutAttribute::height))
            return constraint;
    }
    return nullptr;
}

Constraint constraint(const UIView& view, const UIKit::NSLayoutAnchorBase& anchor)
{
    auto superview = view.superview();
    if (!superview)
        return nullptr;
    // Only the superview's list is searched, so constraints held higher up or by the view itself
    // are not found. The first constraint that names the anchor on either side wins.
    for (auto& candidate : superview->constraints()) {
        if (candidate->firstAnchor() == anchor)
            return candidate;
        if (auto second = candidate->secondAnchor(); second && *second == anchor)
            return candidate;
    }
    return nullptr;
}

Constraint centerYConstraint(const UIView& view) { return constraint(view, view.centerYAnchor()); }
Constraint centerXConstraint(const UIView& view) { return constraint(view, view.centerXAnchor()); }
Constraint bottomConstraint(const UIView& view) { return constraint(view, view.bottomAnchor()); }
Constraint topConstraint(const UIView& view) { return constraint(view, view.topAnchor()); }
// Leading and trailing are separate anchors from left and right, so these two lookups do not find
// constraints made by anchorLeft or anchorRight.
Constraint leadingConstraint(const UIView& view) { return constraint(view, view.leadingAnchor()); }
Constraint trailingConstraint(const UIView& view) { return constraint(view, view.trailingAnchor()); }

} // namespace Quillscope
