// Typed durations and instants on the run loop's clock.
//
// TimePoint counts seconds on a monotonic clock. The real clock is the
// system's monotonic clock (the same one GLib's g_get_monotonic_time reads);
// the virtual clock starts at an arbitrary instant and moves only when a test
// advances it.
#pragma once

#include <chrono>

namespace Foundation {

using Seconds = std::chrono::duration<double>;
using TimeInterval = double; // the platform's seconds-as-double

struct TimePoint {
    Seconds sinceEpoch { 0 };

    friend TimePoint operator+(TimePoint t, Seconds d) { return { t.sinceEpoch + d }; }
    friend TimePoint operator-(TimePoint t, Seconds d) { return { t.sinceEpoch - d }; }
    friend Seconds operator-(TimePoint a, TimePoint b) { return a.sinceEpoch - b.sinceEpoch; }
    auto operator<=>(const TimePoint&) const = default;
};

} // namespace Foundation
