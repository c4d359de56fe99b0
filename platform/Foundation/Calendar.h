// Calendar: date arithmetic in the Gregorian calendar of a time zone, on ICU.
// Held by value; current() uses the current time zone.
//
// dateComponents(units, from, to) measures the difference between two dates
// in exactly the units asked for, largest first, so that asking only for
// minutes and seconds counts every whole minute (two hours are 120 minutes).
#pragma once

#include "Foundation/Date.h"
#include "Foundation/TimeZone.h"

#include <initializer_list>
#include <optional>
#include <vector>

namespace Foundation {

struct DateComponents {
    std::optional<long> year, month, day, hour, minute, second;
    bool operator==(const DateComponents&) const = default;
};

class Calendar {
public:
    enum class Component { year, month, day, hour, minute, second };

    static Calendar current() { return Calendar(TimeZone::current()); }
    explicit Calendar(TimeZone timeZone) : m_timeZone(std::move(timeZone)) { }

    const TimeZone& timeZone() const { return m_timeZone; }

    DateComponents dateComponents(std::initializer_list<Component> units, Date from, Date to) const;
    // The fields of one date in this calendar's zone.
    DateComponents dateComponents(std::initializer_list<Component> units, Date date) const;

private:
    TimeZone m_timeZone;
};

} // namespace Foundation
