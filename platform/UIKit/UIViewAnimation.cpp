/*
 * Runs view animations by applying their changes at once and calling completions on the main run
 * loop after the duration, with nothing interpolated in between. transition() keeps one running
 * record per view, identified by a serial, and schedules its end. A newer transition on the same
 * view cancels that scheduled end and dispatches the earlier completion with false. animate() only
 * applies the changes, optionally after a delay, and schedules its completion with true.
 * transitionKindName supplies the name shown in the automation dump.
 */
#include "UIKit/UIViewAnimation.h"

#include "Foundation/RunLoop.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIView.h"

namespace UIKit {

namespace {

std::uint64_t nextTransitionSerial()
{
    // Starts at 0 and is incremented before use, so the first serial is 1. transition() calls it
    // only after its main-thread check.
    static std::uint64_t serial = 0;
    return ++serial;
}

} // namespace

const char* transitionKindName(UIViewAnimationOptions options)
{
    switch (transitionKind(options)) {
    case UIViewAnimationOptions::transitionFlipFromLeft: return "flipFromLeft";
    case UIViewAnimationOptions::transitionFlipFromRight: return "flipFromRight";
    case UIViewAnimationOptions::transitionCurlUp: return "curlUp";
    case UIViewAnimationOptions::transitionCurlDown: return "curlDown";
    case UIViewAnimationOptions::transitionCrossDissolve: return "crossDissolve";
    case UIViewAnimationOptions::transitionFlipFromTop: return "flipFromTop";
    case UIViewAnimationOptions::transitionFlipFromBottom: return "flipFromBottom";
    // Any kind not listed above, including no transition, is named "none".
    default: return "none";
    }
}

void UIView::transition(const std::shared_ptr<UIView>& view, Foundation::Seconds duration,
    UIViewAnimationOptions options, Animations animations, Completion completion)
{
    requireMainThread("UIView.transition");
    auto& loop = Foundation::RunLoop::main();

    if (!view) {
        // Nothing to animate over: apply the changes and finish on the next pass.
        if (animations)
            animations();
        // Even with no view, the completion runs on a later pass of the loop, never inside this
        // call.
        if (completion)
            loop.dispatch([completion = std::move(completion)] { completion(true); });
        return;
    }

    if (view->m_transition) {
        // The old record is moved out and cleared and its scheduled end is cancelled. Its
        // completion is then dispatched with false, so it runs after this call returns.
        auto replaced = std::move(*view->m_transition);
        view->m_transition.reset();
        loop.cancel(replaced.runLoopEntry);
        if (replaced.completion && *replaced.completion)
            loop.dispatch([completion = std::move(*replaced.completion)] { completion(false); });
    }

    if (animations)
        animations();

    // The completion is shared between the view's record (so a later
    // transition can finish it early) and the scheduled end (so it still runs
    // when the view goes away first).
    auto sharedCompletion = std::make_shared<Completion>(std::move(completion));
    UIViewTransition record { nextTransitionSerial(), options, duration, loop.now() };
    std::weak_ptr<UIView> weakView = view;
    // The closure holds the view weakly and checks the serial, so it never keeps the view alive
    // and only clears the record it created.
    auto entry = loop.schedule(record.startedAt + duration, [weakView, serial = record.serial, sharedCompletion] {
        if (auto view = weakView.lock(); view && view->m_transition && view->m_transition->record.serial == serial)
            view->m_transition.reset();
        // The function is moved out and the shared slot emptied before the call, so the completion
        // can't run twice.
        if (*sharedCompletion) {
            auto completion = std::move(*sharedCompletion);
            *sharedCompletion = nullptr;
            completion(true);
        }
    });
    view->m_transition = RunningTransition { record, entry, sharedCompletion };
}

void UIView::animate(Foundation::Seconds duration, Foundation::Seconds delay, UIViewAnimationOptions,
    Animations animations, Completion completion)
{
    requireMainThread("UIView.animate");
    auto& loop = Foundation::RunLoop::main();
    auto run = [duration, animations = std::move(animations), completion = std::move(completion)]() mutable {
        if (animations)
            animations();
        if (completion) {
            auto& loop = Foundation::RunLoop::main();
            // The completion is timed from when the animations ran: a delay of 0.2 and a duration
            // of 0.3 put it 0.5 after the call.
            loop.schedule(loop.now() + duration, [completion = std::move(completion)] { completion(true); });
        }
    };
    // A zero or negative delay runs the animations inside this call.
    if (delay.count() > 0)
        loop.schedule(loop.now() + delay, std::move(run));
    else
        run();
}

void UIView::animate(Foundation::Seconds duration, Animations animations, Completion completion)
{
    animate(duration, Foundation::Seconds(0), UIViewAnimationOptions::none, std::move(animations), std::move(completion));
}

} // namespace UIKit
