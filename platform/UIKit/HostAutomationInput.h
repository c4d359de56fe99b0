// The automation channel's input commands: what a user's finger, keyboard
// and eyes do, for end-to-end tests, benchmarks and tools. Both hosts
// register the same handlers (registerInputCommands), so a script drives the
// headless app and the desktop window alike.
//
//   {"cmd":"tap", "id":"pipButton"}           a view by accessibility identifier
//   {"cmd":"tap", "text":"Settings"}          a visible title or label: an alert's
//                                             button, a label, a button, a bar button
//   {"cmd":"tap", "point":{"x":20,"y":300}}   whatever is at a point of the window
//   {"cmd":"longPress", ...the same targets..., "seconds":1}
//   {"cmd":"type", "text":"example.org"}      into the first responder
//   {"cmd":"key", "key":"return"|"backspace"}
//   {"cmd":"scroll", ...a target (optional)..., "dx":0, "dy":300}
//   {"cmd":"screenshot", "path":"/tmp/shot.png", "scale":2}
//
// Every command goes through UserInput, the path a real touch takes (hit
// test, nearest control, collection item, gesture recogniser, first
// responder). A target that is not on screen, or input that nothing takes,
// answers {"ok":false,"error":...} naming it. Main thread only.
#pragma once

namespace UIKit {

class AutomationChannel;

void registerInputCommands(AutomationChannel&);

} // namespace UIKit
