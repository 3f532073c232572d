#include "prayer/astro/tests/testcities.h"
#include "prayer/astro/timevalue.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace salatrix;

namespace {
using salatrix::testing::at;

// A city at GMT-5 with daylight saving from the second Sunday of March at 2:00 to the first
// Sunday of November at 2:00 (New York's rules).
CityRecord newYork() {
    CityRecord c;
    c.setGmtOffset(-5 * 3600);
    c.setDstShift(3600);
    c.setDstStart(DSTRule::nthWeekday(1, 1, 3, 2, 0, 7).encode());
    c.setDstEnd(DSTRule::nthWeekday(1, 1, 11, 2).encode());
    return c;
}
} // namespace

TEST(TimeValue, EpochWeekdaysAndNormalisation) {
    EXPECT_EQ(at(1904, 1, 1), 0);
    EXPECT_EQ(SecondsToDate(0).dayOfWeek, 6); // a Friday
    EXPECT_EQ(SecondsToDate(at(2026, 7, 1)).dayOfWeek, 4);
    EXPECT_EQ(at(2005, 3, 0), at(2005, 2, 28));
    EXPECT_EQ(at(2005, 1, 32), at(2005, 2, 1));
    EXPECT_EQ(at(2005, 13, 1), at(2006, 1, 1));
    EXPECT_EQ(at(2005, 0, 1), at(2004, 12, 1));
    EXPECT_EQ(at(2005, 3, 1, 26), at(2005, 3, 2, 2));
    // Past February 2040, where an unsigned 32-bit count of seconds would end.
    const TimeValue late = at(2040, 3, 1, 12, 30, 15);
    EXPECT_GT(late, TimeValue{0xFFFFFFFF});
    const DateTimeRec d = SecondsToDate(late);
    EXPECT_EQ(d.year, 2040);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.second, 15);
    // Before the epoch the arithmetic still holds.
    EXPECT_EQ(SecondsToDate(at(1900, 2, 28, 23)).hour, 23);
}

TEST(TimeValue, TimeResolutionCutsDown) {
    const TimeValue t = at(2005, 6, 21, 13, 45, 30);
    EXPECT_EQ(TimeResolution(t, 1), at(2005, 6, 21, 13, 45));
    EXPECT_EQ(TimeResolution(t, 2), at(2005, 6, 21, 13));
    EXPECT_EQ(TimeResolution(t, 3), at(2005, 6, 21));
    EXPECT_EQ(TimeResolution(t, 4), at(2005, 6, 1));
    EXPECT_EQ(TimeResolution(t, 5), at(2005, 1, 1));
    EXPECT_EQ(TimeResolution(t, 9), t);
}

TEST(DSTRule, PacksTheDocumentedExamples) {
    const DSTRule second = DSTRule::nthWeekday(1, 1, 3, 2, 0, 7);
    EXPECT_EQ(DSTRule::decode(second.encode()), second);
    EXPECT_EQ(FindDay(1, 1, 3, 2026, 7), 8);   // second Sunday of March 2026
    EXPECT_EQ(FindDay(1, 1, 3, 2020, 7), 8);   // 1 March 2020 was a Sunday
    EXPECT_EQ(FindDay(5, 1, 10, 2026, 0), 25); // last Sunday of October 2026
    EXPECT_EQ(FindDay(5, 1, 3, 2026, 0), 29);
    EXPECT_EQ(FindDay(5, 1, 8, 2021, 0), 29); // August 2021 has five Sundays
    const DSTRule april = DSTRule::fixedDay(4, 1, 0);
    EXPECT_EQ(april.encode(), (1u << 3) | (4u << 9));
    // The last Sunday of March at 1:00, kind value 31 of the city sheet.
    EXPECT_EQ(DSTRule::nthWeekday(5, 1, 3, 1).encode(), 9833u);
}

