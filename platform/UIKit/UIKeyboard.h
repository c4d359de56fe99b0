// The on-screen keyboard, as the app sees it: notifications when it appears,
// changes and goes away, with its frame.
//
// There is no keyboard view here. A text field that starts editing brings the
// keyboard up, and the last one to stop editing takes it down; each change
// posts the platform's notifications on the default centre, in its order
// (WillChangeFrame, then WillShow / WillHide; the Did... pair after the
// animation duration on the main run loop), with the end and begin frames
// (CGRect values in std::any) and the duration (Foundation::TimeInterval) in
// the user info. The keyboard lies along the bottom of the main screen.
//
// Main thread only.
#pragma once

#include "UIKit/UIGeometry.h"

#include <string>

namespace UIKit {

inline const std::string UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline const std::string UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline const std::string UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline const std::string UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline const std::string UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline const std::string UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline const std::string UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline const std::string UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline const std::string UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";

class UIKeyboard {
public:
    static constexpr CGFloat height = 291;
    static constexpr double animationDuration = 0.25;

    static bool isVisible();
    // On screen: the bottom `height` points of the main screen; hidden: just below it.
    static CGRect frame();

    // Called by text fields as they start and stop editing.
    static void show();
    static void hide();
};

} // namespace UIKit
