// The automation dump: a window's tree of controllers and views as a plain
// value (JSON once written), for end-to-end tests and tools.
//
// A view node is { "class", its automationProperties(), "controller": the
// class of the controller whose root view it is, "subviews": [...] } (empty
// lists left out). A controller node is { "class", its
// automationProperties(), "children": [...], "presented": {...} }.
// Main thread only; it only reads.
#pragma once

#include "Foundation/Value.h"

namespace UIKit {

class UIView;
class UIViewController;
class UIWindow;

Foundation::Value::Dictionary automationDump(const UIView&);
Foundation::Value::Dictionary automationDump(const UIViewController&);
// { "window": view tree, "rootViewController": controller tree, "scene": {...} },
// or { "window": null } without a key window.
Foundation::Value::Dictionary automationDumpOfKeyWindow();

} // namespace UIKit