TEST(DSTRule, DaylightPeriodsInBothHalvesOfTheYear) {
    const CityRecord ny = newYork();
    EXPECT_FALSE(DaylightSavingTime(ny, at(2026, 3, 8, 1, 59)));
    EXPECT_TRUE(DaylightSavingTime(ny, at(2026, 3, 8, 2, 0)));
    EXPECT_TRUE(DaylightSavingTime(ny, at(2026, 11, 1, 0, 59))); // daylight time, end at 2:00 less the shift
    EXPECT_FALSE(DaylightSavingTime(ny, at(2026, 11, 1, 1, 0)));
    EXPECT_EQ(GMTToLocal(ny, at(2026, 7, 1, 12)), at(2026, 7, 1, 8));
    EXPECT_EQ(LocalToGMT(ny, at(2026, 7, 1, 8)), at(2026, 7, 1, 12));
    EXPECT_EQ(GMTToLocal(ny, at(2026, 1, 1, 12)), at(2026, 1, 1, 7));

    CityRecord south; // a southern summer: October to March
    south.setGmtOffset(10 * 3600);
    south.setDstShift(3600);
    south.setDstStart(DSTRule::nthWeekday(1, 1, 10, 2).encode());
    south.setDstEnd(DSTRule::nthWeekday(1, 1, 4, 3).encode());
    EXPECT_TRUE(DaylightSavingTime(south, at(2026, 12, 15)));
    EXPECT_FALSE(DaylightSavingTime(south, at(2026, 6, 15)));

    CityRecord equal = south; // a start equal to the end is never in force
    equal.setDstEnd(DSTRule::nthWeekday(1, 1, 10, 3).encode());
    EXPECT_FALSE(DaylightSavingTime(equal, at(2026, 10, 4, 2, 30)));
    CityRecord none = south;
    none.setDstShift(0);
    EXPECT_FALSE(DaylightSavingTime(none, at(2026, 12, 15)));
}

TEST(DSTRule, LocalMidnightAroundTheChanges) {
    // A zone whose change happens at midnight: the spring day starts at 1:00.
    CityRecord c;
    c.setGmtOffset(-3 * 3600);
    c.setDstShift(3600);
    c.setDstStart(DSTRule::nthWeekday(1, 1, 3, 0).encode()); // first Sunday of March at 0:00
    c.setDstEnd(DSTRule::nthWeekday(1, 1, 11, 1).encode());  // first Sunday of November at 1:00
    const TimeValue spring = GetLocalMidnightAsGMT(c, at(2026, 3, 1, 15));
    EXPECT_EQ(GMTToLocal(c, spring), at(2026, 3, 1, 1));
    EXPECT_EQ(spring, at(2026, 3, 1, 3));
    // In autumn 0:00 happens twice; the earlier instant is chosen.
    const TimeValue autumn = GetLocalMidnightAsGMT(c, at(2026, 11, 1, 15));
    EXPECT_EQ(GMTToLocal(c, autumn), at(2026, 11, 1));
    EXPECT_EQ(autumn, at(2026, 11, 1, 2));
    // An ordinary day.
    EXPECT_EQ(GetLocalMidnightAsGMT(newYork(), at(2026, 7, 1, 15)), at(2026, 7, 1, 4));
}

TEST(Julian, FixedPoints) {
    EXPECT_DOUBLE_EQ(GregorianToJulian(at(2000, 1, 1, 12)), 2451545.0);
    EXPECT_EQ(JulianToGregorian(2451545.0), at(2000, 1, 1, 12));
    EXPECT_DOUBLE_EQ(GregorianToJulian(at(1904, 1, 1)), 2416480.5);
    // Midnight and noon convert back exactly (the Islamic conversions use midnight); other
    // instants within the second that the truncations of the day fraction may lose.
    for (TimeValue t : {at(1987, 4, 10, 12), at(2040, 2, 7), at(2100, 3, 1)})
        EXPECT_EQ(JulianToGregorian(GregorianToJulian(t)), t);
    for (TimeValue t : {at(1987, 4, 10, 19), at(1987, 4, 10, 19, 21, 7), at(2040, 2, 7, 6, 28, 16)})
        EXPECT_LE(std::llabs(JulianToGregorian(GregorianToJulian(t)) - t), 1);
}

TEST(Islamic, CalendarFixedPoints) {
    EXPECT_EQ(IslamicToAbsolute(1, 1, 1), 227015);
    EXPECT_EQ(AbsoluteToIslamic(227015), (IslamicDate{1, 1, 1}));
    EXPECT_TRUE(IslamicLeapYear(2));
    EXPECT_FALSE(IslamicLeapYear(1));
    EXPECT_EQ(LastDayOfIslamicMonth(12, 1), 29);
    EXPECT_EQ(LastDayOfIslamicMonth(12, 2), 30);
    EXPECT_EQ(LastDayOfIslamicMonth(1, 1), 30);
    EXPECT_EQ(LastDayOfIslamicMonth(2, 1), 29);
    EXPECT_EQ(LastDayOfGregorianMonth(2, 2000), 29);
    EXPECT_EQ(LastDayOfGregorianMonth(2, 2100), 28);
    EXPECT_EQ(LastDayOfGregorianMonth(12, 2026), 31);
}

