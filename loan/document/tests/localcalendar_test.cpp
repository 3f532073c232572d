#include "loan/document/localcalendar.h"

#include <ctime>
#include <gtest/gtest.h>

namespace quillo {
namespace {

// Runs a check in each of a set of zones: no daylight saving, the usual northern and southern
// changes, a half-hour change, a "negative" summer time (Dublin), changes at 24:00 and 26:00
// (Santiago, Jerusalem) and a zone whose changes follow Ramadan (Casablanca).
template <class Check>
void inEachZone(Check check) {
    const QByteArray saved = qgetenv("TZ");
    for (const char* zone : {"America/New_York", "UTC", "Europe/Dublin", "Australia/Lord_Howe",
                             "America/Santiago", "Asia/Jerusalem", "Africa/Casablanca"}) {
        SCOPED_TRACE(zone);
        qputenv("TZ", zone);
        tzset();
        check();
    }
    qputenv("TZ", saved);
    tzset();
}

// The schedule's fast calendar must give the very dates CalendarDate gives, step after step,
// across month ends, leap days and both daylight-saving changes, before 1970 and after 2038.
TEST(LocalCalendar, AgreesWithCalendarDate) {
    inEachZone([] {
        using platform::CalendarDate;
        const CalendarDate repeatedHour = CalendarDate::fromLocal(2024, 11, 3, 1, 30);
        const CalendarDate starts[] = {
            CalendarDate::fromLocal(2024, 1, 31),
            CalendarDate::fromLocal(2024, 2, 29, 23, 59, 59, 999),
            CalendarDate::fromLocal(2024, 3, 10, 2, 30), // skipped hour
            repeatedHour,
            repeatedHour.addSeconds(3600), // the second 1:30
            CalendarDate::fromLocal(1969, 12, 31, 12),
            CalendarDate::fromLocal(2030, 5, 17, 14, 37, 12, 345),
        };
        const int steps[][3] = {{0, 1, 0}, {0, 0, 14}, {0, 0, 7}, {0, 6, 0}, {1, 0, 0}, {0, 0, 1}};
        LocalCalendar cal;
        for (const CalendarDate& start : starts) {
            for (const auto& s : steps) {
                CalendarDate expected = start;
                qint64 ms = start.msecsSinceEpoch();
                for (int i = 0; i < 400; ++i) {
                    ASSERT_EQ(ms, expected.msecsSinceEpoch())
                        << start.toString(QStringLiteral("%Y-%m-%d %H:%M:%S")).toStdString() << " step "
                        << s[0] << "/" << s[1] << "/" << s[2] << " row " << i;
                    ASSERT_EQ(cal.yearOf(ms), expected.year());
                    ASSERT_EQ(cal.monthYear(ms), expected.toString(QStringLiteral("%b %Y")));
                    ms = cal.addComponents(ms, s[0], s[1], s[2]);
                    expected = expected.dateByAdding(s[0], s[1], s[2]);
                }
            }
        }
        // Every offset came from the zone's own transitions and rule.
        EXPECT_EQ(cal.sampledStretches(), 0);
    });
}

TEST(LocalCalendar, EndsOfTheCalendarFollowCalendarDate) {
    using platform::CalendarDate;
    LocalCalendar cal;
    const CalendarDate late = CalendarDate::fromLocal(9998, 6, 1);
    qint64 ms = late.msecsSinceEpoch();
    CalendarDate expected = late;
    for (int i = 0; i < 5; ++i) {
        ms = cal.addComponents(ms, 1, 0, 0);
        expected = expected.dateByAdding(1, 0, 0);
        EXPECT_EQ(ms, expected.msecsSinceEpoch());
    }
}

} // namespace
} // namespace quillo
