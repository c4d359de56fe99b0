/*
 * Builds the constraints of a view hierarchy and the weak item handles they relate. create checks
 * the items and attributes on the main thread. setActive then finds the nearest view that contains
 * both items' owning views and passes the constraint to that view's addConstraint; deactivating
 * asks the holder to remove it. Changes to the constant or priority of an installed constraint are
 * reported to its holder, while an uninstalled one only stores them. Identities come from one
 * process-wide counter, and the description strings feed error messages.
 */
#include "UIKit/NSLayoutConstraint.h"

#include "Foundation/Check.h"
#include "UIKit/MainThread.h"
#include "UIKit/NSLayoutAnchor.h"
#include "UIKit/UILayoutGuide.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewLayoutState.h"

#include <atomic>
#include <cstdio>

namespace UIKit {

// Names each attribute for messages; the final return is reached only for a value outside the
// enumerators, such as one cast from an integer.
const char* layoutAttributeName(NSLayoutAttribute attribute)
{
    switch (attribute) {
    case NSLayoutAttribute::notAnAttribute: return "notAnAttribute";
    case NSLayoutAttribute::left: return "left";
    case NSLayoutAttribute::right: return "right";
    case NSLayoutAttribute::top: return "top";
    case NSLayoutAttribute::bottom: return "bottom";
    case NSLayoutAttribute::leading: return "leading";
    case NSLayoutAttribute::trailing: return "trailing";
    case NSLayoutAttribute::width: return "width";
    case NSLayoutAttribute::height: return "height";
    case NSLayoutAttribute::centerX: return "centerX";
    case NSLayoutAttribute::centerY: return "centerY";
    }
    return "?";
}

LayoutIdentity newLayoutIdentity()
{
    // One atomic counter for the whole process, so identities made on different threads stay
    // distinct; pre-increment makes the first identity 1, which leaves 0 free to mean no item.
    static std::atomic<LayoutIdentity> last { 0 };
    return ++last;
}

// The identity comes from the guide if there is one, else from the view's auto layout state, else
// 0, which makes an empty item test false. m_isGuide keeps the kind known after the weak pointer
// has expired.
LayoutItem::LayoutItem(const std::shared_ptr<UIView>& view, const std::shared_ptr<UILayoutGuide>& guide)
    : m_view(view)
    , m_guide(guide)
    , m_identity(guide ? guide->identity() : view ? view->autoLayout().identity : 0)
    , m_isGuide(guide != nullptr)
{
}

std::shared_ptr<UIView> LayoutItem::owningView() const
{
    // A guide answers through its owning view; a released guide gives null, just as a released
    // view does.
    if (m_isGuide) {
        auto guide = m_guide.lock();
        return guide ? guide->owningView() : nullptr;
    }
    return m_view.lock();
}

std::string LayoutItem::description() const
{
    if (m_isGuide) {
        auto guide = m_guide.lock();
        // A released guide still prints as a guide, with "released" in place of its identifier.
        return "UILayoutGuide(" + (guide ? guide->identifier() : std::string("released")) + ")";
    }
    auto view = m_view.lock();
    if (!view)
        return "(released view)";
    std::string name = view->className();
    // An accessibility identifier, when set, follows a '#', e.g. "UILabel#title".
    if (auto& identifier = view->accessibilityIdentifier())
        name += "#" + *identifier;
    return name;
}

std::shared_ptr<NSLayoutConstraint> NSLayoutConstraint::create(LayoutItem first, NSLayoutAttribute firstAttribute,
    NSLayoutRelation relation, LayoutItem second, NSLayoutAttribute secondAttribute, CGFloat multiplier, CGFloat constant)
{
    requireMainThread("NSLayoutConstraint.init");
    QS_CHECK(first && firstAttribute != NSLayoutAttribute::notAnAttribute,
        "NSLayoutConstraint: a constraint needs a first item and attribute");
    // The second item and second attribute come together or not at all; a width against a constant
    // passes an empty item and notAnAttribute.
    QS_CHECK(bool(second) == (secondAttribute != NSLayoutAttribute::notAnAttribute),
        "NSLayoutConstraint: a constraint with a second item needs its attribute, and one without needs none");
    auto isDimension = [](NSLayoutAttribute a) { return a == NSLayoutAttribute::width || a == NSLayoutAttribute::height; };
    // Only a size can stand alone: "view.width == 44" is accepted, "view.left == 44" has no
    // reference edge and is refused.
    QS_CHECK(second || isDimension(firstAttribute),
        "NSLayoutConstraint: a constraint on a constant needs a width or height attribute");
    // Made with new because the constructor is private; the shared_ptr lets setConstant and
    // setActive call shared_from_this.
    std::shared_ptr<NSLayoutConstraint> constraint(new NSLayoutConstraint);
    constraint->m_firstItem = std::move(first);
    constraint->m_firstAttribute = firstAttribute;
    constraint->m_relation = relation;
    constraint->m_secondItem = std::move(second);
    constraint->m_secondAttribute = secondAttribute;
    constraint->m_multiplier = multiplier;
    constraint->m_constant = constant;
    return constraint;
}

NSLayoutAnchorBase NSLayoutConstraint::firstAnchor() const
{
    return { m_firstItem, m_firstAttribute };
}

std::optional<NSLayoutAnchorBase> NSLayoutConstraint::secondAnchor() const
{
    if (!m_secondItem)
        return std::nullopt;
    return NSLayoutAnchorBase { m_secondItem, m_secondAttribute };
}

void NSLayoutConstraint::setConstant(CGFloat constant)
{
    requireMainThread("NSLayoutConstraint.constant");
    // An unchanged value returns early, so the holder is told only of real changes.
    if (constant == m_constant)
        return;
    m_constant = constant;
    if (auto holder = m_holder.lock())
        holder->constraintConstantChanged(shared_from_this());
}

void NSLayoutConstraint::setPriority(UILayoutPriority priority)
{
    requireMainThread("NSLayoutConstraint.priority");
    if (priority == m_priority)
        return;
    if (auto holder = m_holder.lock()) {
        // Crossing the 1000 line either way on an installed constraint stops the program: 1000 to
        // 999 fails, while 750 to 999 passes and only tells the holder its constraints changed.
        bool wasRequired = m_priority >= UILayoutPriorityRequired;
        bool isRequired = priority >= UILayoutPriorityRequired;
        if (wasRequired != isRequired) {
            char message[200];
            std::snprintf(message, sizeof message,
                "Mutating a priority from required to not on an installed constraint (or vice-versa) is not supported.  "
                "You passed priority %g and the existing priority was %g.",
                double(priority), double(m_priority));
            Foundation::fatalError(message);
        }
        m_priority = priority;
        holder->constraintsChanged();
        return;
    }
    // Not installed, so any priority is stored and no one is notified.
    m_priority = priority;
}

void NSLayoutConstraint::setActive(bool active)
{
    requireMainThread("NSLayoutConstraint.isActive");
    // Activating an active constraint or deactivating an inactive one does nothing.
    if (active == isActive())
        return;
    if (!active) {
        // Reached only when the constraint is active, so the holder pointer is live.
        m_holder.lock()->removeConstraint(shared_from_this());
        return;
    }
    auto first = m_firstItem.owningView();
    // Without a second item, as for a constant width, both sides resolve to the first item's
    // owning view and the constraint goes on that view.
    auto second = m_secondItem ? m_secondItem.owningView() : first;
    std::shared_ptr<UIView> ancestor;
    if (first && second) {
        // Walks up from the first owning view; the first view that contains the second is the
        // nearest common ancestor. For a button and a label in one stack view, the walk passes the
        // button and stops at the stack view.
        for (auto candidate = first; candidate; candidate = candidate->superview()) {
            if (second->isDescendantOf(*candidate)) {
                ancestor = candidate;
                break;
            }
        }
    }
    // Reached when either owning view is missing (a released item, or a guide with no owner) or
    // when the two views are in separate hierarchies.
    if (!ancestor) {
        Foundation::fatalError("Unable to activate constraint with anchors " + m_firstItem.description() + "."
            + layoutAttributeName(m_firstAttribute) + " and " + m_secondItem.description() + "."
            + layoutAttributeName(m_secondAttribute)
            + " because they have no common ancestor.  Does the constraint or its anchors reference items in different "
              "view hierarchies?  That's illegal.");
    }
    // Installing is left to the ancestor view; UIView is a friend and can set the holder that
    // isActive reads.
    ancestor->addConstraint(shared_from_this());
}

void NSLayoutConstraint::activate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    // Constraints are handled in order, so one without a common ancestor stops the program after
    // the earlier ones are installed.
    for (auto& constraint : constraints)
        constraint->setActive(true);
}

