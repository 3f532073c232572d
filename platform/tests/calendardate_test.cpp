// Dates are checked in America/New_York, where summer time starts on 10 March 2024 (02:00 becomes
// 03:00) and ends on 3 November 2024 (02:00 EDT becomes 01:00 EST).
#include "platform/calendardate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

using platform::CalendarDate;

namespace {

// The test program also runs by hand; fix the zone before any date is made.
const bool zoneSet = [] {
    // Setting TZ alone does not change the C library's conversions; tzset makes it reread the
    // variable. The lambda runs during static initialisation, so the zone is fixed before any test
    // body runs.
    qputenv("TZ", "America/New_York");
    tzset();
    return true;
}();

// Builds an expected instant from a UTC wall-clock time, so it does not depend on the local zone
// and gives fixed points to compare local conversions against.
qint64 utcMs(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

// Shorthand for fromLocal. Arguments may be out of range; FromLocalNormalisesComponents shows how
// they roll over.
CalendarDate local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return CalendarDate::fromLocal(y, mo, d, h, mi, s, ms);
}

// Friday 15 March 2024, 10:20:30.456 EDT.
CalendarDate reference() {
    // The base for natural-language words such as "today" and "next friday", and the source of the
    // year or date when a strict format omits them.
    return local(2024, 3, 15, 10, 20, 30, 456);
}

TEST(CalendarDateTest, ZoneIsNewYork) {
    ASSERT_TRUE(zoneSet);
    // Noon in January is EST (UTC-5), so it is 17:00 UTC; noon in July is EDT (UTC-4), so it is
    // 16:00 UTC.
    EXPECT_EQ(local(2024, 1, 15, 12).msecsSinceEpoch(), utcMs(2024, 1, 15, 17));
    EXPECT_EQ(local(2024, 7, 15, 12).msecsSinceEpoch(), utcMs(2024, 7, 15, 16));
}

// A format string paired with the exact text the winter date must produce from it.
struct FormatCase {
    const char* format;
    const char* expected;
};

TEST(CalendarDateTest, FormatsEveryConversion) {
    // 15 December 2006 falls in EST, which gives "EST -0500" for "%Z %z". It is day 349 of a
    // common year: 334 days up to the end of November plus 15.
    const CalendarDate winter = local(2006, 12, 15, 16, 10, 54, 123);
    // "%I %p" turns hour 16 into "04 PM". "%%" writes a single percent sign, while an unknown
    // conversion such as "%q" and a trailing lone "%" are copied unchanged. An empty format gives
    // empty text.
    const FormatCase cases[] = {
        {"%Y%m%d%H%M%S%F", "20061215161054123"},
        {"%Y%m%d%H%M%S", "20061215161054"},
        {"%H%M%S%F", "161054123"},
        {"%d %b %Y", "15 Dec 2006"},
        {"%b %Y", "Dec 2006"},
        {"%Y%m%d", "20061215"},
        {"%b %d, %Y %H:%M", "Dec 15, 2006 16:10"},
        {"%A, %B %e, %Y @ %H:%M:%S", "Friday, December 15, 2006 @ 16:10:54"},
        {"%x", "12/15/06"},
        {"%X", "16:10:54"},
        {"%c", "Fri Dec 15 16:10:54 2006"},
        {"%a %I:%M %p", "Fri 04:10 PM"},
        {"%j %y", "349 06"},
        {"%Z %z", "EST -0500"},
        {"100%% %q done%", "100% %q done%"},
        {"", ""},
    };
    // Streaming the format onto a failure names the case that broke.
    for (const auto& c : cases)
        EXPECT_EQ(winter.toString(QString::fromLatin1(c.format)), QString::fromLatin1(c.expected))
            << c.format;

    const CalendarDate early = local(2005, 3, 5, 0, 5, 9, 7);
    // %e leaves the day unpadded and %d pads it. Hour 0 is 12 AM on the 12-hour clock. %F is the
    // millisecond in three digits (007). %j gives 31 + 28 + 5 = 64, printed as 064.
    EXPECT_EQ(early.toString("%e|%d|%I %p|%F|%j|%A"), "5|05|12 AM|007|064|Saturday");
    const CalendarDate summer = local(2005, 7, 4, 12);
    // Hour 12 is 12 PM. July is summer time, so the zone is EDT at -0400.
    EXPECT_EQ(summer.toString("%I %p %Z %z %a %B"), "12 PM EDT -0400 Mon July");
    const CalendarDate small = local(987, 6, 1);
    // %Y pads a three-digit year to four digits, and %y keeps its last two.
    EXPECT_EQ(small.toString("%Y %y"), "0987 87");

    // A zone object made once gives what the local conversions give, on both sides of a change of
    // summer time.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Local 01:59 and 03:00 on 10 March 2024 are one elapsed minute apart, in EST and EDT
    // respectively, so both offsets must come out of the prebuilt zone.
    for (const CalendarDate& d : {winter, summer, local(2024, 3, 10, 1, 59), local(2024, 3, 10, 3, 0)}) {
        EXPECT_EQ(d.toString("%Y-%m-%d %H:%M:%S %Z %z", zone), d.toString("%Y-%m-%d %H:%M:%S %Z %z"));
        EXPECT_EQ(d.toDateTime(zone), d.toDateTime());
    }
}

TEST(CalendarDateTest, DescriptionUsesItsFormat) {
    CalendarDate d = local(2006, 12, 15, 16, 10, 54);
    // With no format set, description uses the default layout: date, 24-hour time and numeric
    // offset.
    EXPECT_EQ(d.description(), "2006-12-15 16:10:54 -0500");
    d.setCalendarFormat("%Y%m%d%H%M%S");
    EXPECT_EQ(d.description(), "20061215161054");
    // Epoch 0 is midnight UTC, which is 19:00 on 31 December 1969 in New York, so the day shown is
    // the 31st.
    EXPECT_EQ(CalendarDate::fromMSecsSinceEpoch(0, "%d %b %Y").description(), "31 Dec 1969");
}

TEST(CalendarDateTest, Components) {
    // 2024 is a leap year, so 31 December is day 366.
    const CalendarDate d = local(2024, 12, 31, 23, 59, 58, 999);
    EXPECT_EQ(d.year(), 2024);
    EXPECT_EQ(d.month(), 12);
    EXPECT_EQ(d.day(), 31);
    EXPECT_EQ(d.hour(), 23);
    EXPECT_EQ(d.minute(), 59);
    EXPECT_EQ(d.second(), 58);
    EXPECT_EQ(d.millisecond(), 999);
    // dayOfWeek counts from Sunday as 0. 17 March 2024 is a Sunday, so it gives 0 below.
    EXPECT_EQ(d.dayOfWeek(), 2); // Tuesday
    EXPECT_EQ(d.dayOfYear(), 366);
    EXPECT_EQ(local(2024, 3, 17).dayOfWeek(), 0);
    EXPECT_EQ(d.toDateTime().date(), QDate(2024, 12, 31));
}

TEST(CalendarDateTest, ReferenceDateAndSecondsSince2001) {
    // A default-constructed date is the instant 2001-01-01 00:00 UTC, and secondsSince2001 is
    // measured from that instant.
    const CalendarDate zero;
    EXPECT_EQ(zero.msecsSinceEpoch(), utcMs(2001, 1, 1));
    EXPECT_EQ(zero.secondsSince2001(), 0.0);
    EXPECT_EQ(zero.year(), 2000); // 19:00 on New Year's Eve in New York

    // 123456789.123 seconds becomes 123456789123 ms. Reading it back gives the same double.
    const CalendarDate d = CalendarDate::fromSecondsSince2001(123456789.123);
    EXPECT_EQ(d.msecsSinceEpoch(), utcMs(2001, 1, 1) + 123456789123LL);
    EXPECT_EQ(d.secondsSince2001(), 123456789.123);
    // Negative seconds count backwards from the reference: -1.5 s is 1500 ms before it.
    EXPECT_EQ(CalendarDate::fromSecondsSince2001(-1.5).msecsSinceEpoch(), utcMs(2001, 1, 1) - 1500);
    // 0.0005 s is half a millisecond, and it is rounded up to 1 ms.
    EXPECT_EQ(CalendarDate::fromSecondsSince2001(0.0005).msecsSinceEpoch(), utcMs(2001, 1, 1) + 1);

    // Values from a damaged archive neither crash nor leave the four-digit years.
    EXPECT_EQ(CalendarDate::fromSecondsSince2001(std::nan("")), CalendarDate());
    // Infinity falls back to the default date just as NaN does, but very large finite values clamp
    // to year 9999 or year 1.
    EXPECT_EQ(CalendarDate::fromSecondsSince2001(HUGE_VAL), CalendarDate());
    EXPECT_EQ(CalendarDate::fromSecondsSince2001(1e300).year(), 9999);
    EXPECT_EQ(CalendarDate::fromSecondsSince2001(-1e300).year(), 1);
    // An invalid QDateTime also gives the default date, and a valid one keeps the calendar format
    // passed with it.
    EXPECT_EQ(CalendarDate(QDateTime()), CalendarDate());
    EXPECT_EQ(CalendarDate(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC), "%Y").calendarFormat(), "%Y");
}