TEST(Islamic, ShiftAndRoundTrip) {
    DateTimeRec d = SecondsToDate(at(2005, 3, 21, 15, 30));
    // Unshifted arithmetic calendar: 21 March 2005 is 10 Safar 1426.
    EXPECT_EQ(GregorianToIslamic(d, 0), (IslamicDate{1426, 2, 10}));
    // A CalendarShift of 5 (shift +2) shows the date two days later.
    EXPECT_EQ(GregorianToIslamic(d, 2), (IslamicDate{1426, 2, 12}));
    for (int shift : {-2, -1, 0, 1, 2}) {
        const DateTimeRec back = IslamicToGregorian(GregorianToIslamic(d, shift), shift);
        EXPECT_EQ(back.year, 2005);
        EXPECT_EQ(back.month, 3);
        EXPECT_EQ(back.day, 21);
    }
    // Every day of a few Islamic years converts there and back.
    for (std::int64_t a = IslamicToAbsolute(1, 1, 1445); a < IslamicToAbsolute(1, 1, 1448); ++a) {
        const IslamicDate i = AbsoluteToIslamic(a);
        ASSERT_EQ(IslamicToAbsolute(i.day, i.month, i.year), a);
        ASSERT_GE(i.day, 1);
        ASSERT_LE(i.day, LastDayOfIslamicMonth(i.month, i.year));
    }
}

TEST(TimeValue, RecordsThatAreNoPlace) {
    struct Case {
        const char* what;
        void (*change)(CityRecord&);
        bool refused;
    };
    const Case cases[] = {
        {"New York", [](CityRecord&) {}, false},
        {"latitude 90",
         [](CityRecord& c) {
             c.setLatitude(PackAngle({90, 0, 0, true}));
         },
         false},
        {"latitude 90:00:01",
         [](CityRecord& c) {
             c.setLatitude(PackAngle({90, 0, 1, false}));
         },
         true},
        {"longitude 181",
         [](CityRecord& c) {
             c.setLongitude(PackAngle({181, 0, 0, true}));
         },
         true},
        {"60 minutes",
         [](CityRecord& c) {
             c.setLongitude(PackAngle({10, 60, 0, false}));
         },
         true},
        {"stray bits", [](CityRecord& c) { c.setLatitude(0x01000000u); }, true},
        {"GMT+14:00", [](CityRecord& c) { c.setGmtOffset(14 * 3600); }, false},
        {"GMT-14:00", [](CityRecord& c) { c.setGmtOffset(-14 * 3600); }, false},
        {"GMT+14:30", [](CityRecord& c) { c.setGmtOffset(14 * 3600 + 1800); }, true},
        {"GMT-15:00", [](CityRecord& c) { c.setGmtOffset(-15 * 3600); }, true},
        {"29 February", [](CityRecord& c) { c.setDstStart(DSTRule::fixedDay(2, 29, 2).encode()); }, false},
        {"30 February", [](CityRecord& c) { c.setDstStart(DSTRule::fixedDay(2, 30, 2).encode()); }, true},
        {"31 April", [](CityRecord& c) { c.setDstEnd(DSTRule::fixedDay(4, 31, 2).encode()); }, true},
        {"day 0", [](CityRecord& c) { c.setDstEnd(DSTRule::fixedDay(4, 0, 2).encode()); }, true},
        {"month 13", [](CityRecord& c) { c.setDstEnd(DSTRule::fixedDay(13, 1, 2).encode()); }, true},
        {"Sunday after 24 March",
         [](CityRecord& c) { c.setDstStart(DSTRule::nthWeekday(1, 1, 3, 2, 0, 24).encode()); }, false},
        {"Sunday after 25 April",
         [](CityRecord& c) { c.setDstStart(DSTRule::nthWeekday(1, 1, 4, 2, 0, 25).encode()); }, true},
        {"Sunday after 22 February",
         [](CityRecord& c) { c.setDstStart(DSTRule::nthWeekday(1, 1, 2, 2, 0, 22).encode()); }, true},
        {"rules of a city without daylight saving",
         [](CityRecord& c) {
             c.setDstShift(0);
             c.setDstStart(DSTRule::fixedDay(2, 31, 2).encode());
         },
         false},
    };
    for (const Case& c : cases) {
        CityRecord r = newYork();
        c.change(r);
        EXPECT_EQ(!CityRecordProblem(r).empty(), c.refused) << c.what << ": " << CityRecordProblem(r);
    }
}
