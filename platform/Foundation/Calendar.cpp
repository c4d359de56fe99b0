/*
 * Computes date components in the Gregorian calendar of this calendar's time zone, building a
 * fresh ICU calendar on every call. Both overloads map each requested component to an ICU field
 * through field() and store the value into the matching optional through slot(). A unit stays
 * empty when ICU reports failure, and every unit stays empty when the ICU calendar cannot be
 * built.
 */
#include "Foundation/Calendar.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace Foundation {

namespace {

// The hour maps to the 24-hour field, so 3 p.m. reads as 15, not 3.
UCalendarDateFields field(Calendar::Component component)
{
    switch (component) {
    case Calendar::Component::year: return UCAL_YEAR;
    case Calendar::Component::month: return UCAL_MONTH;
    case Calendar::Component::day: return UCAL_DATE;
    case Calendar::Component::hour: return UCAL_HOUR_OF_DAY;
    case Calendar::Component::minute: return UCAL_MINUTE;
    case Calendar::Component::second: return UCAL_SECOND;
    }
    return UCAL_SECOND;
}

std::optional<long>& slot(DateComponents& components, Calendar::Component component)
{
    switch (component) {
    case Calendar::Component::year: return components.year;
    case Calendar::Component::month: return components.month;
    case Calendar::Component::day: return components.day;
    case Calendar::Component::hour: return components.hour;
    case Calendar::Component::minute: return components.minute;
    case Calendar::Component::second: return components.second;
    }
    return components.second;
}

UDate udate(Date date)
{
    // ICU counts milliseconds since 1970, so a date 1.5 s after the Unix epoch becomes 1500.0.
    return date.timeIntervalSince1970() * 1000.0;
}

// Built per call, so a Calendar holds only its time zone; a null result makes callers return empty
// components.
std::unique_ptr<icu::Calendar> makeCalendar(const TimeZone& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.identifier())), icu::Locale::getRoot(), status);
    if (U_FAILURE(status))
        return nullptr;
    return calendar;
}

} // namespace

DateComponents Calendar::dateComponents(std::initializer_list<Component> units, Date from, Date to) const
{
    DateComponents result;
    auto calendar = makeCalendar(m_timeZone);
    if (!calendar)
        return result;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(udate(from), status);
    // Largest unit first: each difference moves the calendar on by what it counted.
    for (Component unit : { Component::year, Component::month, Component::day, Component::hour, Component::minute, Component::second }) {
        // Units are visited in the fixed order of the outer loop, whatever order the caller gives,
        // so {second, minute} over 125 s still gives minute 2 and second 5.
        bool wanted = false;
        for (Component asked : units)
            wanted = wanted || asked == unit;
        if (!wanted)
            continue;
        status = U_ZERO_ERROR;
        // fieldDifference also moves the calendar on by the amount it counted, which is why each
        // smaller unit sees only the remainder.
        int32_t difference = calendar->fieldDifference(udate(to), field(unit), status);
        if (U_SUCCESS(status))
            slot(result, unit) = difference;
    }
    return result;
}

DateComponents Calendar::dateComponents(std::initializer_list<Component> units, Date date) const
{
    DateComponents result;
    auto calendar = makeCalendar(m_timeZone);
    if (!calendar)
        return result;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(udate(date), status);
    for (Component unit : units) {
        status = U_ZERO_ERROR;
        int32_t value = calendar->get(field(unit), status);
        if (U_SUCCESS(status))
            slot(result, unit) = unit == Component::month ? value + 1 : value; // ICU counts months from 0
    }
    return result;
}

} // namespace Foundation
