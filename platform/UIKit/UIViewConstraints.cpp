// UIView's Auto Layout members: constraint lists, anchors, the safe-area
// guide, autoresizing masks, and the hooks through which hierarchy and
// geometry changes reach the layout engine.
#include "Foundation/Check.h"
#include "UIKit/LayoutEngine.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewLayoutState.h"
#include "UIKit/UIWindow.h"

#include <algorithm>

namespace UIKit {

namespace {

// Set once any constraint has been installed: until then no hierarchy needs an engine.
bool constraintsInUse = false;

// True when either item's owning view lies inside `subtree`. An item with no owning view is
// skipped.
bool refersInto(const NSLayoutConstraint& constraint, const UIView& subtree)
{
    for (auto* item : { &constraint.firstItem(), &constraint.secondItem() }) {
        if (auto view = item->owningView(); view && view->isDescendantOf(subtree))
            return true;
    }
    return false;
}

} // namespace

// Creates the layout state on first use. The getters below return defaults without calling this,
// so views that never touch Auto Layout allocate nothing.
UIViewLayoutState& UIView::autoLayout() const
{
    if (!m_autoLayout)
        m_autoLayout = std::make_unique<UIViewLayoutState>();
    return *m_autoLayout;
}

// shared_from_this requires this view to already be owned by a shared_ptr.
LayoutItem UIView::layoutItem() const
{
    return LayoutItem(std::const_pointer_cast<UIView>(std::static_pointer_cast<const UIView>(shared_from_this())));
}

UIView& UIView::hierarchyRoot()
{
    UIView* view = this;
    while (auto parent = view->m_superview.lock())
        view = parent.get();
    return *view;
}

// The engine lives only on the hierarchy root's state. A view below the root keeps none, because
// didJoinHierarchy drops it.
LayoutEngine* UIView::layoutEngine() const
{
    const UIView* view = this;
    while (auto parent = view->m_superview.lock())
        view = parent.get();
    return view->m_autoLayout ? view->m_autoLayout->engine.get() : nullptr;
}

bool UIView::translatesAutoresizingMaskIntoConstraints() const
{
    // A view with no layout state reports the default, true.
    return !m_autoLayout || m_autoLayout->translatesAutoresizingMaskIntoConstraints;
}

void UIView::setTranslatesAutoresizingMaskIntoConstraints(bool translates)
{
    requireMainThread("UIView.translatesAutoresizingMaskIntoConstraints");
    // Returns early when nothing changed, which avoids creating state and forcing an engine
    // re-sync.
    if (translates == translatesAutoresizingMaskIntoConstraints())
        return;
    autoLayout().translatesAutoresizingMaskIntoConstraints = translates;
    constraintsChanged();
}

UIViewAutoresizing UIView::autoresizingMask() const
{
    return m_autoLayout ? m_autoLayout->autoresizingMask : UIViewAutoresizing::none;
}

void UIView::setAutoresizingMask(UIViewAutoresizing mask)
{
    requireMainThread("UIView.autoresizingMask");
    if (mask == autoresizingMask())
        return;
    // Nothing is re-synced here. The mask is only read when the superview's size changes, in
    // layoutGeometryChanged.
    autoLayout().autoresizingMask = mask;
}

const std::vector<std::shared_ptr<NSLayoutConstraint>>& UIView::constraints() const
{
    // A static empty list lets the reference stay valid without allocating state.
    static const std::vector<std::shared_ptr<NSLayoutConstraint>> none;
    return m_autoLayout ? m_autoLayout->constraints : none;
}

void UIView::addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint)
{
    requireMainThread("UIView.addConstraint");
    QS_CHECK(constraint != nullptr, "UIView.addConstraint: nil constraint");
    auto self = std::static_pointer_cast<UIView>(shared_from_this());
    // A constraint has one holder. Re-adding it to the same view does nothing, and adding it to
    // another view first removes it from the old holder.
    if (auto holder = constraint->holder()) {
        if (holder == self)
            return;
        holder->removeConstraint(constraint);
    }
    // Empty items, such as the second item of a constant-size constraint, are skipped. Every other
    // item must be this view or inside it, or the check fails.
    for (auto* item : { &constraint->firstItem(), &constraint->secondItem() }) {
        if (!*item)
            continue;
        auto view = item->owningView();
        QS_CHECK(view && view->isDescendantOf(*this),
            "The view hierarchy is not prepared for the constraint " + constraint->description()
                + ": its items must be this view or inside it");
    }
    autoLayout().constraints.push_back(constraint);
    constraint->m_holder = self;
    // Nothing in this file clears this flag, so once any constraint is added,
    // updateConstraintLayout does its work for every hierarchy.
    constraintsInUse = true;
    constraintsChanged();
}

void UIView::addConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    for (auto& constraint : constraints)
        addConstraint(constraint);
}

void UIView::removeConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint)
{
    requireMainThread("UIView.removeConstraint");
    // Removing a constraint this view does not hold is a no-op.
    if (!m_autoLayout || !constraint)
        return;
    auto& list = m_autoLayout->constraints;
    auto it = std::find(list.begin(), list.end(), constraint);
    if (it == list.end())
        return;
    list.erase(it);
    constraint->m_holder.reset();
    constraintsChanged();
}

void UIView::removeConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    // A copy: the argument is often this view's own list.
    auto copy = constraints;
    for (auto& constraint : copy)
        removeConstraint(constraint);
}

