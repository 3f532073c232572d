/*
 * Converts 1904-epoch second counts to and from broken-down dates through day counts from 1970,
 * packs and checks daylight saving rules, and converts between GMT and a city's local time. Each
 * conversion first asks LegalTimeOf for an installed zone and otherwise falls back to the record's
 * offset and rules. Zones load their changes lazily, one chunk at a time, into a per-zone cache
 * guarded by the zone's mutex. The directory and its generation counter are globals, and each
 * thread remembers its last city lookup against that generation. Julian day and arithmetic Islamic
 * calendar conversions meet at integer absolute day numbers.
 */
#include "prayer/astro/timevalue.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace salatrix {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (month 1-12).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // January and February count as months 13 and 14 of the previous year, so a leap day always
    // falls last in a March-based year; e.g. 1970-03-01 gives era 4, yoe 370, doy 0 and returns
    // 59.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // doy counts days from 1 March; the 153/5 step adds the alternating 31/30-day month lengths,
    // so January (m 1, shifted to 10) starts on day 306.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
    // Shifts the count so it runs from 0000-03-01, the start of a 400-year era of 146097 days.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 came from the March-based year before, so the civil year is one more.
    y += m <= 2 ? 1 : 0;
}

// Rounds toward negative infinity where C++ division truncates toward zero; floorDiv(-1, 86400) is
// -1, so one second before the epoch falls on 1903-12-31 rather than on 1904-01-01.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

const std::int64_t kEpochDays = daysFromCivil(1904, 1, 1);

TimeValue systemGmt() {
    const auto now = std::chrono::system_clock::now();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // system_clock counts from 1970, so the offset moves the count onto the 1904 epoch.
    return static_cast<TimeValue>(secs) + kUnixEpochOffset;
}

// Null means GetCurrentGMT reads the system clock.
GmtSource gmtSource = nullptr;

// The rule's wall-clock instant in the given year, whole minutes with seconds at 0; kind 0 takes
// its fixed day, any other kind finds the day with FindDay.
TimeValue ruleInstant(std::uint32_t word, int year) {
    const DSTRule r = DSTRule::decode(word);
    const int day = r.kind == 0 ? r.dayOfMonth : FindDay(r.n, r.weekday, r.month, year, r.lowerBound);
    DateTimeRec d;
    d.year = year;
    d.month = r.month;
    d.day = day;
    d.hour = r.hour;
    d.minute = r.minute;
    d.second = 0;
    return DateToSeconds(d);
}

} // namespace

TimeValue DateToSeconds(const DateTimeRec& date) {
    // Month overflow folds into the year by floor division: year 2005 month 13 gives months 24072,
    // so y 2006 and m 1; month 0 gives 2004 and 12. Overflowing days, hours, minutes and seconds
    // are simply added as seconds.
    const std::int64_t months = std::int64_t{date.year} * 12 + (date.month - 1);
    const std::int64_t y = floorDiv(months, 12);
    const std::int64_t m = months - y * 12 + 1;
    const std::int64_t days = daysFromCivil(y, m, 1) + (date.day - 1) - kEpochDays;
    return days * 86400 + std::int64_t{date.hour} * 3600 + std::int64_t{date.minute} * 60 + date.second;
}

DateTimeRec SecondsToDate(TimeValue t) {
    // Floor division keeps secs in [0, 86399] for instants before 1904 too.
    const std::int64_t days = floorDiv(t, 86400);
    const std::int64_t secs = t - days * 86400;
    std::int64_t y = 0;
    DateTimeRec d;
    civilFromDays(days + kEpochDays, y, d.month, d.day);
    d.year = static_cast<int>(y);
    d.hour = static_cast<int>(secs / 3600);
    d.minute = static_cast<int>((secs % 3600) / 60);
    d.second = static_cast<int>(secs % 60);
    // 1904-01-01 was a Friday (6).
    const std::int64_t w = (days % 7 + 7) % 7;
    // w 0 is the epoch day, so (0 + 5) % 7 + 1 gives 6.
    d.dayOfWeek = static_cast<int>((w + 5) % 7) + 1;
    return d;
}