// A format, plus the instant that parsing the date's own text in that format must give back.
struct RoundTrip {
    const char* format;
    qint64 expected;
};

TEST(CalendarDateTest, ParsesWhatItFormats) {
    // d differs from the reference in every field, so fields missing from a format show where they
    // come from. A time-only format takes the reference date, and a day-and-month format takes the
    // reference year. Smaller missing fields become their minimum, for example day 1 for "%b %Y"
    // and midnight for "%Y%m%d".
    const CalendarDate d = local(2006, 12, 5, 16, 10, 54, 123);
    const CalendarDate ref = reference();
    const RoundTrip cases[] = {
        {"%Y%m%d%H%M%S%F", d.msecsSinceEpoch()},
        {"%Y%m%d%H%M%S", local(2006, 12, 5, 16, 10, 54).msecsSinceEpoch()},
        {"%d %b %Y", local(2006, 12, 5).msecsSinceEpoch()},
        {"%b %Y", local(2006, 12, 1).msecsSinceEpoch()},
        {"%Y%m%d", local(2006, 12, 5).msecsSinceEpoch()},
        {"%b %d, %Y %H:%M", local(2006, 12, 5, 16, 10).msecsSinceEpoch()},
        {"%x", local(2006, 12, 5).msecsSinceEpoch()},
        {"%A, %B %e, %Y @ %H:%M:%S", local(2006, 12, 5, 16, 10, 54).msecsSinceEpoch()},
        {"%H%M%S%F", local(2024, 3, 15, 16, 10, 54, 123).msecsSinceEpoch()},
        {CalendarDate::defaultFormat, local(2006, 12, 5, 16, 10, 54).msecsSinceEpoch()},
        {"%c", local(2006, 12, 5, 16, 10, 54).msecsSinceEpoch()},
        {"%a %d/%m/%y %I:%M:%S.%F %p %Z", d.msecsSinceEpoch()},
        {"%Y %j", local(2006, 12, 5).msecsSinceEpoch()},
    };
    for (const auto& c : cases) {
        const QString format = QString::fromLatin1(c.format);
        const QString text = d.toString(format);
        // Passing false turns off natural language, so only the format decides.
        const auto parsed = CalendarDate::parse(text, format, ref, false);
        ASSERT_TRUE(parsed.has_value()) << c.format << " " << text.toStdString();
        EXPECT_EQ(parsed->msecsSinceEpoch(), c.expected) << c.format << " " << text.toStdString();
        // The parsed date keeps the format it was read with.
        EXPECT_EQ(parsed->calendarFormat(), format);
    }
}