const std::shared_ptr<UILayoutGuide>& UIView::safeAreaLayoutGuide() const
{
    auto& state = autoLayout();
    if (!state.safeAreaLayoutGuide) {
        auto self = std::const_pointer_cast<UIView>(std::static_pointer_cast<const UIView>(shared_from_this()));
        state.safeAreaLayoutGuide = UILayoutGuide::create(self, "UIViewSafeAreaLayoutGuide");
    }
    return state.safeAreaLayoutGuide;
}

void UIView::invalidateIntrinsicContentSize()
{
    // Only views the engine tracks, in a hierarchy that already has an engine, need their inputs
    // refreshed.
    if (!m_autoLayout || !m_autoLayout->isEngineItem)
        return;
    if (auto* engine = layoutEngine()) {
        engine->setInputsChanged();
        setNeedsLayout();
    }
}

UILayoutPriority UIView::contentHuggingPriority(UILayoutConstraintAxis axis) const
{
    return m_autoLayout ? m_autoLayout->contentHugging[std::size_t(axis)] : UILayoutPriorityDefaultLow;
}

void UIView::setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis)
{
    autoLayout().contentHugging[std::size_t(axis)] = priority;
    invalidateIntrinsicContentSize();
}

UILayoutPriority UIView::contentCompressionResistancePriority(UILayoutConstraintAxis axis) const
{
    return m_autoLayout ? m_autoLayout->compressionResistance[std::size_t(axis)] : UILayoutPriorityDefaultHigh;
}

void UIView::setContentCompressionResistancePriority(UILayoutPriority priority, UILayoutConstraintAxis axis)
{
    autoLayout().compressionResistance[std::size_t(axis)] = priority;
    invalidateIntrinsicContentSize();
}

// ---- Hooks ----

void UIView::constraintsChanged()
{
    // A change to the set of constraints asks the root's engine for a full sync. A changed
    // constant is passed on as just that one constraint, in constraintConstantChanged below.
    auto& root = hierarchyRoot();
    if (root.m_autoLayout && root.m_autoLayout->engine)
        root.m_autoLayout->engine->setNeedsSync();
    setNeedsLayout();
}

void UIView::constraintConstantChanged(const std::shared_ptr<NSLayoutConstraint>& constraint)
{
    auto& root = hierarchyRoot();
    if (root.m_autoLayout && root.m_autoLayout->engine)
        root.m_autoLayout->engine->constantChanged(constraint);
    setNeedsLayout();
}

void UIView::layoutGeometryChanged(CGSize oldSize)
{
    // A frame change on an engine item that translates its mask becomes new engine input, so a
    // layout pass is scheduled on the window.
    if (m_autoLayout && m_autoLayout->isEngineItem && m_autoLayout->translatesAutoresizingMaskIntoConstraints) {
        if (auto* engine = layoutEngine()) {
            engine->setInputsChanged();
            if (auto window = this->window())
                window->scheduleLayoutPass();
        }
    }
    // Autoresizing runs only when this view's size actually changed.
    if (oldSize == m_bounds.size)
        return;
    // Iterates a copy, so changes that setFrame makes to m_subviews cannot disturb the loop.
    auto subviews = m_subviews;
    for (auto& subview : subviews) {
        auto& state = subview->m_autoLayout;
        // Subviews without state have mask none and translate by default, so they are skipped.
        if (!state || !state->translatesAutoresizingMaskIntoConstraints || state->autoresizingMask == UIViewAutoresizing::none)
            continue;
        subview->setFrame(autoresizedFrame(subview->frame(), state->autoresizingMask, oldSize, m_bounds.size));
    }
}

void UIView::prepareToLeaveSuperview()
{
    auto parent = superview();
    if (!parent)
        return;
    // The views left behind drop what they hold about this view and its subviews.
    for (auto ancestor = parent; ancestor; ancestor = ancestor->superview()) {
        if (!ancestor->m_autoLayout)
            continue;
        auto held = ancestor->m_autoLayout->constraints;
        for (auto& constraint : held) {
            if (refersInto(*constraint, *this))
                ancestor->removeConstraint(constraint);
        }
    }
    // The view is still attached at this point, so the parent's root is the root of the hierarchy
    // being left, and that engine must re-sync.
    auto& root = parent->hierarchyRoot();
    if (root.m_autoLayout && root.m_autoLayout->engine)
        root.m_autoLayout->engine->setNeedsSync();
}

void UIView::didJoinHierarchy()
{
    // No longer a root: the new root's engine takes over this view's constraints.
    if (m_autoLayout)
        m_autoLayout->engine.reset();
    // The engine of the joined hierarchy re-syncs to pick up the constraints this subtree brings.
    auto& root = hierarchyRoot();
    if (root.m_autoLayout && root.m_autoLayout->engine)
        root.m_autoLayout->engine->setNeedsSync();
}

void UIView::updateConstraintLayout()
{
    // Does nothing until the first constraint is added anywhere in the process.
    if (!constraintsInUse)
        return;
    auto& root = hierarchyRoot();
    // The root's engine is created on the first pass and updates only when something has marked it
    // as needing an update.
    auto& state = root.autoLayout();
    if (!state.engine)
        state.engine = std::make_unique<LayoutEngine>();
    if (state.engine->needsUpdate())
        state.engine->update(root);
}

} // namespace UIKit
