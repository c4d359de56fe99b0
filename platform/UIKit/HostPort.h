// HostPort: what shows the app and drives its main run loop.
//
// Two hosts exist: the headless host (HostHeadless.h: no display, an
// automation channel on standard input) and the desktop host (a GTK window,
// in desktop/, which registers itself here at start-up). UIApplicationMain
// picks one from the command line and the environment and hands it the
// application; the host then runs the launch steps (launch()) and the main
// run loop until the app ends, and returns the process's exit status.
//
// Main thread only.
#pragma once

#include "Foundation/RunLoop.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UIKit {

class UIApplication;

enum class HostKind { Automatic, Headless };
// Where automation requests come from. By default the headless host reads
// them from standard input (it exists for tools and tests) and the window
// reads nothing: a desktop app keeps its window whatever its standard input
// is (a launcher's /dev/null, a terminal it was started from in the
// background), so the window reads it only when asked for.
enum class AutomationInput { HostDefault, StandardInput, None };

struct HostOptions {
    HostKind kind { HostKind::Automatic };
    Foundation::ClockKind clock { Foundation::ClockKind::Real };
    AutomationInput automation { AutomationInput::HostDefault };
    std::vector<std::string> arguments;   // the ones no host option took
    enum class Query { None, Help, Version } query { Query::None };

    // --headless, --virtual-clock (implies headless), --automation and
    // --no-automation (the later one counts), --help and --version (answered
    // by UIApplicationMain before any host starts).
    static HostOptions parse(int argc, char** argv);
    // What --help prints.
    static const char* usage();
    // Whether the host reads automation requests from standard input;
    // `byDefault` is the host's own choice when neither option was given.
    bool readsAutomation(AutomationInput byDefault) const
    {
        return (automation == AutomationInput::HostDefault ? byDefault : automation) == AutomationInput::StandardInput;
    }
};

class HostPort {
public:
    virtual ~HostPort();
    // Launches the app, runs until it ends, and returns the exit status.
    virtual int run(UIApplication&) = 0;

    using Factory = std::function<std::unique_ptr<HostPort>(const HostOptions&)>;
    // The desktop host registers itself (from a static initialiser in desktop/).
    static void registerDesktopHost(Factory);
    static const Factory& desktopHost();

protected:
    // The launch every host runs: didFinishLaunching, one window scene
    // connected, then made foreground active.
    static void launch(UIApplication&);
};

} // namespace UIKit