DSTRule DSTRule::decode(std::uint32_t word) {
    DSTRule r;
    // Bits 3-8 hold either the day of month or n and weekday, so the kind decides how they are
    // read; the fields the kind does not use stay 0, which keeps decode(encode()) equal to the
    // rule.
    r.kind = static_cast<int>(word & 0x7);
    if (r.kind == 0) {
        r.dayOfMonth = static_cast<int>((word >> 3) & 0x1F);
    } else {
        r.n = static_cast<int>((word >> 3) & 0x7);
        r.weekday = static_cast<int>((word >> 6) & 0x7);
        r.lowerBound = static_cast<int>((word >> 24) & 0x1F);
    }
    r.month = static_cast<int>((word >> 9) & 0xF);
    r.hour = static_cast<int>((word >> 13) & 0x1F);
    r.minute = static_cast<int>((word >> 18) & 0x3F);
    return r;
}

std::uint32_t DSTRule::encode() const {
    // Each field is masked to its width before shifting. nthWeekday(5, 1, 3, 1) packs 1 | 5<<3 |
    // 1<<6 | 3<<9 | 1<<13 = 9833.
    std::uint32_t w = static_cast<std::uint32_t>(kind & 0x7);
    if (kind == 0) {
        w |= static_cast<std::uint32_t>(dayOfMonth & 0x1F) << 3;
    } else {
        w |= static_cast<std::uint32_t>(n & 0x7) << 3;
        w |= static_cast<std::uint32_t>(weekday & 0x7) << 6;
        w |= static_cast<std::uint32_t>(lowerBound & 0x1F) << 24;
    }
    w |= static_cast<std::uint32_t>(month & 0xF) << 9;
    w |= static_cast<std::uint32_t>(hour & 0x1F) << 13;
    w |= static_cast<std::uint32_t>(minute & 0x3F) << 18;
    return w;
}

DSTRule DSTRule::fixedDay(int month, int day, int hour, int minute) {
    DSTRule r;
    r.kind = 0;
    r.dayOfMonth = day;
    r.month = month;
    r.hour = hour;
    r.minute = minute;
    return r;
}

DSTRule DSTRule::nthWeekday(int n, int weekday, int month, int hour, int minute, int lowerBound) {
    DSTRule r;
    r.kind = 1;
    r.n = n;
    r.weekday = weekday;
    r.month = month;
    r.hour = hour;
    r.minute = minute;
    r.lowerBound = lowerBound;
    return r;
}

bool DSTRuleFitsItsMonth(std::uint32_t word) {
    const DSTRule r = DSTRule::decode(word);
    // A bad month or minute makes the rule unusable, whatever its day.
    if (r.month < 1 || r.month > 12 || r.minute > 59)
        return false;
    // 2000 is a leap year: February has its 29th day.
    const int days = LastDayOfGregorianMonth(r.month, 2000);
    if (r.kind == 0)
        return r.dayOfMonth >= 1 && r.dayOfMonth <= days;
    if (r.n < 1 || r.n > 5 || r.weekday < 1 || r.weekday > 7)
        return false;
    // The weekday is looked for after the bound: a week must remain (in February of a common
    // year too).
    return r.lowerBound == 0 || r.lowerBound + 7 <= (r.month == 2 ? 28 : days);
}

std::string CityRecordProblem(const CityRecord& city) {
    // Any of bits 24-30 set refuses the angle, and the whole angle is compared in seconds, so
    // 90°00'00" passes while 90°00'01" fails.
    const auto angleProblem = [](std::uint32_t packed, int limit) {
        const PackedAngle a = UnpackAngle(packed);
        return (packed & 0x7F000000u) != 0 || a.minutes > 59 || a.seconds > 59 ||
               a.degrees * 3600 + a.minutes * 60 + a.seconds > limit * 3600;
    };
    if (angleProblem(city.latitude(), 90))
        return "its latitude lies beyond 90 degrees";
    if (angleProblem(city.longitude(), 180))
        return "its longitude lies beyond 180 degrees";
    if (city.gmtOffset() < -kLargestGmtOffset || city.gmtOffset() > kLargestGmtOffset)
        return "its GMT offset lies beyond 14 hours";
    // The rules are checked only when a shift is set, so a city with no daylight saving time may
    // carry any rule words.
    if (city.dstShift() != 0) {
        if (city.dstShift() < -kLargestGmtOffset || city.dstShift() > kLargestGmtOffset)
            return "its daylight saving shift lies beyond 14 hours";
        if (!DSTRuleFitsItsMonth(city.dstStart()))
            return "its daylight saving time starts on a day past the end of its month";
        if (!DSTRuleFitsItsMonth(city.dstEnd()))
            return "its daylight saving time ends on a day past the end of its month";
    }
    return {};
}

