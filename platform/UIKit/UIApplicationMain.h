// UIApplicationMain: the program's entry into UIKit.
//
// Sets up the main run loop, reads the scene manifest from the main bundle's
// Info.plist, makes the application object (the principal class, or
// UIApplication) and its delegate by class name through the class registry
// (ClassRegistry.h: the app registers its classes before calling this), picks
// a host (HostPort.h) and runs it. When the app ends it leaves the process
// with the host's exit status, at once, without destroying static objects
// (background threads may still be using them); it never returns.
//
// Host choice: --headless or --virtual-clock runs the headless host; without
// them the desktop host runs when it is built in and a display is there
// (DISPLAY or WAYLAND_DISPLAY), otherwise the headless host with a note on
// standard error. A delegate class name that the registry cannot make stops
// the program: the app has no way to run without its delegate.
//
// Call it once, from main(), on the main thread.
#pragma once

#include <optional>
#include <string>

namespace UIKit {

[[noreturn]] int UIApplicationMain(int argc, char** argv, std::optional<std::string> principalClassName,
    std::optional<std::string> delegateClassName);

} // namespace UIKit
