/*
 * Registers the three app-wide automation commands on a channel. "dump" returns the key window's
 * tree, "run" turns the main run loop for a given time, and "quit" hands the request to the host's
 * callback.
 */
#include "UIKit/HostAutomationLoop.h"

#include "Foundation/RunLoop.h"
#include "UIKit/HostAutomationChannel.h"
#include "UIKit/HostAutomationDump.h"

#include <cmath>

namespace UIKit {

void registerLoopCommands(AutomationChannel& channel, std::function<void()> quit)
{
    channel.registerCommand("dump", [](const AutomationChannel::Request&) -> Foundation::Result<AutomationChannel::Answer> {
        return automationDumpOfKeyWindow();
    });

    channel.registerCommand("run", [](const AutomationChannel::Request& request) -> Foundation::Result<AutomationChannel::Answer> {
        auto field = request.find("seconds");
        // A missing "seconds" field and a value asDouble gives no number for both end up as
        // nullopt, so both get the same error.
        auto seconds = field == request.end() ? std::nullopt : field->second.asDouble();
        // NaN and infinity fail isfinite, so {"seconds":-1} and a non-numeric value are refused
        // before the loop is touched.
        if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
            return Foundation::Error::make("QuillscopeAutomation", 1, "\"seconds\" must be a number of seconds, 0 or more");
        auto& loop = Foundation::RunLoop::main();
        // Elapsed time is read on the loop's own clock, so under the virtual clock it reports
        // virtual seconds moved, not wall time.
        auto start = loop.now();
        loop.runFor(Foundation::Seconds(*seconds));
        return AutomationChannel::Answer {
            { "clock", loop.clockKind() == Foundation::ClockKind::Virtual ? "virtual" : "real" },
            { "elapsed", (loop.now() - start).count() },
        };
    });

    // The callback is moved into the handler, and the empty answer is returned after quit() has
    // only asked the host to stop.
    channel.registerCommand("quit", [quit = std::move(quit)](const AutomationChannel::Request&) -> Foundation::Result<AutomationChannel::Answer> {
        quit();
        return AutomationChannel::Answer {};
    });
}

} // namespace UIKit