void SetCurrentGMTSource(GmtSource source) {
    gmtSource = source;
}

TimeValue GetCurrentGMT() {
    return gmtSource ? gmtSource() : systemGmt();
}

// --- Legal time from a time-zone database --------------------------------------------------------

namespace {

// The zone's changes are read a chunk of about a year at a time, as the instants asked for need.
constexpr TimeValue kZoneChunk = TimeValue{1} << 25;
// Local times lie within 14 hours of GMT (26 hours covers any offset a zone has had).
constexpr TimeValue kZoneReach = 26 * 3600;

std::shared_ptr<const LegalTimeDirectory> legalTimeDirectory;
// Incremented on each SetLegalTimeDirectory call, so every thread's remembered lookup is redone
// after a change.
unsigned legalTimeGeneration = 0;

// The last city looked up on this thread: a day's computations ask about one city many times.
struct LastLookup {
    unsigned generation = 0;
    CityRecord city;
    const LegalTimeZone* zone = nullptr;
};
// Per-thread, so the remembered lookup needs no lock; it is reused only while the whole record
// compares equal and the generation is unchanged.
thread_local LastLookup lastLookup;

} // namespace

LegalTimeZone::~LegalTimeZone() = default;
LegalTimeDirectory::~LegalTimeDirectory() = default;

// Called only with mutex_ held by changesBetween. A chunk covers [chunk·2^25, (chunk+1)·2^25)
// seconds, about 388 days, and is loaded once.
const LegalTimeZone::Span& LegalTimeZone::span(std::int64_t chunk) const {
    auto it = spans_.find(chunk);
    if (it == spans_.end()) {
        Span s;
        load(chunk * kZoneChunk, (chunk + 1) * kZoneChunk, s.initial, s.changes);
        it = spans_.emplace(chunk, std::move(s)).first;
    }
    return it->second;
}

template <typename F>
void LegalTimeZone::changesBetween(TimeValue from, TimeValue to, ZoneOffset& initial, F f) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::int64_t first = floorDiv(from, kZoneChunk);
    // References into an unordered_map stay valid when later chunks are emplaced, so head stays
    // usable while the loop below loads more spans.
    const Span& head = span(first);
    ZoneOffset current = head.initial;
    // A change exactly at `from` already counts as in force; this relies on load returning changes
    // in order.
    for (const Transition& c : head.changes) {
        if (c.at > from)
            break;
        current = c.offset;
    }
    initial = current;
    // Walks every chunk that the range touches; only changes strictly after `from` and at most
    // `to` reach f, and the first one past `to` ends the walk.
    for (std::int64_t k = first; k <= floorDiv(to, kZoneChunk); ++k) {
        for (const Transition& c : span(k).changes) {
            if (c.at <= from)
                continue;
            if (c.at > to)
                return;
            f(current, c);
            current = c.offset;
        }
    }
}

ZoneOffset LegalTimeZone::offsetAt(TimeValue gmt) const {
    ZoneOffset initial;
    // With from equal to to, no change can lie after from and by to, so f is never called and only
    // the offset in force is read.
    changesBetween(gmt, gmt, initial, [](const ZoneOffset&, const Transition&) {});
    return initial;
}

TimeValue LegalTimeZone::toGmt(TimeValue local) const {
    return local - offsetForLocal(local).seconds;
}

ZoneOffset LegalTimeZone::offsetForLocal(TimeValue local) const {
    // A change at T from offset b to offset a affects the wall times from T + min(a, b) on;
    // every change whose wall times have begun by `local` decides the offset.
    ZoneOffset offset;
    // Once one change's wall times have not begun by `local`, later changes are ignored. New
    // York's spring change at 2:00 moves local 2:30 to the new offset; in autumn the repeated hour
    // 1:00-2:00 also takes the new offset, because min picks the smaller offset.
    bool passed = false;
    changesBetween(local - kZoneReach, local + kZoneReach, offset,
                   [&](const ZoneOffset& before, const Transition& c) {
                       if (passed)
                           return;
                       if (c.at + std::min(before.seconds, c.offset.seconds) <= local)
                           offset = c.offset;
                       else
                           passed = true;
                   });
    return offset;
}

