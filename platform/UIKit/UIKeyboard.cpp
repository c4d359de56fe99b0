/*
 * Tracks the keyboard's visibility in one process-wide flag and derives its frame from the main
 * screen. show and hide post notifications only when the flag actually changes, so calling either
 * one twice in a row announces once. announce posts the Will pair right away and schedules the Did
 * pair on the main run loop.
 */
#include "UIKit/UIKeyboard.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/RunLoop.h"
#include "UIKit/MainThread.h"
#include "UIKit/UIScreen.h"

#include <any>
#include <map>

namespace UIKit {

namespace {

bool& visibleSlot()
{
    static bool visible = false;
    return visible;
}

CGRect frameWhen(bool visible)
{
    CGRect screen = UIScreen::main().bounds();
    // Example: a 390×844 screen gives y=553 when visible and y=844 when hidden, just below the
    // screen.
    return CGRect::make(0, visible ? screen.height() - UIKeyboard::height : screen.height(), screen.width(), UIKeyboard::height);
}

void announce(bool visible)
{
    // The begin frame is the opposite state's frame, so observers see where the keyboard comes
    // from.
    std::map<std::string, std::any> info {
        { UIKeyboardFrameBeginUserInfoKey, frameWhen(!visible) },
        { UIKeyboardFrameEndUserInfoKey, frameWhen(visible) },
        { UIKeyboardAnimationDurationUserInfoKey, Foundation::TimeInterval(UIKeyboard::animationDuration) },
    };
    auto& center = Foundation::NotificationCenter::defaultCenter();
    center.post(UIKeyboardWillChangeFrameNotification, {}, info);
    center.post(visible ? UIKeyboardWillShowNotification : UIKeyboardWillHideNotification, {}, info);
    auto& loop = Foundation::RunLoop::main();
    // The info is captured by value, so the Did pair carries the same frames. A later change does
    // not cancel it, so both sets still fire.
    loop.schedule(loop.now() + Foundation::Seconds(UIKeyboard::animationDuration), [visible, info] {
        auto& center = Foundation::NotificationCenter::defaultCenter();
        center.post(UIKeyboardDidChangeFrameNotification, {}, info);
        center.post(visible ? UIKeyboardDidShowNotification : UIKeyboardDidHideNotification, {}, info);
    });
}

} // namespace

bool UIKeyboard::isVisible()
{
    return visibleSlot();
}

CGRect UIKeyboard::frame()
{
    return frameWhen(visibleSlot());
}

void UIKeyboard::show()
{
    requireMainThread("UIKeyboard.show");
    if (visibleSlot())
        return;
    // The flag is set before announcing, so observers that read isVisible or frame see the new
    // state.
    visibleSlot() = true;
    announce(true);
}

void UIKeyboard::hide()
{
    requireMainThread("UIKeyboard.hide");
    if (!visibleSlot())
        return;
    visibleSlot() = false;
    announce(false);
}

} // namespace UIKit
