// Date: an absolute instant, as seconds since the platform's reference date
// (2001-01-01 00:00:00 UTC).
//
// Date::now() reads the wall clock. Under the virtual clock (tests) it is a
// fixed instant (2026-01-01 12:00:00 UTC at set-up) plus the virtual time that
// has passed, so dates move exactly as tests advance time.
#pragma once

#include "Foundation/Time.h"

#include <compare>

namespace Foundation {

struct Date {
    static constexpr double unixEpochSinceReference = -978307200.0;

    double timeIntervalSinceReferenceDate { 0 };

    static Date now();
    static Date fromUnixTime(double seconds) { return { seconds + unixEpochSinceReference }; }
    double timeIntervalSince1970() const { return timeIntervalSinceReferenceDate - unixEpochSinceReference; }
    double timeIntervalSince(Date other) const { return timeIntervalSinceReferenceDate - other.timeIntervalSinceReferenceDate; }
    Date addingTimeInterval(double seconds) const { return { timeIntervalSinceReferenceDate + seconds }; }

    auto operator<=>(const Date&) const = default;
};

} // namespace Foundation
