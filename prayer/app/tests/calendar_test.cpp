/*
 * Tests the calendar control: grid layout for Gregorian and Islamic months, hit testing of points,
 * clicks on cells, and the month and year arrows, including clamping to shorter months and Islamic
 * year wraparound.
 */
#include "prayer/app/calendar.h"
#include "prayer/astro/tests/testcities.h"

#include <gtest/gtest.h>

using namespace salatrix;
using salatrix::testing::at;

TEST(Calendar, GridOfAMonthStartingOnSaturday) {
    // 1 March 2025 was a Saturday: the month needs the sixth row.
    const CalendarGrid g = CalendarControl_DetermineGrid(at(2025, 3, 15), CalendarMode::Gregorian, 0);
    // Cells count from 0 with Sunday first: a Saturday 1st sits in cell 6, the 31st in 6 + 30 =
    // 36, and the 15th in 6 + 14 = 20.
    EXPECT_EQ(g.firstCell, 6);
    EXPECT_EQ(g.lastCell, 36);
    EXPECT_EQ(g.currentCell, 20);
    const CalendarGrid feb = CalendarControl_DetermineGrid(at(2026, 2, 1), CalendarMode::Gregorian, 0);
    EXPECT_EQ(feb.firstCell, 0); // a Sunday
    // February 2026's 28 days fill cells 0 to 27.
    EXPECT_EQ(feb.lastCell, 27);
}

TEST(Calendar, IslamicGridStartsOnTheWeekdayOfItsFirstDay) {
    const TimeValue d = at(2005, 3, 21); // 10 Safar 1426 without shift
    const CalendarGrid g = CalendarControl_DetermineGrid(d, CalendarMode::Islamic, 0);
    const DateTimeRec first = IslamicToGregorian({1426, 2, 1}, 0);
    // dayOfWeek is 1-based, hence the -1 to reach the cell.
    EXPECT_EQ(g.firstCell, first.dayOfWeek - 1);
    EXPECT_EQ(g.days, 29);
    // The 10th day sits nine cells after the 1st.
    EXPECT_EQ(g.currentCell, g.firstCell + 9);
    // With a shift the current day moves.
    EXPECT_EQ(CalendarControl_DetermineGrid(d, CalendarMode::Islamic, 2).currentCell -
                  CalendarControl_DetermineGrid(d, CalendarMode::Islamic, 2).firstCell,
              11);
}

TEST(Calendar, HitTest) {
    // These pairs show 31-unit columns and 17-unit rows below y = 15, numbered 1 to 42 row by row;
    // a point at y = 15 gives 0.
    EXPECT_EQ(CalendarControl_HitTestProc(5, 15), 0);
    EXPECT_EQ(CalendarControl_HitTestProc(5, 16), 1);
    EXPECT_EQ(CalendarControl_HitTestProc(31, 16), 2);
    EXPECT_EQ(CalendarControl_HitTestProc(0, 15 + 17), 8);
    EXPECT_EQ(CalendarControl_HitTestProc(6 * 31 + 5, 15 + 5 * 17 + 1), 42);
}

TEST(Calendar, ClickingACellMovesByWholeDays) {
    const TimeValue d = at(2025, 3, 15, 9);
    const CalendarGrid g = CalendarControl_DetermineGrid(d, CalendarMode::Gregorian, 0);
    // Hit numbers are 1-based while cells are 0-based, so firstCell + 1 is day 1; the 9 o'clock
    // time of day is kept.
    EXPECT_EQ(CalendarControl_TrackingProc(d, CalendarMode::Gregorian, 0, g.firstCell + 1),
              at(2025, 3, 1, 9));
    EXPECT_EQ(CalendarControl_TrackingProc(d, CalendarMode::Gregorian, 0, g.lastCell + 1),
              at(2025, 3, 31, 9));
    // Hits before the 1st, after the last day, and 0 all leave the date unchanged.
    EXPECT_EQ(CalendarControl_TrackingProc(d, CalendarMode::Gregorian, 0, g.firstCell), d); // before the 1st
    EXPECT_EQ(CalendarControl_TrackingProc(d, CalendarMode::Gregorian, 0, g.lastCell + 2),
              d); // after the 31st
    EXPECT_EQ(CalendarControl_TrackingProc(d, CalendarMode::Gregorian, 0, 0), d);
    // Islamic day 1 of Safar 1426 lies in February: a different Gregorian month.
    const TimeValue islamic = CalendarControl_TrackingProc(
        at(2005, 3, 21), CalendarMode::Islamic, 0,
        CalendarControl_DetermineGrid(at(2005, 3, 21), CalendarMode::Islamic, 0).firstCell + 1);
    // The Islamic month's first cell lands on the Gregorian date of 1 Safar 1426.
    EXPECT_EQ(SecondsToDate(islamic).month, 3); // 1 Safar 1426 is 12 March 2005
    EXPECT_EQ(SecondsToDate(islamic).day, 12);
}

TEST(Calendar, MonthAndYearArrows) {
    // From the 31st the day clamps to the shorter month: 28 in 2005, 29 in the leap year 2004,
    // keeping the hour.
    EXPECT_EQ(stepMonth(at(2005, 1, 31, 8), CalendarMode::Gregorian, 0, 1), at(2005, 2, 28, 8));
    EXPECT_EQ(stepMonth(at(2004, 1, 31), CalendarMode::Gregorian, 0, 1), at(2004, 2, 29));
    EXPECT_EQ(stepMonth(at(2005, 1, 15), CalendarMode::Gregorian, 0, -1), at(2004, 12, 15));
    EXPECT_EQ(stepMonth(at(2005, 12, 15), CalendarMode::Gregorian, 0, 1), at(2006, 1, 15));
    // A year on from 29 February 2004 gives 1 March 2005, not 28 February.
    EXPECT_EQ(stepYear(at(2004, 2, 29), CalendarMode::Gregorian, 0, 1), at(2005, 3, 1));
    EXPECT_EQ(stepYear(at(2004, 6, 1), CalendarMode::Gregorian, 0, -1), at(2003, 6, 1));
    // Islamic steps act on the Islamic date: 30 Muharram to the 29 days of Safar.
    const DateTimeRec m30 = IslamicToGregorian({1426, 1, 30}, 0);
    const TimeValue next = stepMonth(DateToSeconds(m30), CalendarMode::Islamic, 0, 1);
    // 30 Muharram plus one month clamps to the 29th, Safar's last day.
    EXPECT_EQ(GregorianToIslamic(SecondsToDate(next), 0), (IslamicDate{1426, 2, 29}));
    const DateTimeRec dh = IslamicToGregorian({1426, 12, 5}, 0);
    // Month 12 plus one wraps to month 1 of the next Islamic year.
    EXPECT_EQ(GregorianToIslamic(SecondsToDate(stepMonth(DateToSeconds(dh), CalendarMode::Islamic, 0, 1)), 0),
              (IslamicDate{1427, 1, 5}));
    EXPECT_EQ(GregorianToIslamic(SecondsToDate(stepYear(DateToSeconds(dh), CalendarMode::Islamic, 0, -1)), 0),
              (IslamicDate{1425, 12, 5}));
}
