/*
 * Builds, converts and orders CMTime values. Invalid, infinite and indefinite times are handled
 * before any value/timescale arithmetic, which only numeric times reach.
 */
#include "CoreMedia/CMTime.h"

#include <cmath>
#include <limits>

namespace CoreMedia {

CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale)
{
    if (timescale <= 0)
        return kCMTimeInvalid;
    return { value, timescale, kCMTimeFlags_Valid, 0 };
}

CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale)
{
    if (std::isnan(seconds) || preferredTimescale <= 0)
        return kCMTimeInvalid;
    if (std::isinf(seconds))
        return seconds > 0 ? kCMTimePositiveInfinity : kCMTimeNegativeInfinity;
    // 1.5 s at timescale 600 gives exactly 900. 0.001 s at 30 gives 0.03, which rounds to 0 and is
    // flagged as rounded.
    double units = std::round(seconds * preferredTimescale);
    // Results beyond the range of CMTimeValue saturate to an infinity instead of converting out of
    // range.
    if (units >= 9.2e18)
        return kCMTimePositiveInfinity;
    if (units <= -9.2e18)
        return kCMTimeNegativeInfinity;
    CMTime time { CMTimeValue(units), preferredTimescale, kCMTimeFlags_Valid, 0 };
    if (units != seconds * preferredTimescale)
        time.flags |= kCMTimeFlags_HasBeenRounded;
    return time;
}

double CMTimeGetSeconds(CMTime time)
{
    if (!time.isValid() || time.isIndefinite())
        return std::numeric_limits<double>::quiet_NaN();
    if (time.isPositiveInfinity())
        return std::numeric_limits<double>::infinity();
    if (time.isNegativeInfinity())
        return -std::numeric_limits<double>::infinity();
    return double(time.value) / double(time.timescale);
}

std::int32_t CMTimeCompare(CMTime a, CMTime b)
{
    auto rank = [](CMTime t) {
        if (!t.isValid())
            return 0;
        if (t.isNegativeInfinity())
            return 1;
        if (t.isIndefinite())
            return 3;
        if (t.isPositiveInfinity())
            return 4;
        return 2;
    };
    // Different ranks decide on their own. Equal ranks other than numeric compare equal, so two
    // positive infinities tie. The epoch is never compared.
    int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra != 2)
        return 0;
    // a.value / a.timescale against b.value / b.timescale without overflow.
    __extension__ typedef __int128 Wide;
    // A 64-bit value times a 32-bit timescale can exceed 64 bits, hence the 128-bit type. 1/3
    // against 2/6 gives 6 and 6, which compare equal.
    Wide left = Wide(a.value) * b.timescale;
    Wide right = Wide(b.value) * a.timescale;
    return left < right ? -1 : (left > right ? 1 : 0);
}

} // namespace CoreMedia
