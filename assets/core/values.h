// The values an inventory's nodes hold, and the few conversions every part of the program needs:
// single-precision numbers, dates as the archive keeps them, their plain decimal text and the
// whole years between two dates.
#pragma once

#include "platform/calendardate.h"
#include "platform/plist/keyedarchive.h"

#include <QString>

namespace tallymere {

using Value = platform::ArchiveValue;

// Numbers are kept in single precision, as the figures users compare against were computed.
Value floatValue(float v);
Value dateValue(const platform::CalendarDate& d);
platform::CalendarDate toCalendarDate(const Value& v);
// Whole calendar years from one date to another (negative when to is earlier).
int wholeYearsBetween(const platform::CalendarDate& from, const platform::CalendarDate& to);
// Converts a float to int without undefined behaviour: NaN gives 0, the ends clamp.
int clampToInt(double v);

// The plain decimal text of a number: whole numbers without decimals, others in the shortest
// form that reads back to the same single-precision value (1000, 12.5, 0.1).
QString plainNumber(const Value& number);
// A number in a printf-style format.
QString formatNumber(const char* format, double value);

} // namespace tallymere
