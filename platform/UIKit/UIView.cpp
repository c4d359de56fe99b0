/*
 * Implements the view tree: geometry kept as center plus bounds, subviews owned with weak links
 * back to the superview, hierarchy changes with their hook order, the layout pass, the safe area,
 * coordinate conversion and hit testing. A view is moved only by attachSubview or
 * removeFromSuperview, and both keep the subview list and the superview link in step. They also
 * send the will/did hooks to the moving view, its subtree and the parents involved. setNeedsLayout
 * marks a view and asks its window for a pass, and layoutIfNeeded then walks the tree top-down,
 * running controller hooks, layoutSubviews and constraint layout. Coordinates are converted
 * through each view's offset from the root of its hierarchy.
 */
#include "UIKit/UIView.h"

#include "Foundation/Check.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIViewLayoutState.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace UIKit {

std::string hexDescription(const UIColor& color)
{
    // Each channel is clamped to 0...1, scaled to 0...255 and rounded to nearest. For example 0.5
    // becomes 127.5, rounds to 128 and prints as "80", so an opaque mid grey gives "#808080FF".
    // The buffer holds '#', eight hex digits and the terminator, exactly 10, because clamping
    // keeps every channel at two digits.
    auto channel = [](CGFloat value) { return unsigned(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    char text[10];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", channel(color.red()), channel(color.green()),
        channel(color.blue()), channel(color.alpha()));
    return text;
}

// Views are built here so each one is owned by a shared_ptr from the start, which sharedView() and
// shared_from_this() rely on later.
std::shared_ptr<UIView> UIView::create(CGRect frame)
{
    requireMainThread("UIView.init");
    return std::shared_ptr<UIView>(new UIView(frame));
}

// Only the center and the size are kept from the frame, and the bounds origin starts at zero. A
// frame at (10, 20) of 100 by 40 gives center (60, 40).
UIView::UIView(CGRect frame)
    : m_center { frame.midX(), frame.midY() }
    , m_bounds { {}, frame.size }
{
}

UIView::~UIView()
{
    // Subviews may outlive this view (someone else holds them); their link
    // back is weak and simply expires.
}

CGRect UIView::frame() const
{
    // The frame is rebuilt from the center and the bounds size, so the bounds origin never affects
    // it. For example, center (50, 50) with size 100 by 40 gives origin (0, 30).
    return CGRect::make(m_center.x - m_bounds.size.width / 2, m_center.y - m_bounds.size.height / 2,
        m_bounds.size.width, m_bounds.size.height);
}

void UIView::setFrame(CGRect frame)
{
    requireMainThread("UIView.frame");
    auto oldSize = m_bounds.size;
    // The bounds origin is kept and only its size takes the new frame's size. Layout and display
    // are invalidated only on a size change, so a pure move leaves both flags as they were.
    bool resized = frame.size != m_bounds.size;
    m_bounds.size = frame.size;
    m_center = { frame.midX(), frame.midY() };
    if (resized) {
        setNeedsLayout();
        setNeedsDisplay();
    }
    // Constraint bookkeeping hears of every change, move or resize, and gets the size from before
    // it.
    layoutGeometryChanged(oldSize);
}

void UIView::setBounds(CGRect bounds)
{
    requireMainThread("UIView.bounds");
    auto oldSize = m_bounds.size;
    bool resized = bounds.size != m_bounds.size;
    // Unlike setFrame, this also replaces the bounds origin, which shifts where subviews land in
    // conversions; nothing is marked unless the size differs.
    m_bounds = bounds;
    if (resized) {
        setNeedsLayout();
        setNeedsDisplay();
    }
    layoutGeometryChanged(oldSize);
}

void UIView::setCenter(CGPoint center)
{
    requireMainThread("UIView.center");
    m_center = center;
    // The size is unchanged, so the current size is passed as the old one.
    layoutGeometryChanged(m_bounds.size);
}

bool UIView::isDescendantOf(const UIView& ancestor) const
{
    // Walks up the weak superview links starting at this view, so a view counts as its own
    // descendant. A superview that has already been destroyed ends the walk.
    for (const UIView* view = this; view; view = view->m_superview.lock().get()) {
        if (view == &ancestor)
            return true;
    }
    return false;
}

std::shared_ptr<UIWindow> UIView::window() const
{
    // The search starts at the superview, so the base version never answers the view itself; the
    // nearest ancestor that is a UIWindow is returned.
    for (auto view = superview(); view; view = view->superview()) {
        if (auto window = std::dynamic_pointer_cast<UIWindow>(view))
            return window;
    }
    return nullptr;
}

void UIView::notifyWindowChange(const std::shared_ptr<UIWindow>& newWindow, bool after)
{
    // Hooks reach the parent before its subviews, in both the will phase and the did phase.
    if (after)
        didMoveToWindow();
    else
        willMoveToWindow(newWindow);
    // Copy: a hook may change the subviews.
    auto subviews = m_subviews;
    for (auto& subview : subviews)
        subview->notifyWindowChange(newWindow, after);
}

void UIView::attachSubview(const std::shared_ptr<UIView>& view, std::size_t index)
{
    requireMainThread("UIView.addSubview");
    QS_CHECK(view != nullptr, "UIView.addSubview: the subview is nil");
    // Adding a view into its own subtree would make a cycle of owning pointers, so the check stops
    // the program instead.
    QS_CHECK(!isDescendantOf(*view), "UIView.addSubview: can't add self or an ancestor as subview");

    auto self = sharedView();
    // The view is already a child here, so no hooks run and no window change happens. It only
    // moves to `index`, clamped to the end of the list once it has been taken out.
    if (view->superview() == self) {
        // Only the order changes.
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        m_subviews.erase(it);
        m_subviews.insert(m_subviews.begin() + std::ptrdiff_t(std::min(index, m_subviews.size())), view);
        setNeedsLayout();
        return;
    }

    // When this view is itself a window, it is the new window; otherwise the new window is
    // whatever window this view is in. Window hooks are sent only when old and new differ, so
    // moves within one window skip them.
    auto oldWindow = view->window();
    auto newWindow = std::dynamic_pointer_cast<UIWindow>(self);
    if (!newWindow)
        newWindow = window();
    bool windowChanges = oldWindow != newWindow;

    // Keep the view alive while it moves between superviews.
    auto keep = view;
    // The order is fixed. First come the superview will-hooks, then the window will-hooks over the
    // subtree, then the old parent's willRemoveSubview and the unlink. After the insert and relink
    // come the did-hooks in the same order, this view's didAddSubview, and last the Auto Layout
    // join and a layout mark over the subtree.
    view->prepareToLeaveSuperview();
    view->willMoveToSuperview(self);
    if (windowChanges)
        view->notifyWindowChange(newWindow, false);
    if (auto oldParent = view->superview()) {
        oldParent->willRemoveSubview(view);
        auto& siblings = oldParent->m_subviews;
        siblings.erase(std::find(siblings.begin(), siblings.end(), view));
        oldParent->setNeedsLayout();
    }
    // The clamp turns any index past the end into an append.
    m_subviews.insert(m_subviews.begin() + std::ptrdiff_t(std::min(index, m_subviews.size())), view);
    view->m_superview = self;
    view->didMoveToSuperview();
    if (windowChanges)
        view->notifyWindowChange(newWindow, true);
    didAddSubview(view);
    view->didJoinHierarchy();
    // Both the moved subtree and this view are marked, so the next pass lays out the new child and
    // its new siblings.
    view->markNeedsLayoutFromHierarchy();
    setNeedsLayout();
}

void UIView::addSubview(const std::shared_ptr<UIView>& view)
{
    // When the view is already a child, the reorder path removes it before inserting, so the last
    // slot is one less: with three children it asks for index 2. A null view passes through to the
    // check in attachSubview.
    attachSubview(view, m_subviews.size() - (view && view->superview().get() == this ? 1 : 0));
}

void UIView::insertSubview(const std::shared_ptr<UIView>& view, std::size_t index)
{
    attachSubview(view, index);
}

void UIView::insertSubviewAbove(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling)
{
    // Reordering within this view takes the view out, finds the sibling in the shortened list and
    // inserts just after it. An unknown sibling puts the view at the end, which is the front.
    if (view && view->superview().get() == this) {
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        m_subviews.erase(it);
        auto at = std::find(m_subviews.begin(), m_subviews.end(), sibling);
        m_subviews.insert(at == m_subviews.end() ? at : at + 1, view);
        setNeedsLayout();
        return;
    }
    // A view coming from elsewhere goes right after the sibling, or to the end when the sibling is
    // not a child here.
    auto at = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    attachSubview(view, at == m_subviews.end() ? m_subviews.size() : std::size_t(at - m_subviews.begin()) + 1);
}

void UIView::insertSubviewBelow(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling)
{
    if (view && view->superview().get() == this) {
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        m_subviews.erase(it);
        auto at = std::find(m_subviews.begin(), m_subviews.end(), sibling);
        // An unknown sibling sends the view to index 0, the back.
        m_subviews.insert(at == m_subviews.end() ? m_subviews.begin() : at, view);
        setNeedsLayout();
        return;
    }
    auto at = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    // A view from elsewhere takes the sibling's index and pushes the sibling one up; an unknown
    // sibling gives index 0.
    attachSubview(view, at == m_subviews.end() ? 0 : std::size_t(at - m_subviews.begin()));
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view)
{
    requireMainThread("UIView.bringSubviewToFront");
    auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (it == m_subviews.end())
        return;
    // The rotate moves the view to the end and keeps the others in order, so [A, B, C] with A
    // gives [B, C, A]. The last subview is the frontmost and the one hitTest tries first. A view
    // that is not a child is ignored.
    std::rotate(it, it + 1, m_subviews.end());
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view)
{
    requireMainThread("UIView.sendSubviewToBack");
    auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (it == m_subviews.end())
        return;
    // Moves the view to index 0 and shifts the ones before it up one, so [A, B, C] with C gives
    // [C, A, B].
    std::rotate(m_subviews.begin(), it, it + 1);
}

void UIView::removeFromSuperview()
{
    requireMainThread("UIView.removeFromSuperview");
    // Without a superview there is nothing to do, and no hook runs.
    auto parent = superview();
    if (!parent)
        return;
    // `self` holds the view while the parent's list drops its owning pointer. The window is read
    // before the link is cut, because afterwards window() can no longer find it.
    auto self = sharedView();
    auto oldWindow = window();
    prepareToLeaveSuperview();
    willMoveToSuperview(nullptr);
    if (oldWindow)
        notifyWindowChange(nullptr, false);
    // The hooks follow the same order as in attachSubview. The parent is marked for layout at the
    // end so its remaining subviews are laid out again.
    parent->willRemoveSubview(self);
    auto& siblings = parent->m_subviews;
    siblings.erase(std::find(siblings.begin(), siblings.end(), self));
    m_superview.reset();
    didMoveToSuperview();
    if (oldWindow)
        notifyWindowChange(nullptr, true);
    parent->setNeedsLayout();
}

std::shared_ptr<UIView> UIView::viewWithTag(long tag)
{
    // Searches depth-first, this view before its subviews and subviews in list order; the first
    // match wins. The default tag is 0, so asking for 0 answers this view unless its tag was
    // changed.
    if (m_tag == tag)
        return sharedView();
    for (auto& subview : m_subviews) {
        if (auto found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

void UIView::willMoveToSuperview(const std::shared_ptr<UIView>&) { }
void UIView::didMoveToSuperview() { }
void UIView::willMoveToWindow(const std::shared_ptr<UIWindow>&) { }
void UIView::didMoveToWindow() { }
void UIView::didAddSubview(const std::shared_ptr<UIView>&) { }
void UIView::willRemoveSubview(const std::shared_ptr<UIView>&) { }

void UIView::setBackgroundColor(std::optional<UIColor> color)
{
    requireMainThread("UIView.backgroundColor");
    m_backgroundColor = color;
    setNeedsDisplay();
}

void UIView::setHidden(bool hidden)
{
    requireMainThread("UIView.isHidden");
    m_hidden = hidden;
}

void UIView::setAlpha(CGFloat alpha)
{
    requireMainThread("UIView.alpha");
    // Values outside the range are pinned: 1.5 becomes 1 and -0.2 becomes 0.
    m_alpha = std::clamp(alpha, 0.0, 1.0);
}

void UIView::setClipsToBounds(bool clips)
{
    requireMainThread("UIView.clipsToBounds");
    m_clipsToBounds = clips;
}

void UIView::setAccessibilityIdentifier(std::optional<std::string> identifier)
{
    m_accessibilityIdentifier = std::move(identifier);
}

void UIView::setUserInteractionEnabled(bool enabled)
{
    requireMainThread("UIView.isUserInteractionEnabled");
    m_userInteractionEnabled = enabled;
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    requireMainThread("UIView.addGestureRecognizer");
    QS_CHECK(recognizer != nullptr, "UIView.addGestureRecognizer: nil recognizer");
    // A recognizer belongs to at most one view, so one attached elsewhere is removed from there
    // first. Adding it again to the same view adds no second entry but still sets its view.
    if (auto previous = recognizer->view(); previous && previous.get() != this)
        previous->removeGestureRecognizer(recognizer);
    if (std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), recognizer) == m_gestureRecognizers.end())
        m_gestureRecognizers.push_back(recognizer);
    recognizer->setView(sharedView());
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    requireMainThread("UIView.removeGestureRecognizer");
    auto found = std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), recognizer);
    if (found == m_gestureRecognizers.end())
        return;
    m_gestureRecognizers.erase(found);
    // A recognizer that is not in the list is left untouched, including its view link.
    recognizer->setView(nullptr);
}

