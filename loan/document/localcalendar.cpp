#include "loan/document/localcalendar.h"

#include <algorithm>
#include <ctime>

namespace quillo {

namespace {

constexpr qint64 kDayMs = 86400000LL;
// The range CalendarDate keeps dates in (years 1 to 9999, a day inside either end).
constexpr qint64 kMinMs = -62135596800000LL + kDayMs;
constexpr qint64 kMaxMs = 253402300799999LL - kDayMs;
constexpr qint64 kWindowMs = 40LL * 366 * kDayMs;
constexpr qint64 kSampleMs = 14 * kDayMs;

qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

void civilFromDays(qint64 z, int& y, int& m, int& d) {
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<qint64>(yoe) + era * 400 + (m <= 2));
}

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return days[m - 1];
}

// The offset of local time from UTC at an instant, in seconds, as the C library gives it; Qt's
// local time (and so CalendarDate) reads the same source.
int platformOffset(qint64 utcMs) {
    const auto t = static_cast<time_t>(floorDiv(std::clamp(utcMs, kMinMs, kMaxMs), 1000));
    struct tm parts;
    if (!localtime_r(&t, &parts))
        return 0;
    return static_cast<int>(parts.tm_gmtoff);
}

} // namespace

LocalCalendar::LocalCalendar() = default;

// Samples the offset every two weeks and finds each change to the second, so that later
// questions about this stretch of time need no call into the C library.
void LocalCalendar::load(qint64 fromMs, qint64 toMs) {
    changes_.clear();
    spanFrom_ = spanTo_ = 0;
    loadedFrom_ = fromMs;
    loadedTo_ = toMs;
    loaded_ = true;
    offsetBefore_ = platformOffset(fromMs);
    int previous = offsetBefore_;
    qint64 previousAt = fromMs;
    for (qint64 at = fromMs + kSampleMs;; at += kSampleMs) {
        const qint64 probe = std::min(at, toMs);
        const int offset = platformOffset(probe);
        if (offset != previous) {
            // The first whole second in (previousAt, probe] with the new offset.
            qint64 lo = floorDiv(previousAt, 1000), hi = floorDiv(probe, 1000);
            while (hi - lo > 1) {
                const qint64 mid = lo + (hi - lo) / 2;
                if (platformOffset(mid * 1000) == previous)
                    lo = mid;
                else
                    hi = mid;
            }
            changes_.emplace_back(hi * 1000, platformOffset(hi * 1000));
            previous = offset;
        }
        previousAt = probe;
        if (probe >= toMs)
            break;
    }
}

int LocalCalendar::offsetAt(qint64 utcMs) {
    // Consecutive rows nearly always fall between the same two changes.
    if (utcMs >= spanFrom_ && utcMs < spanTo_)
        return spanOffset_;
    if (!loaded_ || utcMs < loadedFrom_ || utcMs >= loadedTo_)
        load(utcMs - kWindowMs / 8, utcMs + kWindowMs);
    auto it = std::upper_bound(changes_.begin(), changes_.end(), utcMs,
                               [](qint64 v, const std::pair<qint64, int>& c) { return v < c.first; });
    spanFrom_ = it == changes_.begin() ? loadedFrom_ : std::prev(it)->first;
    spanTo_ = it == changes_.end() ? loadedTo_ : it->first;
    spanOffset_ = it == changes_.begin() ? offsetBefore_ : std::prev(it)->second;
    return spanOffset_;
}

// Near the ends of the calendar the dates are clamped; CalendarDate answers those itself.
bool LocalCalendar::trusted(qint64 utcMs) const {
    return utcMs > kMinMs + 400 * kDayMs && utcMs < kMaxMs - 400 * kDayMs;
}

LocalCalendar::Civil LocalCalendar::toLocal(qint64 utcMs) {
    Civil c;
    if (!trusted(utcMs)) {
        const platform::CalendarDate d = platform::CalendarDate::fromMSecsSinceEpoch(utcMs);
        c.year = d.year();
        c.month = d.month();
        c.day = d.day();
        c.msOfDay =
            ((static_cast<qint64>(d.hour()) * 60 + d.minute()) * 60 + d.second()) * 1000 + d.millisecond();
        c.offsetSeconds = platformOffset(utcMs);
        return c;
    }
    c.offsetSeconds = offsetAt(utcMs);
    const qint64 local = utcMs + static_cast<qint64>(c.offsetSeconds) * 1000;
    const qint64 days = floorDiv(local, kDayMs);
    c.msOfDay = local - days * kDayMs;
    civilFromDays(days, c.year, c.month, c.day);
    return c;
}

qint64 LocalCalendar::resolveLocal(qint64 naive, std::optional<int> preferredOffset) {
    const int before = offsetAt(naive - kDayMs);
    const int after = offsetAt(naive + kDayMs);
    const qint64 t1 = naive - static_cast<qint64>(before) * 1000;
    const qint64 t2 = naive - static_cast<qint64>(after) * 1000;
    const bool v1 = offsetAt(t1) == before;
    const bool v2 = offsetAt(t2) == after;
    if (v1 && v2) {
        if (before == after || preferredOffset == before)
            return t1;
        if (preferredOffset == after)
            return t2;
        return std::min(t1, t2);
    }
    if (v2 && !v1)
        return t2;
    return t1;
}

qint64 LocalCalendar::addComponents(qint64 utcMs, int years, int months, int days) {
    // Whole days within one stretch of unchanged offset are whole multiples of 24 hours.
    if (years == 0 && months == 0 && trusted(utcMs)) {
        const qint64 candidate = utcMs + static_cast<qint64>(days) * kDayMs;
        offsetAt(utcMs);
        if (std::min(utcMs, candidate) - 2 * kDayMs >= spanFrom_ &&
            std::max(utcMs, candidate) + 2 * kDayMs < spanTo_ && trusted(candidate))
            return candidate;
    }
    const Civil l = toLocal(utcMs);
    const qint64 totalMonths =
        static_cast<qint64>(l.year) * 12 + (l.month - 1) + static_cast<qint64>(years) * 12 + months;
    const qint64 y = floorDiv(totalMonths, 12);
    const int m = static_cast<int>(totalMonths - y * 12) + 1;
    if (y >= 2 && y <= 9998) {
        const int d = std::min(l.day, daysInMonth(static_cast<int>(y), m));
        const qint64 dayNumber = daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + days;
        const qint64 naive = dayNumber * kDayMs + l.msOfDay;
        const qint64 guess = naive - static_cast<qint64>(l.offsetSeconds) * 1000;
        if (trusted(guess))
            return resolveLocal(naive, l.offsetSeconds);
    }
    return platform::CalendarDate::fromMSecsSinceEpoch(utcMs)
        .dateByAdding(years, months, days)
        .msecsSinceEpoch();
}

QString LocalCalendar::monthYear(qint64 utcMs) {
    if (!trusted(utcMs))
        return platform::CalendarDate::fromMSecsSinceEpoch(utcMs).toString(QStringLiteral("%b %Y"));
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const Civil c = toLocal(utcMs);
    return QString::fromLatin1(names[c.month - 1]) + QLatin1Char(' ') +
           QString::number(c.year).rightJustified(4, QLatin1Char('0'));
}

} // namespace quillo
