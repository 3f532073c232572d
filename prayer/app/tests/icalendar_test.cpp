// The month's prayer times as an iCalendar file, read back by an independent parser (Python's
// icalendar) that places each event in the time zone the file describes.
#include "prayer/app/icalendar.h"
#include "prayer/app/texts.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace salatrix;

namespace {

// A city name containing ';', '"' and ',' tests iCalendar escaping. The record is UTC−5 and shifts
// by one hour under daylight saving.
CityRecord newYork() {
    CityRecord c;
    c.setCityName("New York; \"City\", NY");
    c.setCountryName("United States");
    c.setLatitude(PackAngle({40, 43, 0, false}));
    c.setLongitude(PackAngle({74, 0, 0, true}));
    c.setGmtOffset(-5 * 3600);
    c.setDstShift(3600);
    c.setDstStart(DSTRule::nthWeekday(1, 1, 3, 2, 0, 7).encode()); // second Sunday of March
    c.setDstEnd(DSTRule::nthWeekday(1, 1, 11, 2).encode());        // first Sunday of November
    return c;
}

// Formats a GMT instant to the minute as "YYYY-MM-DD HH:MM". This is the form the test expects in
// the second tab-separated field of each line the script prints.
QString utc(TimeValue gmt) {
    const DateTimeRec d = SecondsToDate(gmt);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day, d.hour, d.minute);
}

// The temporary directory exists until this function returns, and the script has finished by then.
// The checks are EXPECTs, so a failed run still returns whatever output there is, and the caller's
// size assertion then fails. The script's stderr goes into the failure message.
QStringList parse(const QByteArray& ics) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/month.ics";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ics);
    f.close();
    QProcess python;
    // Debian's own Python, which has the Debian package of the parser.
    python.start("/usr/bin/python3", {QStringLiteral(ZV_TEST_DATA_DIR "/tests/check_ics.py"), path});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // SkipEmptyParts drops the empty piece after the final newline.
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(ICalendar, EveryPrayerOfAMonthAcrossTheSpringChange) {
    const CityRecord city = newYork();
    const TimeValue march = DateToSeconds({2024, 3, 20, 12, 0, 0, 0});
    const QStringList events =
        parse(monthCalendarData(city, march, {}, DateToSeconds({2024, 3, 1, 0, 0, 0, 0})));
    // Five events per day, since Shuruq is not exported: 31 × 5 = 155.
    ASSERT_EQ(events.size(), 31 * 5);
    // Every event lands at the instant the prayer rules give, before and after 10 March.
    TimeValue day = DateToSeconds({2024, 3, 1, 0, 0, 0, 0});
    const int prayers[] = {kFajr, kZohr, kAsr, kMaghrib, kIsha};
    int n = 0;
    for (int d = 0; d < 31; ++d, day += 86400) {
        PrayerTimes times;
        Islam_DailyPrayerTimes(city, day, times, false, {});
        for (int p : prayers) {
            // Events are read day by day and, within a day, in the order of prayers[], so the
            // parser's output must come in that order.
            const QStringList fields = events[n++].split('\t');
            ASSERT_EQ(fields.size(), 3);
            EXPECT_EQ(fields[0], texts::prayerName(p));
            // LocalToGMT applies −5 h before the change and −4 h after it. The parser must reach
            // the same instant from the time-zone rules written in the file.
            EXPECT_EQ(fields[1], utc(LocalToGMT(city, times[p]))) << "day " << d + 1 << " " << p;
        }
    }
}

TEST(ICalendar, ACityWithoutDaylightSavingAndAnEscapedName) {
    CityRecord mecca;
    mecca.setCityName("Mecca");
    mecca.setCountryName("Saudi Arabia");
    mecca.setLatitude(PackAngle({21, 25, 24, false}));
    mecca.setLongitude(PackAngle({39, 49, 24, false}));
    mecca.setGmtOffset(3 * 3600);
    const QByteArray ics = monthCalendarData(mecca, DateToSeconds({2024, 2, 10, 0, 0, 0, 0}), {}, 0);
    // February 2024 is a leap month: 29 × 5 events.
    EXPECT_EQ(parse(ics).size(), 29 * 5);
    EXPECT_TRUE(ics.contains("TZOFFSETTO:+0300\r\n"));
    // Lines end in CRLF and none is longer than 75 octets.
    for (const QByteArray& line : ics.split('\n'))
        EXPECT_LE(line.size(), 76);
    // ';' and ',' in the name are backslash-escaped and '"' is left alone. The country is joined
    // with an escaped ", ".
    EXPECT_TRUE(monthCalendarData(newYork(), 0, {}, 0)
                    .contains("LOCATION:New York\\; \"City\"\\, NY\\, United States"));
}

TEST(ICalendar, RecurrenceOfTheDaylightSavingRules) {
    // A rule for the second occurrence becomes the weekday limited to month days 8 to 14, since
    // that window holds each weekday exactly once. A fixed day becomes BYMONTHDAY alone.
    EXPECT_EQ(dstRecurrence(DSTRule::nthWeekday(5, 1, 3, 1).encode()), "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU");
    EXPECT_EQ(dstRecurrence(DSTRule::nthWeekday(1, 1, 3, 2, 0, 7).encode()),
              "FREQ=YEARLY;BYMONTH=3;BYDAY=SU;BYMONTHDAY=8,9,10,11,12,13,14");
    EXPECT_EQ(dstRecurrence(DSTRule::nthWeekday(2, 6, 4, 0).encode()),
              "FREQ=YEARLY;BYMONTH=4;BYDAY=FR;BYMONTHDAY=8,9,10,11,12,13,14");
    EXPECT_EQ(dstRecurrence(DSTRule::fixedDay(4, 1, 0).encode()), "FREQ=YEARLY;BYMONTH=4;BYMONTHDAY=1");
}