bool UIView::endEditing(bool force)
{
    requireMainThread("UIView.endEditing");
    // Answers true when the first responder is neither this view nor inside it, or when it resigns
    // on its own.
    auto responder = UIResponder::currentFirstResponder();
    auto view = std::dynamic_pointer_cast<UIView>(responder);
    if (!view || !view->isDescendantOf(*this))
        return true;
    if (view->resignFirstResponder())
        return true;
    // Without force a refusal stands, and the answer is false.
    if (!force)
        return false;
    // When forced, a text field ends editing through its own path. Any other view gets the base
    // UIResponder version, called by qualified name so that an override which refuses is bypassed.
    if (auto field = std::dynamic_pointer_cast<UITextField>(view))
        field->endEditingForced();
    else
        view->UIResponder::resignFirstResponder();
    return true;
}

void UIView::layoutSubviews() { }

void UIView::setNeedsLayout()
{
    requireMainThread("UIView.setNeedsLayout");
    m_needsLayout = true;
    // Outside a window only the flag is set, and it stays set until layoutIfNeeded reaches this
    // view.
    if (auto window = this->window())
        window->scheduleLayoutPass();
}

void UIView::markNeedsLayoutFromHierarchy()
{
    // A view that joins a hierarchy is laid out in the next pass, with everything below it.
    m_needsLayout = true;
    for (auto& subview : m_subviews)
        subview->markNeedsLayoutFromHierarchy();
}

