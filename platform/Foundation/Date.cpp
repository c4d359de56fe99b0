/*
 * Returns the current instant from the main run loop's virtual clock or from the system clock,
 * converting both through Unix time.
 */
#include "Foundation/Date.h"

#include "Foundation/RunLoop.h"

namespace Foundation {

Date Date::now()
{
    auto& loop = RunLoop::main();
    if (loop.clockKind() == ClockKind::Virtual) {
        // 2026-01-01 12:00:00 UTC when the virtual clock starts (at 1000 s).
        constexpr double virtualStartUnix = 1767268800.0;
        // Virtual time 1005 s gives the start instant plus 5 s.
        return fromUnixTime(virtualStartUnix + (loop.now().sinceEpoch.count() - 1000.0));
    }
    auto sinceUnix = std::chrono::duration_cast<Seconds>(std::chrono::system_clock::now().time_since_epoch());
    return fromUnixTime(sinceUnix.count());
}

} // namespace Foundation
