/*
 * Implements target-action dispatch and the enabled, selected and highlighted state of UIControl.
 * addTarget and removeTarget edit one list of pairs, each holding a weak target, a flag for
 * whether a target was given, an action and an event mask. sendActions walks a copy of that list
 * and passes each matching pair to sendAction, which either performs the action on the target
 * through the class registry or walks the responder chain. The state setters notify subclasses
 * through stateDidChange and request a redraw only when the value changes, and tap drives state
 * and dispatch together as one touch.
 */
#include "UIKit/UIControl.h"

#include "Foundation/Check.h"
#include "UIKit/ClassRegistry.h"
#include "UIKit/MainThread.h"

#include <algorithm>

namespace UIKit {

namespace {

struct EventName {
    const char* name;
    UIControl::Event event;
};

// Lookup in this table is a linear scan with exact, case-sensitive matching, so "TouchUpInside" is
// not found; the combined masks have names too.
constexpr EventName eventNames[] = {
    { "touchDown", UIControl::Event::touchDown },
    { "touchDownRepeat", UIControl::Event::touchDownRepeat },
    { "touchDragInside", UIControl::Event::touchDragInside },
    { "touchDragOutside", UIControl::Event::touchDragOutside },
    { "touchDragEnter", UIControl::Event::touchDragEnter },
    { "touchDragExit", UIControl::Event::touchDragExit },
    { "touchUpInside", UIControl::Event::touchUpInside },
    { "touchUpOutside", UIControl::Event::touchUpOutside },
    { "touchCancel", UIControl::Event::touchCancel },
    { "valueChanged", UIControl::Event::valueChanged },
    { "primaryActionTriggered", UIControl::Event::primaryActionTriggered },
    { "editingDidBegin", UIControl::Event::editingDidBegin },
    { "editingChanged", UIControl::Event::editingChanged },
    { "editingDidEnd", UIControl::Event::editingDidEnd },
    { "editingDidEndOnExit", UIControl::Event::editingDidEndOnExit },
    { "allTouchEvents", UIControl::Event::allTouchEvents },
    { "allEditingEvents", UIControl::Event::allEditingEvents },
    { "allEvents", UIControl::Event::allEvents },
};

} // namespace

UIControl::UIControl(CGRect frame) : UIView(frame) { }

std::shared_ptr<UIControl> UIControl::create(CGRect frame)
{
    requireMainThread("UIControl.init");
    return std::shared_ptr<UIControl>(new UIControl(frame));
}

std::optional<UIControl::Event> UIControl::eventNamed(std::string_view name)
{
    for (auto& entry : eventNames) {
        if (name == entry.name)
            return entry.event;
    }
    return std::nullopt;
}

// hasTarget records whether the pair was added with a nil target, which is what tells a nil pair
// apart from one whose weak target has since gone.
bool UIControl::TargetAction::isFor(const AnyObject& object) const
{
    // A nil target stands for the responder chain; an object only for itself.
    return object ? target.refersTo(object) : !hasTarget;
}

void UIControl::addTarget(const AnyObject& target, Selector action, Event events)
{
    requireMainThread("UIControl.addTarget");
    QS_CHECK(!action.isEmpty(), "UIControl.addTarget without an action");
    // The same target, action and events are kept once, as on the platform.
    for (auto& pair : m_targetActions) {
        // A duplicate needs an identical mask: adding one target and action for touchDown and then
        // for touchDown | touchUpInside keeps two pairs, and both match touchDown.
        if (pair.isFor(target) && pair.action == action && pair.events == events)
            return;
    }
    // New pairs are appended, which fixes the order sendActions follows.
    m_targetActions.push_back({ WeakObject(target), bool(target), std::move(action), events });
}

void UIControl::removeTarget(const AnyObject& target, std::optional<Selector> action, Event events)
{
    requireMainThread("UIControl.removeTarget");
    std::erase_if(m_targetActions, [&](const TargetAction& pair) {
        // A nil target skips the target test and an absent action skips the action test.
        if (target && !pair.isFor(target))
            return false;
        if (action && pair.action != *action)
            return false;
        // Any shared bit removes the whole pair: a pair for touchDown | touchUpInside removed for
        // touchDown no longer fires for touchUpInside either.
        return (pair.events & events);
    });
}

std::vector<Selector> UIControl::actions(const AnyObject& target, Event event) const
{
    std::vector<Selector> result;
    for (auto& pair : m_targetActions) {
        // Exact mask equality: a pair added for touchDown | touchUpInside is not listed when
        // asking for touchDown.
        if (pair.isFor(target) && pair.events == event)
            result.push_back(pair.action);
    }
    return result;
}

UIControl::Event UIControl::allControlEvents() const
{
    // The union of every pair's mask; with no pairs it is 0, which names no event.
    std::uint32_t bits = 0;
    for (auto& pair : m_targetActions)
        bits |= std::uint32_t(pair.events);
    return Event(bits);
}

void UIControl::sendActions(Event events)
{
    requireMainThread("UIControl.sendActions");
    // Holds the control alive in case an action releases its last owner mid-dispatch.
    auto keep = shared_from_this();
    // A pair removed during dispatch still fires in this round; one added during dispatch waits
    // for the next call.
    auto pairs = m_targetActions; // actions may add or remove targets
    for (auto& pair : pairs) {
        // Each pair fires at most once per call even when it matches several bits, e.g. tap's
        // touchUpInside | primaryActionTriggered.
        if (!(pair.events & events))
            continue;
        if (!pair.hasTarget) {
            sendAction(pair.action, nullptr);
            continue;
        }
        // A pair whose target has gone is skipped without error and stays in the list.
        if (auto target = pair.target.lock())
            sendAction(pair.action, target);
    }
}

void UIControl::sendAction(const Selector& action, const AnyObject& target)
{
    auto& registry = ClassRegistry::shared();
    AnyObject sender(shared_from_this());
    if (target) {
        registry.perform(target, action, sender);
        return;
    }
    // When a first responder exists, the search starts there rather than at this control.
    std::shared_ptr<UIResponder> responder = UIResponder::currentFirstResponder();
    if (!responder)
        responder = shared_from_this();
    // The first responder that responds to the selector receives the action; if none does, the
    // action is dropped without error.
    for (; responder; responder = responder->nextResponder()) {
        AnyObject candidate(responder);
        if (registry.respondsToSelector(candidate, action)) {
            registry.perform(candidate, action, sender);
            return;
        }
    }
}

void UIControl::setEnabled(bool enabled)
{
    requireMainThread("UIControl.isEnabled");
    // Setting the current value neither calls stateDidChange nor redraws.
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // Disabling clears the highlight directly, so subclasses get one stateDidChange for both
    // changes; re-enabling does not restore it.
    if (!enabled)
        m_highlighted = false;
    stateDidChange();
    setNeedsDisplay();
}

void UIControl::setSelected(bool selected)
{
    requireMainThread("UIControl.isSelected");
    if (m_selected == selected)
        return;
    m_selected = selected;
    stateDidChange();
    setNeedsDisplay();
}

void UIControl::setHighlighted(bool highlighted)
{
    requireMainThread("UIControl.isHighlighted");
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    stateDidChange();
    setNeedsDisplay();
}

void UIControl::setContentHorizontalAlignment(ContentHorizontalAlignment alignment)
{
    requireMainThread("UIControl.contentHorizontalAlignment");
    // Alignments redraw on every set, even when the value is unchanged.
    m_contentHorizontalAlignment = alignment;
    setNeedsDisplay();
}

void UIControl::setContentVerticalAlignment(ContentVerticalAlignment alignment)
{
    requireMainThread("UIControl.contentVerticalAlignment");
    m_contentVerticalAlignment = alignment;
    setNeedsDisplay();
}

UIControl::State UIControl::state() const
{
    // focused is never set here; for example a disabled, selected control yields 2 | 4 = 6.
    std::uint32_t bits = 0;
    if (m_highlighted)
        bits |= std::uint32_t(State::highlighted);
    if (!m_enabled)
        bits |= std::uint32_t(State::disabled);
    if (m_selected)
        bits |= std::uint32_t(State::selected);
    return State(bits);
}

bool UIControl::tap()
{
    requireMainThread("UIControl.tap");
    // An alpha below 0.01 counts as invisible, as for a hidden view.
    if (!m_enabled || isHidden() || !isUserInteractionEnabled() || alpha() < 0.01)
        return false;
    auto keep = shared_from_this();
    // Subclasses see the control highlighted while touchDown actions run and unhighlighted before
    // touchUpInside actions run.
    setHighlighted(true);
    sendActions(Event::touchDown);
    setHighlighted(false);
    sendActions(Event::touchUpInside | Event::primaryActionTriggered);
    return true;
}

void UIControl::automationProperties(Foundation::Value::Dictionary& into) const
{
    // The base properties are written first, so these three keys override any of the same name.
    UIView::automationProperties(into);
    into["enabled"] = m_enabled;
    into["selected"] = m_selected;
    into["highlighted"] = m_highlighted;
}

} // namespace UIKit
