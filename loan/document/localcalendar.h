// Local calendar arithmetic for long runs of dates (the schedule's rows, their years and month
// names). Asking the system for the local time of each of 20001 rows, several times a row,
// costs microseconds each (and after 2037 the C library reads the zone's rule text again on
// every call); this takes the zone's offset changes once from its transitions (QTimeZone) and
// then works with civil dates as days from the epoch, in plain integers. It gives the same dates
// as platform::CalendarDate (the same month arithmetic and the same choices for repeated and
// skipped hours); near the ends of the calendar's range it asks CalendarDate itself.
#pragma once

#include "platform/calendardate.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillo {

class LocalCalendar {
public:
    LocalCalendar();

    struct Civil {
        int year = 2001, month = 1, day = 1;
        qint64 msOfDay = 0;
        int offsetSeconds = 0;
    };
    Civil toLocal(qint64 utcMs);

    // The date advanced by calendar components, as CalendarDate::dateByAdding does. Whole days
    // well inside a stretch of unchanged offset are whole multiples of 24 hours: the weekly
    // and bi-weekly rows of a schedule take that step here without a call.
    qint64 addComponents(qint64 utcMs, int years, int months, int days) {
        if (years == 0 && months == 0) {
            const qint64 candidate = utcMs + static_cast<qint64>(days) * kDayMs;
            if (std::min(utcMs, candidate) - 2 * kDayMs >= spanFrom_ &&
                std::max(utcMs, candidate) + 2 * kDayMs < spanTo_ && trusted(utcMs) && trusted(candidate))
                return candidate;
        }
        return addComponentsAnew(utcMs, years, months, days);
    }
    // The dates `days` whole days apart after utcMs, as many of `count` as lie well inside the
    // stretch of unchanged offset known now: out[j] = utcMs + (j + 1) days, each what
    // addComponents(previous, 0, 0, days) gives. Answers how many it wrote (0 at a change of
    // offset, or before the stretch is known: addComponents then takes the step).
    int addDaysWithin(qint64 utcMs, int days, int count, qint64* out) const {
        if (count <= 0 || days <= 0 || utcMs - 2 * kDayMs < spanFrom_ || !trusted(utcMs))
            return 0;
        // The last date must lie more than two days before the stretch ends, and be trusted.
        const qint64 limit = std::min(spanTo_ - 2 * kDayMs, kMaxMs - 400 * kDayMs);
        if (limit <= utcMs)
            return 0;
        const qint64 step = static_cast<qint64>(days) * kDayMs;
        const int n = static_cast<int>(std::min<qint64>(count, (limit - 1 - utcMs) / step));
        for (int j = 0; j < n; ++j)
            out[j] = utcMs + (j + 1) * step;
        return n;
    }
    int yearOf(qint64 utcMs) { return toLocal(utcMs).year; }
    // "%b %Y" with English month names.
    QString monthYear(qint64 utcMs);

    // How many stretches of time had their offsets sampled from local time because the zone's
    // transitions could not be read or did not agree with it (0 for any zone file).
    int sampledStretches() const { return sampled_; }

    static constexpr qint64 kDayMs = 86400000LL;
    // The range CalendarDate keeps dates in (years 1 to 9999, a day inside either end).
    static constexpr qint64 kMinMs = -62135596800000LL + kDayMs;
    static constexpr qint64 kMaxMs = 253402300799999LL - kDayMs;

private:
    qint64 addComponentsAnew(qint64 utcMs, int years, int months, int days);
    int offsetAt(qint64 utcMs); // seconds
    qint64 resolveLocal(qint64 naiveMs, std::optional<int> preferredOffset);
    void load(qint64 fromMs, qint64 toMs);
    bool loadTransitions(qint64 fromMs, qint64 toMs, std::vector<std::pair<qint64, int>>& changes,
                         int& offsetBefore);
    void sampleTransitions(qint64 fromMs, qint64 toMs, std::vector<std::pair<qint64, int>>& changes,
                           int& offsetBefore);
    // Near the ends of the calendar the dates are clamped; CalendarDate answers those itself.
    static bool trusted(qint64 utcMs) {
        return utcMs > kMinMs + 400 * kDayMs && utcMs < kMaxMs - 400 * kDayMs;
    }

    // The offset in force from each change on, for the stretch of time loaded so far; it only
    // grows, so a long schedule loads each stretch once.
    std::vector<std::pair<qint64, int>> changes_;
    qint64 loadedFrom_ = 0, loadedTo_ = 0;
    int offsetBefore_ = 0;
    bool loaded_ = false;
    qint64 spanFrom_ = 0, spanTo_ = 0;
    int spanOffset_ = 0;
    int sampled_ = 0;
};

} // namespace quillo