TimeValue LegalTimeZone::firstInstantFrom(TimeValue midnight) const {
    // Every offset in force around midnight gives a candidate instant; the earliest that really
    // shows midnight is it (a repeated midnight shows twice). None does when a change skips it.
    std::vector<std::int32_t> offsets;
    ZoneOffset initial;
    TimeValue gap = 0;
    // A forward change whose skipped wall times [T + before, T + after) contain midnight means
    // midnight never shows; the change instant T is then the first instant after it.
    bool inGap = false;
    changesBetween(midnight - kZoneReach, midnight + kZoneReach, initial,
                   [&](const ZoneOffset& before, const Transition& c) {
                       offsets.push_back(c.offset.seconds);
                       if (!inGap && c.offset.seconds > before.seconds && c.at + before.seconds <= midnight &&
                           midnight < c.at + c.offset.seconds) {
                           gap = c.at;
                           inGap = true;
                       }
                   });
    offsets.push_back(initial.seconds);
    bool found = false;
    TimeValue best = 0;
    // offsetAt takes mutex_ again, which is possible only because changesBetween has already
    // returned; std::mutex is not recursive, so calling it inside the lambda would deadlock.
    for (const std::int32_t o : offsets) {
        const TimeValue g = midnight - o;
        if (g + offsetAt(g).seconds == midnight && (!found || g < best)) {
            best = g;
            found = true;
        }
    }
    if (found)
        return best;
    return inGap ? gap : toGmt(midnight);
}

void SetLegalTimeDirectory(std::shared_ptr<const LegalTimeDirectory> directory) {
    legalTimeDirectory = std::move(directory);
    ++legalTimeGeneration;
}

unsigned LegalTimeGeneration() {
    return legalTimeGeneration;
}

const LegalTimeZone* LegalTimeOf(const CityRecord& city) {
    if (!legalTimeDirectory)
        return nullptr;
    LastLookup& last = lastLookup;
    if (last.generation != legalTimeGeneration || !(last.city == city)) {
        last.generation = legalTimeGeneration;
        last.city = city;
        last.zone = legalTimeDirectory->zoneOf(city);
    }
    return last.zone;
}

TimeValue GetCurrentLocalTime(const CityRecord& city) {
    if (const LegalTimeZone* zone = LegalTimeOf(city)) {
        const TimeValue now = GetCurrentGMT();
        return now + zone->offsetAt(now).seconds;
    }
    // The standard-time value is what the rule instants are compared with, and the shift is added
    // only when the rule says it is in force.
    TimeValue u = GetCurrentGMT() + city.gmtOffset();
    if (DaylightSavingTime(city, u))
        u += city.dstShift();
    return u;
}

TimeValue GMTToLocal(const CityRecord& city, TimeValue gmt) {
    if (const LegalTimeZone* zone = LegalTimeOf(city))
        return gmt + zone->offsetAt(gmt).seconds;
    const TimeValue u = gmt + city.gmtOffset();
    return DaylightSavingTime(city, u) ? u + city.dstShift() : u;
}

TimeValue LocalToGMT(const CityRecord& city, TimeValue local) {
    if (const LegalTimeZone* zone = LegalTimeOf(city))
        return zone->toGmt(local);
    if (DaylightSavingTime(city, local))
        return local - city.gmtOffset() - city.dstShift();
    return local - city.gmtOffset();
}

bool DaylightSavingTime(const CityRecord& city, TimeValue local) {
    if (const LegalTimeZone* zone = LegalTimeOf(city))
        return zone->offsetForLocal(local).daylight;
    if (city.dstShift() == 0)
        return false;
    // Both rule instants are taken in the year of `local`, so a southern period from October to
    // April covers the year's start and its end.
    const int year = SecondsToDate(local).year;
    const TimeValue start = ruleInstant(city.dstStart(), year);
    // The end rule is moved back by the shift; New York's 2:00 end makes the period end at 1:00.
    const TimeValue end = ruleInstant(city.dstEnd(), year) - city.dstShift();
    if (start < end)
        return start <= local && local < end;
    // The period wraps the new year: in force after the start or before the end. Equal instants
    // leave it never in force.
    if (end < start)
        return local >= start || local < end;
    return false;
}