TEST(CalendarDateTest, StrictParsing) {
    const CalendarDate ref = reference();
    // Every call here uses the same reference and has natural language turned off.
    auto strict = [&](const char* text, const char* format) {
        return CalendarDate::parse(QString::fromUtf8(text), QString::fromLatin1(format), ref, false);
    };
    // Names in any case, short or long; one- or two-digit days; blanks around the text.
    EXPECT_EQ(strict("  5 MARCH 2024 ", "%d %b %Y"), local(2024, 3, 5));
    EXPECT_EQ(strict("15 mar 2024", "%e %B %Y"), local(2024, 3, 15));
    EXPECT_EQ(strict("2024-3-5", "%Y-%m-%d"), local(2024, 3, 5));
    // On the 12-hour clock, 03 pm is hour 15 and 12 AM is hour 0.
    EXPECT_EQ(strict("03:15 pm", "%I:%M %p"), local(2024, 3, 15, 15, 15));
    EXPECT_EQ(strict("12:00 AM", "%I:%M %p"), local(2024, 3, 15, 0, 0));
    // An explicit "+0000" offset or the name "GMT" overrides the local zone, so 12:00 means noon
    // UTC rather than noon EDT.
    EXPECT_EQ(strict("2024-03-15 12:00:00 +0000", CalendarDate::defaultFormat),
              CalendarDate::fromMSecsSinceEpoch(utcMs(2024, 3, 15, 12)));
    EXPECT_EQ(strict("2024-03-15 12:00:00 GMT", "%Y-%m-%d %H:%M:%S %Z"),
              CalendarDate::fromMSecsSinceEpoch(utcMs(2024, 3, 15, 12)));
    // With no year in the text, the year comes from the reference (2024).
    EXPECT_EQ(strict("15 Dec", "%d %b"), local(2024, 12, 15));
    // "%%" matches a literal percent sign, and the unknown "%q" matches its own two characters.
    // Missing month and day become January 1.
    EXPECT_EQ(strict("100% 2024", "100%% %Y"), local(2024, 1, 1));
    EXPECT_EQ(strict("%q 2024", "%q %Y"), local(2024, 1, 1));
    // Dates that do not exist and text that does not fit are refused.
    const std::pair<const char*, const char*> refused[] = {
        {"30 Feb 2024", "%d %b %Y"},
        {"29 Feb 2023", "%d %b %Y"},
        {"20241301", "%Y%m%d"},
        {"20240132", "%Y%m%d"},
        {"2024 366x", "%Y %j"},
        {"2023 366", "%Y %j"},
        {"25:00", "%H:%M"},
        {"10:60", "%H:%M"},
        {"13:00 PM", "%I:%M %p"},
        {"20240315extra", "%Y%m%d"},
        {"Foo 2024", "%b %Y"},
        {"", "%Y"},
        {"2024", ""},
        {"2024-03-15 12:00 +2500", "%Y-%m-%d %H:%M %z"},
    };
    // The refused cases are impossible dates (30 February, 29 February in 2023, month 13, day 32,
    // day 366 of 2023), hours and minutes out of range, hour 13 with PM, trailing text, an unknown
    // month name, empty text, an empty format, and a 25-hour offset.
    for (const auto& [text, format] : refused)
        EXPECT_FALSE(strict(text, format).has_value()) << text << " / " << format;
}

