// UIGestureRecognizer: turns touches on a view into an action sent to
// targets, and UILongPressGestureRecognizer, the press-and-hold kind.
//
// Targets are held weakly and receive their action (through the class
// registry, with the recogniser as sender) each time the state becomes
// began, changed, ended (= recognized) or cancelled; a recogniser that fails
// sends nothing. A discrete recogniser goes straight to ended; a continuous
// one (the long press) goes through began, changed... ended.
//
// There are no raw touches here: hosts and tests drive recognisers through
// setState() or, for the long press, simulatePress(duration, moves), which
// follows the platform's rules (a press shorter than minimumPressDuration
// fails; each move while held is a change). A disabled recogniser, or one
// whose view is hidden or not interactive, ignores them.
//
// Main thread only.
#pragma once

#include "Foundation/Time.h"
#include "UIKit/AnyObject.h"
#include "UIKit/Selector.h"
#include "UIKit/UIGeometry.h"

#include <memory>
#include <optional>
#include <vector>

namespace UIKit {

class UIView;

class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    enum class State { possible, began, changed, ended, cancelled, failed, recognized = ended };

    virtual ~UIGestureRecognizer() = default;

    static std::shared_ptr<UIGestureRecognizer> create(const AnyObject& target, std::optional<Selector> action);

    void addTarget(const AnyObject& target, Selector action);
    void removeTarget(const AnyObject& target, std::optional<Selector> action);

    State state() const { return m_state; }
    // Moves to `state` and sends the actions that state calls for.
    void setState(State state);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool value) { m_cancelsTouchesInView = value; }

    // The view it is attached to (set by UIView::addGestureRecognizer).
    std::shared_ptr<UIView> view() const { return m_view.lock(); }
    void setView(const std::shared_ptr<UIView>& view) { m_view = view; }
    // Where the gesture happens, in `view`'s coordinates (nullptr: the window's).
    CGPoint locationIn(const UIView* view) const;
    void setLocation(CGPoint pointInAttachedView) { m_location = pointInAttachedView; }

    // Whether the host may deliver gestures now (enabled, attached to a
    // visible, interactive view).
    bool canReceiveGestures() const;

protected:
    UIGestureRecognizer() = default;

private:
    void sendActions();

    struct TargetAction {
        WeakObject target;
        Selector action;
    };
    std::vector<TargetAction> m_targets;
    State m_state { State::possible };
    bool m_enabled { true };
    bool m_cancelsTouchesInView { true };
    std::weak_ptr<UIView> m_view;
    CGPoint m_location;
};

class UILongPressGestureRecognizer : public UIGestureRecognizer {
public:
    static std::shared_ptr<UILongPressGestureRecognizer> create(const AnyObject& target, std::optional<Selector> action);

    // 0.5 s by default, as on the platform.
    Foundation::Seconds minimumPressDuration() const { return m_minimumPressDuration; }
    void setMinimumPressDuration(Foundation::Seconds duration) { m_minimumPressDuration = duration; }
    CGFloat allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(CGFloat value) { m_allowableMovement = value; }
    long numberOfTouchesRequired() const { return m_numberOfTouchesRequired; }
    void setNumberOfTouchesRequired(long value) { m_numberOfTouchesRequired = value; }

    // A finger held for `duration` at `location`, then moved through `moves`
    // while still held, then lifted: began, one changed per move, ended. A
    // shorter press fails (no action). Returns whether it was recognised.
    bool simulatePress(Foundation::Seconds duration, CGPoint location = {}, const std::vector<CGPoint>& moves = {});

protected:
    UILongPressGestureRecognizer() = default;

private:
    Foundation::Seconds m_minimumPressDuration { 0.5 };
    CGFloat m_allowableMovement { 10 };
    long m_numberOfTouchesRequired { 1 };
};

} // namespace UIKit