TimeValue GetLocalMidnightAsGMT(const CityRecord& city, TimeValue local) {
    const TimeValue m = TimeResolution(local, 3);
    if (const LegalTimeZone* zone = LegalTimeOf(city))
        return zone->firstInstantFrom(m);
    // Steps by one hour. GMT-3 with a change at 0:00 on 1 March 2026: g is 2:00 GMT, which shows
    // 23:00 on 28 February, so the result is 3:00 GMT, local 1:00. With an end at 1:00 on 1
    // November, 2:00 GMT also shows midnight, and that earlier instant wins.
    const TimeValue g = LocalToGMT(city, m);
    TimeValue result = g;
    if (GMTToLocal(city, g) < m)
        result = g + 3600;
    if (GMTToLocal(city, g - 3600) == m)
        result = g - 3600;
    return result;
}

TimeValue TimeResolution(TimeValue t, int type) {
    // Minutes, hours and days begin at whole multiples of their length since the epoch.
    switch (type) {
    // Types 1-3 are whole multiples of their length, so floor division suffices, also before the
    // epoch.
    case 1:
        return floorDiv(t, 60) * 60;
    case 2:
        return floorDiv(t, 3600) * 3600;
    case 3:
        return floorDiv(t, 86400) * 86400;
    default:
        break;
    }
    DateTimeRec d = SecondsToDate(t);
    switch (type) {
    // Cases 1-3 are reached here only by falling through from 5 and 4; other types rebuild t
    // unchanged.
    case 5:
        d.month = 1;
        [[fallthrough]];
    case 4:
        d.day = 1;
        [[fallthrough]];
    case 3:
        d.hour = 0;
        [[fallthrough]];
    case 2:
        d.minute = 0;
        [[fallthrough]];
    case 1:
        d.second = 0;
        break;
    default:
        break;
    }
    return DateToSeconds(d);
}

int FindDay(int n, int weekday, int month, int year, int lowerBound) {
    DateTimeRec first;
    first.year = year;
    first.month = month;
    first.day = 1;
    // The weekday of the 1st sets the first matching day; n−1 more weeks are added.
    const int w1 = SecondsToDate(DateToSeconds(first)).dayOfWeek;
    int offset = weekday - w1;
    if (offset < 0)
        offset += 7;
    int day = offset + 1 + 7 * (n - 1);
    DateTimeRec probe = first;
    probe.day = day;
    const DateTimeRec normal = SecondsToDate(DateToSeconds(probe));
    const DateTimeRec firstNormal = SecondsToDate(DateToSeconds(first));
    // A day past the month's end steps back one week, so n 5 means the last. For October 2026 (the
    // 1st a Thursday), Sunday gives 4 + 28 = 32, which becomes 25.
    if (normal.month != firstNormal.month)
        day -= 7;
    // The day must lie strictly after the bound: n 1 with bound 7 in March 2026 moves day 1 to day
    // 8.
    while (day <= lowerBound)
        day += 7;
    return day;
}

double GregorianToJulian(TimeValue t) {
    const DateTimeRec d = SecondsToDate(t);
    // a counts months from March of year −4800; j is first a Julian-calendar day number and gains
    // the century correction above the threshold.
    const double a = 12.0 * (d.year + 4800) + d.month - 3;
    const double yPrime = std::trunc(a / 12);
    const double b = a - 12 * yPrime;
    const double q = std::trunc(a / 48);
    double j = d.day + std::trunc((365 * a + 2 * b + 7) / 12) + q - 32083;
    if (j > 2299171)
        j += std::trunc(a / 4800) - std::trunc(a / 1200) + 38;
    // Julian days begin at noon, hence the −0.5 and the fractional day.
    return j + (d.hour + d.minute / 60.0 + d.second / 3600.0) / 24 - 0.5;
}

