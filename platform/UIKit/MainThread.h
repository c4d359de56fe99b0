// The UIKit layer's thread rule: every UIKit object is made, changed and read
// on the main thread (the thread that drives the main run loop).
//
// requireMainThread() is the check that UIKit entry points make first; off the
// main thread it stops the program with a message naming the entry point.
#pragma once

#include <string_view>

namespace UIKit {

void requireMainThread(std::string_view entryPoint);

} // namespace UIKit
