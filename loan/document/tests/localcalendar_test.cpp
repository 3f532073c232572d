#include "loan/document/localcalendar.h"

#include <ctime>
#include <gtest/gtest.h>
#include <vector>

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

// Weekly and bi-weekly schedules take their dates a run at a time between changes of offset:
// the same dates as step after step, up to and after each change and near the calendar's end.
TEST(LocalCalendar, RunsOfWholeDaysAgreeWithCalendarDate) {
    inEachZone([] {
        using platform::CalendarDate;
        for (const CalendarDate& start :
             {CalendarDate::fromLocal(2024, 1, 31, 9), CalendarDate::fromLocal(2024, 11, 2, 1, 30),
              CalendarDate::fromLocal(2037, 12, 1), CalendarDate::fromLocal(1969, 3, 1, 23, 59, 59, 999),
              CalendarDate::fromLocal(9988, 1, 1)}) {
            for (int days : {7, 14}) {
                SCOPED_TRACE(start.toString(QStringLiteral("%Y-%m-%d %H:%M:%S")).toStdString());
                SCOPED_TRACE(days);
                LocalCalendar cal;
                std::vector<qint64> dates{start.msecsSinceEpoch()};
                int runs = 0;
                while (dates.size() < 300) {
                    qint64 run[37];
                    const int n = cal.addDaysWithin(dates.back(), days, 37, run);
                    runs += n > 0 ? 1 : 0;
                    if (n == 0)
                        dates.push_back(cal.addComponents(dates.back(), 0, 0, days));
                    dates.insert(dates.end(), run, run + n);
                }
                EXPECT_GT(runs, 0);
                CalendarDate expected = start;
                for (size_t i = 0; i < dates.size(); ++i) {
                    ASSERT_EQ(dates[i], expected.msecsSinceEpoch()) << "row " << i;
                    expected = expected.dateByAdding(0, 0, days);
                }
            }
        }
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
