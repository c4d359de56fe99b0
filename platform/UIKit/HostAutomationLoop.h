// The automation channel's commands that every host offers for the app as a
// whole: "dump" (the key window's tree), "run" {"seconds": N} (turns the main
// run loop that long; virtual time under --virtual-clock) and "quit" (asks
// the host to end the app through `quit`). Main thread only.
#pragma once

#include <functional>

namespace UIKit {

class AutomationChannel;

void registerLoopCommands(AutomationChannel&, std::function<void()> quit);

} // namespace UIKit
