/*
 * Wraps ICU time zones by identifier: named() and setDefault() create an ICU zone from the stored
 * name, and current() reads ICU's default zone.
 */
#include "Foundation/TimeZone.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace Foundation {

std::optional<TimeZone> TimeZone::named(const std::string& identifier)
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
    // For an unrecognised name ICU hands back its unknown zone rather than null, so both cases are
    // refused; an accepted name is kept as given.
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return std::nullopt;
    return TimeZone(identifier);
}

TimeZone TimeZone::utc()
{
    return TimeZone("UTC");
}

TimeZone TimeZone::current()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string identifier;
    id.toUTF8String(identifier);
    return TimeZone(identifier);
}

void TimeZone::setDefault(const TimeZone& zone)
{
    // adoptDefault takes ownership of the new zone.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.identifier())));
}

} // namespace Foundation
