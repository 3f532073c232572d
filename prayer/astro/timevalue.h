// Salatrix's time arithmetic. A time value counts seconds since 1904-01-01 00:00:00 in a stated
// time base: GMT or a city's local wall time. It is held in a signed 64-bit integer so that
// dates after February 2040 (where an unsigned 32-bit count would end) keep working; the epoch
// and the unit are those of the atlas and preferences data.
#pragma once

#include "prayer/astro/cityrecord.h"

#include <cstdint>

namespace salatrix {

using TimeValue = std::int64_t;

// A broken-down date. dayOfWeek: 1 = Sunday ... 7 = Saturday.
struct DateTimeRec {
    int year = 1904;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfWeek = 0;
    bool operator==(const DateTimeRec&) const = default;
};

// Builds a time value, normalising fields out of range as a calendar does (day 0 is the last day
// of the previous month, month 13 is January of the next year, hour 26 is 2:00 the next day).
TimeValue DateToSeconds(const DateTimeRec& date);
// Breaks a time value down, filling the day of the week.
DateTimeRec SecondsToDate(TimeValue t);

// Seconds between the 1904 epoch and the Unix epoch.
constexpr TimeValue kUnixEpochOffset = 2082844800;

// A packed daylight-saving rule (32 bits):
//   bits 0-2 kind (0 fixed day of month, else n-th weekday), bits 3-7 the day of month (kind 0),
//   bits 3-5 n (1-4, 5 = last) and bits 6-8 the weekday (1 = Sunday) for the n-th weekday,
//   bits 9-12 month, 13-17 hour, 18-23 minute, 24-28 a lower bound for the day found.
struct DSTRule {
    int kind = 0;
    int dayOfMonth = 0; // kind 0
    int n = 0;          // kind != 0
    int weekday = 0;    // kind != 0
    int month = 0;
    int hour = 0;
    int minute = 0;
    int lowerBound = 0; // kind != 0
    bool operator==(const DSTRule&) const = default;

    static DSTRule decode(std::uint32_t word);
    std::uint32_t encode() const;
    static DSTRule fixedDay(int month, int day, int hour, int minute = 0);
    static DSTRule nthWeekday(int n, int weekday, int month, int hour, int minute = 0, int lowerBound = 0);
};

// The current GMT time (the system clock's UTC) and a city's local time now. Tests and the
// prayer monitor replace the source of "now".
using GmtSource = TimeValue (*)();
void SetCurrentGMTSource(GmtSource source); // nullptr restores the system clock
TimeValue GetCurrentGMT();
TimeValue GetCurrentLocalTime(const CityRecord& city);

TimeValue LocalToGMT(const CityRecord& city, TimeValue local);
TimeValue GMTToLocal(const CityRecord& city, TimeValue gmt);
bool DaylightSavingTime(const CityRecord& city, TimeValue local);
TimeValue GetLocalMidnightAsGMT(const CityRecord& city, TimeValue local);

// Cuts a time value down: 1 the seconds, 2 also the minutes, 3 also the hours, 4 also the day
// (to the 1st), 5 also the month (to January); other types change nothing.
TimeValue TimeResolution(TimeValue t, int type);

// The day of month of the n-th weekday (n 5 = last) of a month, moved on by whole weeks until it
// is past lowerBound.
int FindDay(int n, int weekday, int month, int year, int lowerBound);

double GregorianToJulian(TimeValue t);
TimeValue JulianToGregorian(double jd);

struct IslamicDate {
    int year = 1;
    int month = 1;
    int day = 1;
    bool operator==(const IslamicDate&) const = default;
};

IslamicDate GregorianToIslamic(const DateTimeRec& date, int shift);
DateTimeRec IslamicToGregorian(const IslamicDate& date, int shift);
std::int64_t IslamicToAbsolute(int day, int month, int year);
IslamicDate AbsoluteToIslamic(std::int64_t absolute);
bool IslamicLeapYear(int year);
int LastDayOfIslamicMonth(int month, int year);
int LastDayOfGregorianMonth(int month, int year);

} // namespace salatrix