TEST(CalendarDateTest, NaturalLanguage) {
    const CalendarDate ref = reference(); // a Friday
    struct Case {
        const char* text;
        CalendarDate expected;
    };
    // A bare weekday is the next one on or after the reference day, so "friday" is the reference
    // day itself. "next" skips the reference day, and "last" is the most recent one strictly
    // before it. Texts with no time give midnight, while "now" keeps the reference time down to
    // the millisecond. "+01:00" moves 14:30:05.25 to 13:30:05.250 UTC.
    const Case cases[] = {
        {"now", ref},
        {"today", local(2024, 3, 15)},
        {"Tomorrow", local(2024, 3, 16)},
        {"yesterday", local(2024, 3, 14)},
        {"friday", local(2024, 3, 15)},
        {"monday", local(2024, 3, 18)},
        {"thu", local(2024, 3, 21)},
        {"next friday", local(2024, 3, 22)},
        {"next monday", local(2024, 3, 18)},
        {"last friday", local(2024, 3, 8)},
        {"last monday", local(2024, 3, 11)},
        {"2024-02-29", local(2024, 2, 29)},
        {"2024-03-15 14:30", local(2024, 3, 15, 14, 30)},
        {"2024-03-15T14:30:05Z", CalendarDate::fromMSecsSinceEpoch(utcMs(2024, 3, 15, 14, 30, 5))},
        {"2024-03-15T14:30:05.25+01:00",
         CalendarDate::fromMSecsSinceEpoch(utcMs(2024, 3, 15, 13, 30, 5, 250))},
        {"3/15/2024", local(2024, 3, 15)},
        {"3/15/24", local(2024, 3, 15)},
        {"12/31", local(2024, 12, 31)},
        {"15.3.2024", local(2024, 3, 15)},
        {"20240315", local(2024, 3, 15)},
        {"March 15, 2024", local(2024, 3, 15)},
        {"15 Mar 2024", local(2024, 3, 15)},
        {"15-Sept-2024", local(2024, 9, 15)},
        {"Mar 2024", local(2024, 3, 1)},
        {"March 1", local(2024, 3, 1)},
        {"15th of March 2024", local(2024, 3, 15)},
        {"Saturday, March 16, 2024 at 5pm", local(2024, 3, 16, 17)},
        {"tomorrow at 9:30", local(2024, 3, 16, 9, 30)},
        {"today 12:15 am", local(2024, 3, 15, 0, 15)},
        {"noon", local(2024, 3, 15, 12)},
        {"14:30", local(2024, 3, 15, 14, 30)},
        {"Mar 15, 2024 14:30", local(2024, 3, 15, 14, 30)},
    };
    // Comparing through "%F %z" text makes the millisecond and the offset count, and it shows both
    // values when a case fails.
    for (const auto& c : cases) {
        // The fourth argument is left at its default, so natural language is tried alongside "%d
        // %b %Y".
        const auto d = CalendarDate::parse(QString::fromLatin1(c.text), "%d %b %Y", ref);
        ASSERT_TRUE(d.has_value()) << c.text;
        EXPECT_EQ(d->toString("%Y-%m-%d %H:%M:%S.%F %z"), c.expected.toString("%Y-%m-%d %H:%M:%S.%F %z"))
            << c.text;
        // A date read from natural language still carries the format passed in.
        EXPECT_EQ(d->calendarFormat(), "%d %b %Y");
    }
    // Refused: empty or blank text, an impossible date, "next" without a weekday, "next week",
    // hours out of range, "13 pm", and repeated or surplus month, weekday or number parts.
    const char* refused[] = {
        "garbage",   "",      "   ",   "February 30, 2024", "13/45/2024",  "next",
        "next week", "25:00", "13 pm", "March March 2024",  "1 2 3 March", "friday friday"};
    for (const char* text : refused)
        EXPECT_FALSE(CalendarDate::parse(QString::fromLatin1(text), "%d %b %Y", ref).has_value()) << text;
    // Without natural language only the format counts.
    EXPECT_FALSE(CalendarDate::parse("today", "%d %b %Y", ref, false).has_value());
    // The format wins where both could read the text: "%x" is month first.
    EXPECT_EQ(CalendarDate::parse("03/04/05", "%x", ref), local(2005, 3, 4));
}