TimeValue JulianToGregorian(double jd) {
    // Adding 0.5 moves the day start back to midnight; f is the fraction of the day, whose
    // truncations below may lose up to a second.
    const double z = std::trunc(jd + 0.5);
    const double f = (jd + 0.5) - z;
    double a = z;
    if (z >= 2299161) {
        const double alpha = std::trunc((z - 1867216.25) / 36524.25);
        a = z + 1 + alpha - std::trunc(alpha / 4);
    }
    const double b = a + 1524;
    const double g = std::trunc((b - 122.1) / 365.25);
    const double dd = std::trunc(365.25 * g);
    const double e = std::trunc((b - dd) / 30.6001);
    DateTimeRec r;
    r.day = static_cast<int>(b - dd - std::trunc(30.6001 * e));
    r.month = static_cast<int>(e < 13.5 ? e - 1 : e - 13);
    r.year = static_cast<int>(r.month > 2.5 ? g - 4716 : g - 4715);
    const double x = 86400 * f;
    r.hour = static_cast<int>(std::trunc(x / 3600));
    r.minute = static_cast<int>(std::trunc(x / 60) - 60 * r.hour);
    r.second = static_cast<int>(std::trunc(x - 3600.0 * r.hour - 60.0 * r.minute));
    return DateToSeconds(r);
}

bool IslamicLeapYear(int year) {
    // Eleven of every thirty years are leap years; v is kept non-negative for years before 1.
    std::int64_t v = (14 + 11 * std::int64_t{year}) % 30;
    if (v < 0)
        v += 30;
    return v < 11;
}

int LastDayOfIslamicMonth(int month, int year) {
    if (month % 2 == 1 || (month == 12 && IslamicLeapYear(year)))
        return 30;
    return 29;
}

std::int64_t IslamicToAbsolute(int day, int month, int year) {
    const std::int64_t y = year;
    // month/2 adds one day for each 30-day odd month before this one, and (3 + 11y)/30 counts the
    // leap days of earlier years; day 1 of month 1 of year 1 gives 227015.
    return day + 29 * std::int64_t{month - 1} + month / 2 + 354 * (y - 1) + (3 + 11 * y) / 30 + 227014;
}

IslamicDate AbsoluteToIslamic(std::int64_t absolute) {
    IslamicDate r;
    // Dividing by 355, more than any year's length, underestimates the year, so the loop only
    // steps it up.
    std::int64_t y = (absolute - 227014) / 355;
    while (absolute >= IslamicToAbsolute(1, 1, static_cast<int>(y + 1)))
        ++y;
    r.year = static_cast<int>(y);
    int m = 1;
    // A date before the estimated year's first day (possible only long before the calendar's
    // epoch) would find no month; twelve bounds the search.
    while (m < 12 && absolute > IslamicToAbsolute(LastDayOfIslamicMonth(m, r.year), m, r.year))
        ++m;
    r.month = m;
    r.day = static_cast<int>(absolute - IslamicToAbsolute(1, m, r.year) + 1);
    return r;
}

IslamicDate GregorianToIslamic(const DateTimeRec& date, int shift) {
    DateTimeRec d = date;
    // At midnight the Julian day ends in .5, so the subtraction truncates to a whole absolute day;
    // shift moves the Islamic date by that many days.
    d.hour = 0;
    d.minute = 0;
    d.second = 0;
    const double jd = GregorianToJulian(DateToSeconds(d));
    const std::int64_t a = static_cast<std::int64_t>(std::trunc(jd - 1721424.5)) + shift;
    return AbsoluteToIslamic(a);
}

DateTimeRec IslamicToGregorian(const IslamicDate& date, int shift) {
    const std::int64_t a = IslamicToAbsolute(date.day, date.month, date.year);
    // Subtracting the shift undoes GregorianToIslamic's, so a round trip with the same shift
    // returns the same Gregorian day.
    const TimeValue t = JulianToGregorian(1721424.5 + static_cast<double>(a - shift));
    return SecondsToDate(t);
}

int LastDayOfGregorianMonth(int month, int year) {
    DateTimeRec d;
    d.year = year;
    d.month = month + 1;
    // Day 0 of the next month normalises to this month's last day; month 12 becomes month 13,
    // which is January of the next year.
    d.day = 0;
    return SecondsToDate(DateToSeconds(d)).day;
}

} // namespace salatrix
