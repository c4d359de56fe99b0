// RedrawTimer: the timer of a view that animates by itself (a spinner, a
// busy indicator). updateRedrawTimer() keeps `timer` running exactly while
// `wanted` (typically: animating and in a window); while it runs it marks
// the view for display every `interval` on the main run loop, holding the
// view weakly. The owner invalidates the timer when it goes. Main thread only.
#pragma once

#include "Foundation/Timer.h"
#include "UIKit/UIView.h"

#include <memory>

namespace UIKit {

inline void updateRedrawTimer(std::shared_ptr<Foundation::Timer>& timer, bool wanted, const std::shared_ptr<UIView>& view,
    Foundation::Seconds interval)
{
    if (wanted == bool(timer))
        return;
    if (!wanted) {
        timer->invalidate();
        timer.reset();
        return;
    }
    std::weak_ptr<UIView> weakView = view;
    timer = Foundation::Timer::scheduledTimer(interval, Foundation::Repeats::Yes, [weakView](auto&) {
        if (auto view = weakView.lock())
            view->setNeedsDisplay();
    });
}

} // namespace UIKit