TEST(CalendarDateTest, FromLocalNormalisesComponents) {
    // Month 13 rolls into January of the next year and month 0 into December of the previous year.
    // Day 0 is the last day of the previous month: 29 February in 2024, 28 in 2023.
    EXPECT_EQ(local(2023, 13, 1), local(2024, 1, 1));
    EXPECT_EQ(local(2024, 0, 15), local(2023, 12, 15));
    EXPECT_EQ(local(2024, 3, 0), local(2024, 2, 29));
    EXPECT_EQ(local(2023, 3, 0), local(2023, 2, 28));
    // Hour 24 is midnight of the next day, and minute -1 steps back into the previous day.
    EXPECT_EQ(local(2024, 1, 1, 24), local(2024, 1, 2));
    EXPECT_EQ(local(2024, 1, 1, 0, -1), local(2023, 12, 31, 23, 59));
    // Month -11 counts twelve months back from month 1, which is January 2023. 1500 ms carries
    // into 1 s and 500 ms.
    EXPECT_EQ(local(2024, -11, 1), local(2023, 1, 1));
    EXPECT_EQ(local(2024, 1, 1, 0, 0, 0, 1500), local(2024, 1, 1, 0, 0, 1, 500));
}

TEST(CalendarDateTest, LeapYears) {
    EXPECT_EQ(local(2000, 2, 29).day(), 29); // divisible by 400
    // 1900 and 2100 are divisible by 100 but not by 400, so 29 February rolls over to 1 March.
    EXPECT_EQ(local(1900, 2, 29), local(1900, 3, 1));
    EXPECT_EQ(local(2100, 2, 29), local(2100, 3, 1));
    EXPECT_EQ(local(2024, 12, 31).dayOfYear(), 366);
    EXPECT_EQ(local(2023, 12, 31).dayOfYear(), 365);
    // The span from the end of 2023 to the end of 2024 covers all of leap year 2024, so it is 366
    // days.
    EXPECT_EQ(local(2023, 12, 31).daysTo(local(2024, 12, 31)), 366);
}