void UIView::layoutIfNeeded()
{
    requireMainThread("UIView.layoutIfNeeded");
    // `keep` holds the view alive in case a hook or layoutSubviews removes it from its superview
    // during the pass.
    auto keep = shared_from_this();
    if (m_needsLayout) {
        // The flag is cleared before layoutSubviews runs. A setNeedsLayout made inside it
        // therefore leaves the view marked for a later pass instead of being wiped.
        m_needsLayout = false;
        auto controller = owningViewController();
        if (controller)
            controller->viewWillLayoutSubviews();
        layoutSubviews();
        // Frames set by layoutSubviews are in; now the constraints' frames.
        updateConstraintLayout();
        if (controller)
            controller->viewDidLayoutSubviews();
    } else {
        // Constraint frames are brought up to date even when this view itself needs no layout.
        updateConstraintLayout();
    }
    // Children are laid out after their parent, over a copy of the list, because layout may add or
    // remove subviews.
    auto subviews = m_subviews;
    for (auto& subview : subviews)
        subview->layoutIfNeeded();
}

CGSize UIView::sizeThatFits(CGSize) const
{
    return m_bounds.size;
}

void UIView::sizeToFit()
{
    // Keeps the frame's origin and takes the size that sizeThatFits gives for the current size;
    // with the base sizeThatFits the frame does not change.
    auto size = sizeThatFits(m_bounds.size);
    auto current = frame();
    setFrame(CGRect::make(current.origin.x, current.origin.y, size.width, size.height));
}

