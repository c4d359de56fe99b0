// UIControl: a view that sends actions to targets when events happen to it
// (target-action).
//
// addTarget(target, selector, events) keeps the target weakly, as the
// platform does; sendActions(events) sends each matching action, in the order
// the pairs were added, through the class registry (ClassRegistry.h), with
// the control as sender. A target that is gone is skipped; a nil target sends
// the action along the responder chain, starting at the first responder (or
// the control itself), to the first object that has it. A target that does
// not have the action stops the app ("unrecognized selector").
//
// The state (enabled, selected, highlighted) is plain data here; subclasses
// react to changes in stateDidChange(). The content alignments say where a
// control that draws content (a button's title and image) places it. tap() is the host's and the tests'
// way to press the control as a finger would: a disabled, hidden or
// non-interactive control ignores it.
//
// Main thread only.
#pragma once

#include "UIKit/AnyObject.h"
#include "UIKit/Selector.h"
#include "UIKit/UIView.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace UIKit {

class UIControl : public UIView {
public:
    enum class Event : std::uint32_t {
        touchDown = 1u << 0,
        touchDownRepeat = 1u << 1,
        touchDragInside = 1u << 2,
        touchDragOutside = 1u << 3,
        touchDragEnter = 1u << 4,
        touchDragExit = 1u << 5,
        touchUpInside = 1u << 6,
        touchUpOutside = 1u << 7,
        touchCancel = 1u << 8,
        valueChanged = 1u << 12,
        primaryActionTriggered = 1u << 13,
        editingDidBegin = 1u << 16,
        editingChanged = 1u << 17,
        editingDidEnd = 1u << 18,
        editingDidEndOnExit = 1u << 19,
        allTouchEvents = 0x00000FFFu,
        allEditingEvents = 0x000F0000u,
        allEvents = 0xFFFFFFFFu,
    };
    // Bits, combined with operator|; `normal` is no bit.
    enum class State : std::uint32_t {
        normal = 0,
        highlighted = 1u << 0,
        disabled = 1u << 1,
        selected = 1u << 2,
        focused = 1u << 3,
    };

    enum class ContentHorizontalAlignment { center, left, right, fill, leading, trailing };
    enum class ContentVerticalAlignment { center, top, bottom, fill };

    static std::shared_ptr<UIControl> create(CGRect frame = CGRect::zero());

    void addTarget(const AnyObject& target, Selector action, Event events);
    // Removes the pairs matching `target` (nil: every target) and `action`
    // (none: every action) for the events.
    void removeTarget(const AnyObject& target, std::optional<Selector> action, Event events);
    // The actions added for this target and event (exactly these event bits).
    std::vector<Selector> actions(const AnyObject& target, Event event) const;
    Event allControlEvents() const;

    void sendActions(Event events);
    // Sends one action as the control does (nil target: the responder chain).
    virtual void sendAction(const Selector& action, const AnyObject& target);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool);
    bool isSelected() const { return m_selected; }
    void setSelected(bool);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool);
    State state() const;

    ContentHorizontalAlignment contentHorizontalAlignment() const { return m_contentHorizontalAlignment; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment);
    ContentVerticalAlignment contentVerticalAlignment() const { return m_contentVerticalAlignment; }
    void setContentVerticalAlignment(ContentVerticalAlignment);

    // A finger's tap: touchDown, then touchUpInside (and, for controls whose
    // primary action is a tap, primaryActionTriggered). False when the
    // control cannot be touched (disabled, hidden, not interactive).
    virtual bool tap();

    // "touchUpInside" -> Event::touchUpInside, for nibs and the automation channel.
    static std::optional<Event> eventNamed(std::string_view name);

    void automationProperties(Foundation::Value::Dictionary& into) const override;

protected:
    explicit UIControl(CGRect frame);
    virtual void stateDidChange() { }

private:
    struct TargetAction {
        WeakObject target;
        bool hasTarget { false };
        Selector action;
        Event events;
        bool isFor(const AnyObject& target) const;
    };
    std::vector<TargetAction> m_targetActions;
    bool m_enabled { true };
    bool m_selected { false };
    bool m_highlighted { false };
    ContentHorizontalAlignment m_contentHorizontalAlignment { ContentHorizontalAlignment::center };
    ContentVerticalAlignment m_contentVerticalAlignment { ContentVerticalAlignment::center };
};

constexpr UIControl::Event operator|(UIControl::Event a, UIControl::Event b)
{
    return UIControl::Event(std::uint32_t(a) | std::uint32_t(b));
}
constexpr bool operator&(UIControl::Event a, UIControl::Event b) { return (std::uint32_t(a) & std::uint32_t(b)) != 0; }
constexpr UIControl::State operator|(UIControl::State a, UIControl::State b)
{
    return UIControl::State(std::uint32_t(a) | std::uint32_t(b));
}
constexpr bool operator&(UIControl::State a, UIControl::State b) { return (std::uint32_t(a) & std::uint32_t(b)) != 0; }

} // namespace UIKit