TEST(CalendarDateTest, AddingMonthsClampsToMonthEnd) {
    const CalendarDate jan31 = local(2024, 1, 31, 9, 15);
    // 2024 has no 31 February, so the day clamps to the 29th and the time of day stays.
    EXPECT_EQ(jan31.dateByAdding(0, 1, 0), local(2024, 2, 29, 9, 15));
    EXPECT_EQ(local(2023, 1, 31).dateByAdding(0, 1, 0), local(2023, 2, 28));
    EXPECT_EQ(local(2024, 3, 31).dateByAdding(0, -1, 0), local(2024, 2, 29));
    // January 31 plus 3 months is April, which has 30 days. Plus 13 months is February 2025 (28
    // days), and minus 14 months is November 2022 (30 days).
    EXPECT_EQ(jan31.dateByAdding(0, 3, 0), local(2024, 4, 30, 9, 15));
    EXPECT_EQ(jan31.dateByAdding(0, 13, 0), local(2025, 2, 28, 9, 15));
    EXPECT_EQ(jan31.dateByAdding(0, -14, 0), local(2022, 11, 30, 9, 15));
    // 29 February plus one year clamps to 28 February 2025, but plus four years lands on leap year
    // 2028 and keeps the 29th.
    EXPECT_EQ(local(2024, 2, 29).dateByAdding(1, 0, 0), local(2025, 2, 28));
    EXPECT_EQ(local(2024, 2, 29).dateByAdding(4, 0, 0), local(2028, 2, 29));
    // Months first, then days: 31 Jan + 1 month + 1 day is 1 March.
    EXPECT_EQ(jan31.dateByAdding(0, 1, 1), local(2024, 3, 1, 9, 15));
    // The arguments after the three date parts are hours, minutes and seconds: 09:15 + 1:30:15 =
    // 10:45:15.
    EXPECT_EQ(jan31.dateByAdding(0, 0, 0, 1, 30, 15), local(2024, 1, 31, 10, 45, 15));
    // Date arithmetic keeps the calendar format of the original date.
    EXPECT_EQ(jan31.dateByAdding(0, 0, 0, 0, 0, -60).calendarFormat(), jan31.calendarFormat());
    // Fractional seconds are kept to the millisecond: 1.5 s is 1500 ms. NaN leaves the date
    // unchanged.
    EXPECT_EQ(jan31.addSeconds(1.5).msecsSinceEpoch(), jan31.msecsSinceEpoch() + 1500);
    EXPECT_EQ(jan31.addSeconds(std::nan("")), jan31);
}

