// DateFormatter: dates to text and back with ICU date patterns
// ("MMM d, h:mm:ss a"), in a locale, time zone and the Gregorian calendar.
//
// A new formatter takes the current locale and time zone. A reference type
// (create()); one formatter belongs to one thread at a time, like the
// platform's. The ICU formatter is rebuilt only when a setting changes.
#pragma once

#include "Foundation/Date.h"
#include "Foundation/Locale.h"
#include "Foundation/TimeZone.h"

#include <memory>
#include <optional>
#include <string>

namespace Foundation {

class DateFormatter {
public:
    static std::shared_ptr<DateFormatter> create();
    ~DateFormatter();

    const std::string& dateFormat() const { return m_dateFormat; }
    void setDateFormat(std::string);
    const Locale& locale() const { return m_locale; }
    void setLocale(Locale);
    const TimeZone& timeZone() const { return m_timeZone; }
    void setTimeZone(TimeZone);

    // Empty text when the pattern is empty or invalid.
    std::string stringFromDate(Date) const;
    // nullopt when the text does not match the pattern.
    std::optional<Date> dateFromString(const std::string&) const;

private:
    DateFormatter();
    struct Engine;
    Engine& engine() const;

    std::string m_dateFormat;
    Locale m_locale;
    TimeZone m_timeZone;
    mutable std::unique_ptr<Engine> m_engine;
};

} // namespace Foundation