void NSLayoutConstraint::deactivate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    for (auto& constraint : constraints)
        constraint->setActive(false);
}

std::string NSLayoutConstraint::description() const
{
    // %g keeps numbers short: 8 prints as 8, 1.5 as 1.5.
    auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return std::string(text);
    };
    std::string text = m_firstItem.description() + "." + layoutAttributeName(m_firstAttribute);
    text += m_relation == NSLayoutRelation::equal ? " == " : m_relation == NSLayoutRelation::lessThanOrEqual ? " <= " : " >= ";
    if (m_secondItem) {
        // A multiplier of 1 and a constant of 0 are left out; multiplier 2 with constant -8 gives
        // "A.width == 2 * B.width - 8".
        if (m_multiplier != 1)
            text += number(m_multiplier) + " * ";
        text += m_secondItem.description() + "." + layoutAttributeName(m_secondAttribute);
        if (m_constant != 0)
            text += (m_constant < 0 ? " - " : " + ") + number(std::abs(m_constant));
    } else {
        // Without a second item the right side is just the constant, e.g. "UIView.height == 44".
        text += number(m_constant);
    }
    // Required priority is not printed; optional priorities are.
    if (m_priority < UILayoutPriorityRequired)
        text += " (priority " + number(m_priority) + ")";
    if (m_identifier)
        text += " [" + *m_identifier + "]";
    return text;
}

} // namespace UIKit
