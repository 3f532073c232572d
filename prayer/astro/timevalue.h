// Salatrix's time arithmetic. A time value counts seconds since 1904-01-01 00:00:00 in a stated
// time base: GMT or a city's local wall time. It is held in a signed 64-bit integer so that
// dates after February 2040 (where an unsigned 32-bit count would end) keep working; the epoch
// and the unit are those of the atlas and preferences data.
#pragma once

#include "prayer/astro/cityrecord.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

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

// The largest GMT offset of a real place (Kiribati's Line Islands are 14 hours ahead).
constexpr int kLargestGmtOffset = 14 * 3600;

// True when the day a daylight saving rule names lies within its month in every year (29
// February counts): a fixed date that exists, or an n-th weekday whose lower bound leaves a
// whole week of the month after it.
bool DSTRuleFitsItsMonth(std::uint32_t word);

// Why a city record cannot describe a real place, or empty when it can: a latitude beyond 90 or
// a longitude beyond 180 degrees (or minutes or seconds of 60 and more), a GMT offset beyond 14
// hours either way, or for a city with daylight saving time a rule whose day lies past the end
// of its month.
std::string CityRecordProblem(const CityRecord& city);

// The current GMT time (the system clock's UTC) and a city's local time now. Tests and the
// prayer monitor replace the source of "now".
using GmtSource = TimeValue (*)();
void SetCurrentGMTSource(GmtSource source); // nullptr restores the system clock
TimeValue GetCurrentGMT();
TimeValue GetCurrentLocalTime(const CityRecord& city);

// A city's legal time as the system's time-zone database gives it: the offset from GMT at each
// instant, with every change a zone has made or will make (Morocco sets its clocks back through
// Ramadan). Atlas cities that carry a zone name keep their legal time in one of these; the
// record's own offset and rules stay what is stored and shown, and are what user-made cities and
// cities of no known zone keep their time by. The database itself lives outside this layer: a
// subclass answers `load`.
struct ZoneOffset {
    std::int32_t seconds = 0; // local time = GMT + seconds
    bool daylight = false;    // daylight saving time (summer time) is in force
    bool operator==(const ZoneOffset&) const = default;
};

class LegalTimeZone {
public:
    struct Transition {
        TimeValue at = 0; // the GMT instant from which `offset` holds
        ZoneOffset offset;
    };
    virtual ~LegalTimeZone();

    ZoneOffset offsetAt(TimeValue gmt) const;
    // The GMT instant of a local wall time. A wall time that a change skips or repeats is taken
    // with the offset that holds after the change, as the daylight saving rules of a record do.
    TimeValue toGmt(TimeValue local) const;
    // The offset `toGmt` takes for a local wall time.
    ZoneOffset offsetForLocal(TimeValue local) const;
    // The first instant (GMT) whose local time is `midnight` or later: midnight itself, or where
    // a change skips it, the change.
    TimeValue firstInstantFrom(TimeValue midnight) const;

protected:
    // The changes within [from, to) in order, and the offset in force at `from`.
    virtual void load(TimeValue from, TimeValue to, ZoneOffset& initial,
                      std::vector<Transition>& changes) const = 0;

private:
    struct Span {
        ZoneOffset initial;
        std::vector<Transition> changes;
    };
    // Calls `f(offset before, change)` for the changes within [from, to], after telling the
    // offset in force at `from` through `initial`.
    template <typename F>
    void changesBetween(TimeValue from, TimeValue to, ZoneOffset& initial, F f) const;
    const Span& span(std::int64_t chunk) const;

    mutable std::mutex mutex_;
    mutable std::unordered_map<std::int64_t, Span> spans_;
};

// Tells which zone, if any, a city record keeps its legal time in. The atlas installs one for
// its cities; without one every city keeps the time of its record.
class LegalTimeDirectory {
public:
    virtual ~LegalTimeDirectory();
    virtual const LegalTimeZone* zoneOf(const CityRecord& city) const = 0;
};
void SetLegalTimeDirectory(std::shared_ptr<const LegalTimeDirectory> directory);
// The zone a city keeps its legal time in, or nullptr for the record's own offset and rules.
const LegalTimeZone* LegalTimeOf(const CityRecord& city);
// Counts the directories set: what was remembered of a city's clock holds while it stays.
unsigned LegalTimeGeneration();

// Conversions between GMT and a city's local time: by the city's zone when it keeps its legal
// time in one (LegalTimeOf), else by the offset and daylight saving rules of its record.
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