CGSize UIView::intrinsicContentSize() const
{
    return { noIntrinsicMetric, noIntrinsicMetric };
}

UIEdgeInsets UIView::safeAreaInsets() const
{
    // A view outside any window has nothing to keep clear of, so all its insets are zero.
    auto window = this->window();
    if (!window)
        return {};
    // Starts from the window's safe rect in window coordinates. A 320 by 480 window with a top
    // inset of 20 gives (0, 20, 320, 460).
    auto safe = UIEdgeInsetsInsetRect(window->bounds(), window->safeAreaInsets());
    // Each ancestor up to the window, but not the window itself, that has container insets narrows
    // the safe rect to its bounds minus those insets. An empty intersection keeps a zero width or
    // height rather than going negative.
    for (const UIView* view = this; view && view != window.get(); view = view->m_superview.lock().get()) {
        if (view->m_containerSafeAreaInsets == UIEdgeInsets {})
            continue;
        auto uncovered = view->convertRectTo(UIEdgeInsetsInsetRect(view->m_bounds, view->m_containerSafeAreaInsets), window.get());
        CGFloat left = std::max(safe.minX(), uncovered.minX()), top = std::max(safe.minY(), uncovered.minY());
        CGFloat right = std::min(safe.maxX(), uncovered.maxX()), bottom = std::min(safe.maxY(), uncovered.maxY());
        safe = CGRect::make(left, top, std::max<CGFloat>(0, right - left), std::max<CGFloat>(0, bottom - top));
    }
    // Each inset is how far this view's rect reaches past the safe rect on that side, never
    // negative. A view covering the whole 320 by 480 window above gets top 20 and 0 on the other
    // three sides.
    auto mine = convertRectTo(m_bounds, window.get());
    return {
        std::max(0.0, safe.minY() - mine.minY()),
        std::max(0.0, safe.minX() - mine.minX()),
        std::max(0.0, mine.maxY() - safe.maxY()),
        std::max(0.0, mine.maxX() - safe.maxX()),
    };
}

