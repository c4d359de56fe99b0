/*
 * Formats and parses dates with an ICU pattern, locale and time zone. engine() builds the ICU
 * formatter lazily and caches it in m_engine, and every setter drops that cache so the next call
 * rebuilds with the new settings. When the pattern is empty or ICU rejects it, the cached engine
 * holds no formatter and both conversions give empty results until a setting changes.
 */
#include "Foundation/DateFormatter.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace Foundation {

struct DateFormatter::Engine {
    std::unique_ptr<icu::SimpleDateFormat> format;
};

std::shared_ptr<DateFormatter> DateFormatter::create()
{
    return std::shared_ptr<DateFormatter>(new DateFormatter);
}

DateFormatter::DateFormatter()
    : m_locale(Locale::current())
    , m_timeZone(TimeZone::current())
{
}

DateFormatter::~DateFormatter() = default;

void DateFormatter::setDateFormat(std::string format)
{
    m_dateFormat = std::move(format);
    m_engine.reset();
}

void DateFormatter::setLocale(Locale locale)
{
    m_locale = std::move(locale);
    m_engine.reset();
}

void DateFormatter::setTimeZone(TimeZone zone)
{
    m_timeZone = std::move(zone);
    m_engine.reset();
}

DateFormatter::Engine& DateFormatter::engine() const
{
    if (m_engine)
        return *m_engine;
    // The engine is cached even when building fails below, so a bad pattern is not rebuilt on
    // every call.
    m_engine = std::make_unique<Engine>();
    if (m_dateFormat.empty())
        return *m_engine;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(m_locale.identifier().c_str());
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(m_dateFormat), locale, status);
    if (U_FAILURE(status))
        return *m_engine;
    // Always the Gregorian calendar, whatever the locale's own calendar is.
    auto* calendar = new icu::GregorianCalendar(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(m_timeZone.identifier())), locale, status);
    if (U_FAILURE(status)) {
        delete calendar;
        return *m_engine;
    }
    // adoptCalendar takes ownership of the calendar, which is why it is deleted by hand only on
    // the failure path above.
    format->adoptCalendar(calendar);
    // Strict parsing rejects out-of-range fields such as 31 February instead of rolling them over.
    format->setLenient(false);
    m_engine->format = std::move(format);
    return *m_engine;
}

std::string DateFormatter::stringFromDate(Date date) const
{
    auto& e = engine();
    if (!e.format)
        return {};
    icu::UnicodeString text;
    e.format->format(date.timeIntervalSince1970() * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::optional<Date> DateFormatter::dateFromString(const std::string& text) const
{
    auto& e = engine();
    if (!e.format)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::ParsePosition position(0);
    auto source = icu::UnicodeString::fromUTF8(text);
    UDate parsed = e.format->parse(source, position);
    // The whole text must be consumed: with the pattern "MMM d", the text "Jan 5 x" stops before "
    // x" and is refused.
    if (position.getErrorIndex() >= 0 || position.getIndex() != source.length() || U_FAILURE(status))
        return std::nullopt;
    return Date::fromUnixTime(parsed / 1000.0);
}

} // namespace Foundation
