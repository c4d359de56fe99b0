/*
 * Checks DateFormatter formatting and parsing with ICU-style patterns under a chosen locale and
 * time zone, and Calendar's splitting of an interval into requested components. Every case works
 * from the fixed instant morning, 09:41:05 UTC, and compares wall-clock text in UTC, Tokyo and New
 * York. One test sets the process-wide current locale and default zone, which new formatters take
 * up. The formatting and parsing tests set their own locale and zone, and the calendar test builds
 * a UTC calendar, so none of them rests on the global setting.
 */
#include "Foundation/Calendar.h"
#include "Foundation/DateFormatter.h"
#include "Foundation/Locale.h"
#include "Foundation/TimeZone.h"
#include "QuillTest.h"

#include <gtest/gtest.h>

using namespace Foundation;

namespace {

class DateFormatterTest : public QuillTesting::QuillTest {
protected:
    // 2026-12-13 09:41:05 UTC
    Date morning = Date::fromUnixTime(1797154865);
};

} // namespace

TEST_F(DateFormatterTest, FormatsICUPatternsInLocaleAndZone)
{
    auto formatter = DateFormatter::create();
    formatter->setLocale(Locale("en_US"));
    formatter->setTimeZone(TimeZone::utc());
    formatter->setDateFormat("MMM d, h:mm:ss a");
    EXPECT_EQ(formatter->stringFromDate(morning), "Dec 13, 9:41:05 AM");
    // Twelve hours later the clock reads the same with PM.
    EXPECT_EQ(formatter->stringFromDate(morning.addingTimeInterval(12 * 3600)), "Dec 13, 9:41:05 PM");

    formatter->setTimeZone(*TimeZone::named("Asia/Tokyo"));
    // Tokyo runs nine hours ahead of UTC, so 09:41:05 shows as 6:41:05 PM.
    EXPECT_EQ(formatter->stringFromDate(morning), "Dec 13, 6:41:05 PM");

    formatter->setLocale(Locale("de_DE"));
    formatter->setTimeZone(TimeZone::utc());
    // MMMM gives the full German month name, and HH a 24-hour hour with a leading zero.
    formatter->setDateFormat("d. MMMM yyyy, HH:mm");
    EXPECT_EQ(formatter->stringFromDate(morning), "13. Dezember 2026, 09:41");
}

TEST_F(DateFormatterTest, ParsesOnlyWhatMatchesThePattern)
{
    auto formatter = DateFormatter::create();
    formatter->setLocale(Locale("en_US"));
    formatter->setTimeZone(TimeZone::utc());
    formatter->setDateFormat("yyyy-MM-dd HH:mm:ss");
    auto parsed = formatter->dateFromString("2026-12-13 09:41:05");
    ASSERT_TRUE(parsed);
    EXPECT_DOUBLE_EQ(parsed->timeIntervalSince1970(), morning.timeIntervalSince1970());
    // Parsing must consume the whole string: a missing time, plain words or trailing text all
    // fail.
    EXPECT_FALSE(formatter->dateFromString("2026-12-13"));
    EXPECT_FALSE(formatter->dateFromString("yesterday"));
    EXPECT_FALSE(formatter->dateFromString("2026-12-13 09:41:05 and more"));
}

TEST_F(DateFormatterTest, NewFormattersTakeTheCurrentLocaleAndZone)
{
    Locale::setCurrent(Locale("en_US"));
    TimeZone::setDefault(*TimeZone::named("America/New_York"));
    auto formatter = DateFormatter::create();
    EXPECT_EQ(formatter->locale(), Locale("en_US"));
    EXPECT_EQ(formatter->timeZone().identifier(), "America/New_York");
    formatter->setDateFormat("h:mm a");
    // At that instant New York runs five hours behind UTC, so 09:41 shows as 4:41 AM.
    EXPECT_EQ(formatter->stringFromDate(morning), "4:41 AM");
    // A formatter with no pattern yields empty text.
    EXPECT_EQ(DateFormatter::create()->stringFromDate(morning), ""); // no pattern yet
    EXPECT_FALSE(TimeZone::named("Mars/Olympus_Mons"));
}

TEST_F(DateFormatterTest, MinutesAndSecondsCountEveryWholeMinute)
{
    auto calendar = Calendar(TimeZone::utc());
    struct Case {
        double seconds;
        long minute, second;
    };
    // With only minutes and seconds requested, no hours are split off: 3600 s gives 60 min 0 s and
    // 6005 s gives 100 min 5 s. The fraction of 5.9 is dropped, and -61 gives -1 min -1 s.
    for (auto c : { Case { 0, 0, 0 }, Case { 5.9, 0, 5 }, Case { 61, 1, 1 }, Case { 3599, 59, 59 }, Case { 3600, 60, 0 },
                    Case { 6005, 100, 5 }, Case { -61, -1, -1 } }) {
        auto components = calendar.dateComponents({ Calendar::Component::minute, Calendar::Component::second }, morning,
                                                  morning.addingTimeInterval(c.seconds));
        EXPECT_EQ(components.minute, c.minute) << c.seconds;
        EXPECT_EQ(components.second, c.second) << c.seconds;
        EXPECT_FALSE(components.hour);
    }
    auto withHours = calendar.dateComponents({ Calendar::Component::hour, Calendar::Component::minute }, morning, morning.addingTimeInterval(6005));
    // With hours requested, 6005 s gives 1 h 40 min, and the leftover 5 s is dropped.
    EXPECT_EQ(withHours.hour, 1);
    EXPECT_EQ(withHours.minute, 40);
    auto fields = calendar.dateComponents({ Calendar::Component::year, Calendar::Component::month, Calendar::Component::day }, morning);
    // The one-date form reads calendar fields in UTC and leaves unrequested ones empty.
    EXPECT_EQ(fields, (DateComponents { 2026, 12, 13, {}, {}, {} }));
}