void UIView::setContainerSafeAreaInsets(UIEdgeInsets insets)
{
    requireMainThread("UIView.containerSafeAreaInsets");
    // An unchanged value returns early, so nothing is marked for layout.
    if (m_containerSafeAreaInsets == insets)
        return;
    m_containerSafeAreaInsets = insets;
    // Safe-area guides in this hierarchy are pinned by the insets.
    if (auto* engine = layoutEngine())
        engine->setInputsChanged();
    setNeedsLayout();
}

void UIView::draw(CoreGraphics::CGContext&, CGRect) { }

void UIView::setNeedsDisplay()
{
    // No main-thread check and no layout request happen here; the flag stays set until
    // clearNeedsDisplay.
    m_needsDisplay = true;
}

CGPoint UIView::originInWindow() const
{
    // Where this view's bounds origin lies in the coordinates of the root of its hierarchy.
    CGPoint point { -m_bounds.origin.x, -m_bounds.origin.y };
    const UIView* view = this;
    // Each step adds the child's frame origin and subtracts the parent's bounds origin, and the
    // root's own frame is never added. A view at (10, 20) inside a view at (5, 5) on an unscrolled
    // root gives (15, 25).
    for (auto parent = superview(); parent; parent = parent->superview()) {
        auto frame = view->frame();
        point.x += frame.origin.x - parent->m_bounds.origin.x;
        point.y += frame.origin.y - parent->m_bounds.origin.y;
        view = parent.get();
    }
    return point;
}

