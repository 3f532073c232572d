// The arithmetic of the qibla window's two month calendars (Gregorian and Islamic): which cells
// of the 6 x 7 grid hold the month's days, which cell a point falls in, what a click on a cell
// and the month and year arrows do to the date.
#pragma once

#include "prayer/astro/timevalue.h"

namespace salatrix {

enum class CalendarMode { Gregorian = 0, Islamic = 1 };

// Cells count from 0 (row * 7 + column, Sunday first).
struct CalendarGrid {
    int firstCell = 0;
    int lastCell = 0;
    int currentCell = 0;
    int days = 0;
};

CalendarGrid CalendarControl_DetermineGrid(TimeValue date, CalendarMode mode, int shift);

// The cell under a point relative to the control's top-left: row * 7 + column + 1 with
// row = (y - 15) div 17 and column = x div 31, when y - 15 > 0; otherwise 0.
int CalendarControl_HitTestProc(int x, int y);

// A click on a cell (numbered from 1 as the hit test gives it): a cell inside the month other
// than the current day moves the date by whole days; anything else leaves it.
TimeValue CalendarControl_TrackingProc(TimeValue date, CalendarMode mode, int shift, int cell);

// The arrows: steps of +1 or -1 month or year in the calendar's own reckoning. A month step
// wraps the year and clamps the day to the new month; a year step changes only the year (29
// February 2004 becomes 1 March 2005). The time of day is kept.
TimeValue stepMonth(TimeValue date, CalendarMode mode, int shift, int delta);
TimeValue stepYear(TimeValue date, CalendarMode mode, int shift, int delta);

} // namespace salatrix
