// CMTime and CMTimeRange: rational media times (value / timescale seconds)
// with the flags for invalid, infinite and indefinite times. Plain values.
#pragma once

#include <cstdint>

namespace CoreMedia {

using CMTimeValue = std::int64_t;
using CMTimeScale = std::int32_t;
using CMTimeEpoch = std::int64_t;

enum CMTimeFlags : std::uint32_t {
    kCMTimeFlags_Valid = 1u << 0,
    kCMTimeFlags_HasBeenRounded = 1u << 1,
    kCMTimeFlags_PositiveInfinity = 1u << 2,
    kCMTimeFlags_NegativeInfinity = 1u << 3,
    kCMTimeFlags_Indefinite = 1u << 4,
};

struct CMTime {
    CMTimeValue value { 0 };
    CMTimeScale timescale { 0 };
    std::uint32_t flags { 0 };
    CMTimeEpoch epoch { 0 };

    bool isValid() const { return flags & kCMTimeFlags_Valid; }
    bool isPositiveInfinity() const { return isValid() && (flags & kCMTimeFlags_PositiveInfinity); }
    bool isNegativeInfinity() const { return isValid() && (flags & kCMTimeFlags_NegativeInfinity); }
    bool isIndefinite() const { return isValid() && (flags & kCMTimeFlags_Indefinite); }
    bool isNumeric() const
    {
        return isValid() && !(flags & (kCMTimeFlags_PositiveInfinity | kCMTimeFlags_NegativeInfinity | kCMTimeFlags_Indefinite));
    }
    bool operator==(const CMTime&) const = default;
};

inline constexpr CMTime kCMTimeInvalid {};
inline constexpr CMTime kCMTimeZero { 0, 1, kCMTimeFlags_Valid, 0 };
inline constexpr CMTime kCMTimePositiveInfinity { 0, 0, kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity, 0 };
inline constexpr CMTime kCMTimeNegativeInfinity { 0, 0, kCMTimeFlags_Valid | kCMTimeFlags_NegativeInfinity, 0 };
inline constexpr CMTime kCMTimeIndefinite { 0, 0, kCMTimeFlags_Valid | kCMTimeFlags_Indefinite, 0 };

// A valid time; a timescale of 0 or less gives an invalid time.
CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale);
// The seconds at the preferred timescale, rounded to the nearest unit.
// NaN gives an invalid time; ±infinity the matching infinite time.
CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale);
// Seconds as a double: NaN for invalid or indefinite, ±infinity for infinities.
double CMTimeGetSeconds(CMTime);
// -1, 0 or 1; invalid times sort before all others, then negative infinity,
// numbers, indefinite and positive infinity.
std::int32_t CMTimeCompare(CMTime, CMTime);

struct CMTimeRange {
    CMTime start;
    CMTime duration;
    bool operator==(const CMTimeRange&) const = default;
};

inline CMTimeRange CMTimeRangeMake(CMTime start, CMTime duration) { return { start, duration }; }

} // namespace CoreMedia