CGPoint UIView::convertPointTo(CGPoint point, const UIView* other) const
{
    // Both origins are in the root's coordinates, so their difference carries the point between
    // the two views; a null `other` leaves `theirs` at zero. With origins (15, 25) and (5, 5), the
    // point (0, 0) here is (10, 20) in `other`.
    auto mine = originInWindow();
    CGPoint theirs {};
    if (other)
        theirs = other->originInWindow();
    return { point.x + mine.x - theirs.x, point.y + mine.y - theirs.y };
}

CGPoint UIView::convertPointFrom(CGPoint point, const UIView* other) const
{
    // The inverse of convertPointTo: the same two origins with the signs swapped.
    auto mine = originInWindow();
    CGPoint theirs {};
    if (other)
        theirs = other->originInWindow();
    return { point.x + theirs.x - mine.x, point.y + theirs.y - mine.y };
}

CGRect UIView::convertRectTo(CGRect rect, const UIView* other) const
{
    // Only the origin moves, because without transforms the size is the same in every view.
    return { convertPointTo(rect.origin, other), rect.size };
}

CGRect UIView::convertRectFrom(CGRect rect, const UIView* other) const
{
    return { convertPointFrom(rect.origin, other), rect.size };
}

bool UIView::pointInside(CGPoint point) const
{
    // The test is against bounds, so a shifted bounds origin also shifts the area that accepts
    // points.
    return m_bounds.contains(point);
}

std::shared_ptr<UIView> UIView::hitTest(CGPoint point)
{
    // Hidden, non-interactive or nearly transparent views (alpha below 0.01) take no hits, and
    // neither does their subtree. A subview that sticks out past this view's bounds can't be hit
    // outside them.
    if (m_hidden || !m_userInteractionEnabled || m_alpha < 0.01 || !pointInside(point))
        return nullptr;
    // Subviews are tried from the last, which is the frontmost, so the one on top wins.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        auto& subview = *it;
        auto local = subview->convertPointFrom(point, this);
        if (auto hit = subview->hitTest(local))
            return hit;
    }
    // No subview took the point, so this view is the target.
    return sharedView();
}

std::optional<UIViewTransition> UIView::runningTransition() const
{
    if (!m_transition)
        return std::nullopt;
    // Only the record is handed out; the completion and the run-loop entry stay inside.
    return m_transition->record;
}

void UIView::automationProperties(Foundation::Value::Dictionary& into) const
{
    // The frame is always written, as [x, y, width, height]; the other keys appear only when they
    // differ from their defaults.
    auto frame = this->frame();
    into["frame"] = Foundation::Value::Array { frame.origin.x, frame.origin.y, frame.size.width, frame.size.height };
    if (m_hidden)
        into["hidden"] = true;
    if (m_alpha != 1)
        into["alpha"] = m_alpha;
    if (m_backgroundColor)
        into["backgroundColor"] = hexDescription(*m_backgroundColor);
    if (m_tag != 0)
        into["tag"] = m_tag;
    if (m_accessibilityIdentifier)
        into["accessibilityIdentifier"] = *m_accessibilityIdentifier;
    if (!m_userInteractionEnabled)
        into["userInteractionEnabled"] = false;
    if (m_transition) {
        into["transition"] = Foundation::Value::Dictionary {
            { "kind", transitionKindName(m_transition->record.options) },
            { "duration", m_transition->record.duration.count() },
        };
    }
}

std::shared_ptr<UIResponder> UIView::nextResponder() const
{
    // The controller whose root view this is comes before the superview in the responder chain.
    if (auto controller = owningViewController())
        return controller;
    return superview();
}

} // namespace UIKit