TEST(CalendarDateTest, SummerTime) {
    // The skipped hour moves forward; the repeated hour takes its first occurrence.
    EXPECT_EQ(local(2024, 3, 10, 2, 30).msecsSinceEpoch(), utcMs(2024, 3, 10, 7, 30));
    EXPECT_EQ(local(2024, 3, 10, 2, 30).hour(), 3);
    EXPECT_EQ(local(2024, 11, 3, 1, 30).msecsSinceEpoch(), utcMs(2024, 11, 3, 5, 30));

    // A day is a calendar day: the wall-clock time stays, the elapsed time is 23 or 25 hours.
    const CalendarDate before = local(2024, 3, 9, 12);
    const CalendarDate after = before.dateByAdding(0, 0, 1);
    EXPECT_EQ(after, local(2024, 3, 10, 12));
    // From 12:00 EST to 12:00 EDT only 23 hours pass. In autumn the same step takes 25 hours.
    EXPECT_EQ(after.msecsSinceEpoch() - before.msecsSinceEpoch(), 23 * 3600000LL);
    const CalendarDate fall = local(2024, 11, 2, 12);
    EXPECT_EQ(fall.dateByAdding(0, 0, 1).msecsSinceEpoch() - fall.msecsSinceEpoch(), 25 * 3600000LL);
    // A month added from February keeps 12:00 as the wall-clock time, even though the offset
    // changes to EDT.
    EXPECT_EQ(local(2024, 2, 10, 12).dateByAdding(0, 1, 0).toString("%H:%M %Z"), "12:00 EDT");

    // Hours are elapsed time.
    EXPECT_EQ(local(2024, 3, 10, 1, 30).dateByAdding(0, 0, 0, 1), local(2024, 3, 10, 3, 30));

    // The second 01:30 of 3 November stays itself and keeps its offset a week on.
    const CalendarDate second = CalendarDate::fromMSecsSinceEpoch(utcMs(2024, 11, 3, 6, 30));
    // 06:30 UTC is 01:30 EST, the second 01:30 of that night, which local(2024, 11, 3, 1, 30)
    // would not give.
    EXPECT_EQ(second.toString("%H:%M %Z"), "01:30 EST");
    // Adding nothing must not fold the date back onto the first 01:30.
    EXPECT_EQ(second.dateByAdding(0, 0, 0), second);
    // A week later 01:30 occurs only once, in EST.
    EXPECT_EQ(second.dateByAdding(0, 0, 7), local(2024, 11, 10, 1, 30));

    // Whole days count the calendar, not 24-hour spans.
    EXPECT_EQ(before.daysTo(after), 1);
    // Wall-clock 12:00 to 11:59 on the next day is not yet a full calendar day, so the count is 0.
    EXPECT_EQ(before.daysTo(local(2024, 3, 10, 11, 59)), 0);
}

TEST(CalendarDateTest, DaysTo) {
    const CalendarDate a = local(2024, 1, 1, 10);
    // Whole days are truncated toward zero. 10:00 on the 1st to 09:00 on the 3rd is 1 day 23
    // hours, so the result is 1. Backwards the same span gives -1.
    EXPECT_EQ(a.daysTo(local(2024, 1, 3, 9)), 1);
    EXPECT_EQ(a.daysTo(local(2024, 1, 3, 10)), 2);
    EXPECT_EQ(a.daysTo(local(2024, 1, 1, 23)), 0);
    EXPECT_EQ(a.daysTo(a), 0);
    EXPECT_EQ(local(2024, 1, 3, 9).daysTo(a), -1);
    EXPECT_EQ(local(2024, 1, 3, 10).daysTo(a), -2);
    // 2 days and 1 hour back truncates to -2.
    EXPECT_EQ(local(2024, 1, 3, 11).daysTo(a), -2);
    // One millisecond past two whole days still counts as 2.
    EXPECT_EQ(a.daysTo(local(2024, 1, 3, 10, 0, 0, 1)), 2);
    // The span from 1 January 2024 to 1 January 2025 crosses the leap day, so it is 366 days.
    EXPECT_EQ(a.daysTo(local(2025, 1, 1, 10)), 366);
}

} // namespace
