/*
 * Lays a month of the Gregorian or Islamic calendar onto 7-column grid cells and turns hit cells
 * and arrow steps back into dates. TrackingProc rebuilds the grid from the date before moving, and
 * each Islamic step converts with the same shift in both directions.
 */
#include "prayer/app/calendar.h"

#include <algorithm>

namespace salatrix {

namespace {

TimeValue timeOfDay(TimeValue t) {
    return t - TimeResolution(t, 3);
}

TimeValue fromIslamic(const IslamicDate& i, int shift, TimeValue keepTime) {
    DateTimeRec g = IslamicToGregorian(i, shift);
    // Midnight of the converted day, so only the clock part of keepTime is added on.
    g.hour = g.minute = g.second = 0;
    return DateToSeconds(g) + timeOfDay(keepTime);
}

} // namespace

CalendarGrid CalendarControl_DetermineGrid(TimeValue date, CalendarMode mode, int shift) {
    const DateTimeRec d = SecondsToDate(date);
    CalendarGrid g;
    int day = d.day;
    DateTimeRec first = d;
    if (mode == CalendarMode::Islamic) {
        IslamicDate i = GregorianToIslamic(d, shift);
        day = i.day;
        g.days = LastDayOfIslamicMonth(i.month, i.year);
        i.day = 1;
        first = IslamicToGregorian(i, shift);
    } else {
        g.days = LastDayOfGregorianMonth(d.month, d.year);
        first.day = 1;
        // The round trip recomputes dayOfWeek, which after setting day 1 still belongs to the
        // original day.
        first = SecondsToDate(DateToSeconds(first));
    }
    // Example: a 30-day month whose first falls on dayOfWeek 4, viewed on day 15, gives first,
    // last and current cells 3, 32 and 17.
    g.firstCell = first.dayOfWeek - 1;
    g.lastCell = g.firstCell + g.days - 1;
    g.currentCell = g.firstCell + day - 1;
    return g;
}

int CalendarControl_HitTestProc(int x, int y) {
    if (y - 15 <= 0 || x < 0)
        return 0;
    // Example: x 70, y 50 gives row 2, column 2, so cell 2 * 7 + 2 + 1 = 17.
    const int row = (y - 15) / 17;
    const int column = x / 31;
    return row * 7 + column + 1;
}

TimeValue CalendarControl_TrackingProc(TimeValue date, CalendarMode mode, int shift, int cell) {
    const CalendarGrid g = CalendarControl_DetermineGrid(date, mode, shift);
    const int index = cell - 1;
    if (cell <= 0 || index < g.firstCell || index > g.lastCell || index == g.currentCell)
        return date;
    // Cells hold consecutive days in both reckonings, so the cell distance is the day distance:
    // current cell 17 and a click on cell 21 move the date 3 days on.
    return date + static_cast<TimeValue>(index - g.currentCell) * 86400;
}

TimeValue stepMonth(TimeValue date, CalendarMode mode, int shift, int delta) {
    if (mode == CalendarMode::Islamic) {
        IslamicDate i = GregorianToIslamic(SecondsToDate(date), shift);
        i.month += delta;
        // Wrapping by a single year suits only deltas of +1 and -1.
        if (i.month < 1) {
            i.month = 12;
            --i.year;
        } else if (i.month > 12) {
            i.month = 1;
            ++i.year;
        }
        i.day = std::min(i.day, LastDayOfIslamicMonth(i.month, i.year));
        return fromIslamic(i, shift, date);
    }
    DateTimeRec d = SecondsToDate(date);
    d.month += delta;
    if (d.month < 1) {
        d.month = 12;
        --d.year;
    } else if (d.month > 12) {
        d.month = 1;
        ++d.year;
    }
    // Example: 31 January 2004 plus one month clamps to 29 February 2004.
    d.day = std::min(d.day, LastDayOfGregorianMonth(d.month, d.year));
    return DateToSeconds(d);
}

TimeValue stepYear(TimeValue date, CalendarMode mode, int shift, int delta) {
    if (mode == CalendarMode::Islamic) {
        IslamicDate i = GregorianToIslamic(SecondsToDate(date), shift);
        i.year += delta;
        return fromIslamic(i, shift, date);
    }
    DateTimeRec d = SecondsToDate(date);
    d.year += delta;
    return DateToSeconds(d);
}

} // namespace salatrix
