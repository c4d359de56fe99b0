/*
 * Keeps a list of weakly held target–action pairs and sends each live target its action, through
 * the class registry with the recogniser as sender, whenever setState enters began, changed, ended
 * or cancelled. Recognisers exist only as shared pointers made by create, which shared_from_this
 * in sendActions and simulatePress relies on.
 */
#include "UIKit/UIGestureRecognizer.h"

#include "Foundation/Check.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIView.h"

#include <algorithm>

namespace UIKit {

std::shared_ptr<UIGestureRecognizer> UIGestureRecognizer::create(const AnyObject& target, std::optional<Selector> action)
{
    requireMainThread("UIGestureRecognizer.init");
    // The constructor is protected, so the object is built with new and handed to a shared_ptr
    // here.
    auto recognizer = std::shared_ptr<UIGestureRecognizer>(new UIGestureRecognizer);
    if (target && action)
        recognizer->addTarget(target, *action);
    return recognizer;
}

void UIGestureRecognizer::addTarget(const AnyObject& target, Selector action)
{
    requireMainThread("UIGestureRecognizer.addTarget");
    QS_CHECK(bool(target) && !action.isEmpty(), "UIGestureRecognizer.addTarget needs a target and an action");
    // A pair already present for the same object and selector is not added again, so each state
    // change sends it once.
    for (auto& pair : m_targets) {
        if (pair.target.refersTo(target) && pair.action == action)
            return;
    }
    m_targets.push_back({ WeakObject(target), std::move(action) });
}

void UIGestureRecognizer::removeTarget(const AnyObject& target, std::optional<Selector> action)
{
    requireMainThread("UIGestureRecognizer.removeTarget");
    std::erase_if(m_targets, [&](const TargetAction& pair) {
        // An empty target matches every target and an absent action every action; both empty
        // clears the list.
        return (!target || pair.target.refersTo(target)) && (!action || pair.action == *action);
    });
}

void UIGestureRecognizer::setEnabled(bool enabled)
{
    requireMainThread("UIGestureRecognizer.isEnabled");
    m_enabled = enabled;
    // Disabling mid-gesture first tells targets it was cancelled, then resets to possible without
    // sending anything more.
    if (!enabled && (m_state == State::began || m_state == State::changed))
        setState(State::cancelled);
    if (!enabled)
        m_state = State::possible;
}

void UIGestureRecognizer::setState(State state)
{
    requireMainThread("UIGestureRecognizer.state");
    m_state = state;
    if (state == State::began || state == State::changed || state == State::ended || state == State::cancelled)
        sendActions();
}

void UIGestureRecognizer::sendActions()
{
    // Keeps the recogniser alive while targets run, and loops over a copy so a target that adds or
    // removes pairs cannot disturb the loop; targets already gone are skipped.
    auto keep = shared_from_this();
    AnyObject sender(keep);
    auto targets = m_targets;
    for (auto& pair : targets) {
        if (auto target = pair.target.lock())
            ClassRegistry::shared().perform(target, pair.action, sender);
    }
}

CGPoint UIGestureRecognizer::locationIn(const UIView* other) const
{
    auto attached = view();
    if (!attached)
        return m_location;
    // m_location is in the attached view's coordinates; it goes through the window into `other`,
    // or stays in window coordinates when `other` is null.
    CGPoint inWindow = attached->convertPointTo(m_location, nullptr);
    return other ? other->convertPointFrom(inWindow, nullptr) : inWindow;
}

bool UIGestureRecognizer::canReceiveGestures() const
{
    if (!m_enabled)
        return false;
    auto attached = view();
    if (!attached)
        return false;
    for (auto current = attached; current; current = current->superview()) {
        if (current->isHidden() || !current->isUserInteractionEnabled())
            return false;
    }
    return true;
}

std::shared_ptr<UILongPressGestureRecognizer> UILongPressGestureRecognizer::create(const AnyObject& target,
    std::optional<Selector> action)
{
    requireMainThread("UILongPressGestureRecognizer.init");
    auto recognizer = std::shared_ptr<UILongPressGestureRecognizer>(new UILongPressGestureRecognizer);
    if (target && action)
        recognizer->addTarget(target, *action);
    return recognizer;
}

bool UILongPressGestureRecognizer::simulatePress(Foundation::Seconds duration, CGPoint location,
    const std::vector<CGPoint>& moves)
{
    requireMainThread("UILongPressGestureRecognizer.press");
    if (!canReceiveGestures())
        return false;
    auto keep = shared_from_this();
    setLocation(location);
    // With the default 0.5 s, a 0.3 s press goes failed then possible, sends no action and returns
    // false.
    if (duration < m_minimumPressDuration) {
        setState(State::failed);
        setState(State::possible);
        return false;
    }
    setState(State::began);
    for (auto& point : moves) {
        setLocation(point);
        setState(State::changed);
    }
    setState(State::ended);
    setState(State::possible);
    return true;
}

} // namespace UIKit
