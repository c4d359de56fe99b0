// UserInput: what a user's finger and keyboard do, for the automation
// channel, end-to-end tests and hosts without real touches.
//
// Each call acts on the key window's current screen the way UIKit routes a
// real event: a tap on a view goes to the nearest control, collection-view
// item or table row at or above it; a long press to the nearest long-press
// recogniser; typed text and the return key to the first responder when it
// is a text field; a bar button by its accessibility identifier or title to
// the visible navigation bars; an alert button to the topmost presented
// alert; a scroll to the nearest collection or table view at or above the
// view, whose content offset moves by the distance, kept within its
// content. Every call answers whether anything took the input.
//
// frontmostView() is how the automation channel finds what a user would see
// and touch: the front-most view that is shown (no hidden ancestor, not fully
// transparent) and at least partly inside the window.
//
// Main thread only.
#pragma once

#include "Foundation/Time.h"
#include "UIKit/UIGeometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace UIKit {

class UIControl;
class UIView;
class UIWindow;

namespace UserInput {

bool tap(const std::shared_ptr<UIView>& view);
// A finger coming down on the point (window coordinates): the nearest enabled
// control at or above what is there shows itself highlighted, and is
// answered, so that the caller takes the highlight off when the finger
// lifts or moves away; nullptr when no control is there.
std::shared_ptr<UIControl> touchDown(const std::shared_ptr<UIWindow>& window, CGPoint point);
// Hit-tests the point (window coordinates) and taps what is there.
bool tapAt(const std::shared_ptr<UIWindow>& window, CGPoint point);
bool longPress(const std::shared_ptr<UIView>& view, Foundation::Seconds duration = Foundation::Seconds(1));
bool longPressAt(const std::shared_ptr<UIWindow>& window, CGPoint point, Foundation::Seconds duration = Foundation::Seconds(1));

// The new content offset, or nullopt when nothing at or above the view scrolls.
std::optional<CGPoint> scroll(const std::shared_ptr<UIView>& view, CGPoint distance);

// The first responder, when it is a text field.
bool typeText(const std::string& text);
bool pressReturn();
bool pressBackspace();

// "back" taps a visible back button; other names match a bar button item's
// accessibility identifier, then its title. The tap goes to the button's
// control in the navigation bar, as a click there does.
bool tapBarButton(const std::string& name);
// A button of the topmost presented alert or action sheet.
bool chooseAlertAction(const std::string& title);

bool isShown(const std::shared_ptr<UIView>& view);
std::shared_ptr<UIView> frontmostView(const std::shared_ptr<UIWindow>& window,
    const std::function<bool(const std::shared_ptr<UIView>&)>& matches);

} // namespace UserInput

} // namespace UIKit
