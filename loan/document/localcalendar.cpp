#include "loan/document/localcalendar.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>
#include <cctype>
#include <string>

namespace quillo {

namespace {

constexpr qint64 kDayMs = LocalCalendar::kDayMs;
constexpr qint64 kMinMs = LocalCalendar::kMinMs;
constexpr qint64 kMaxMs = LocalCalendar::kMaxMs;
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

// The offset of local time from UTC at an instant, in seconds, as platform::CalendarDate reads
// it (Qt's local time). Asked only to check the zone's transitions and where they fail.
int platformOffset(qint64 utcMs) {
    return QDateTime::fromMSecsSinceEpoch(std::clamp(utcMs, kMinMs, kMaxMs), Qt::LocalTime).offsetFromUtc();
}

// The rule a zone follows after the last change its file lists: the POSIX TZ text at the end
// of a version 2 zone file (RFC 8536), such as "EST5EDT,M3.2.0,M11.1.0".
struct ZoneRule {
    struct When {
        char kind = 'M'; // 'J' (1-365, no leap day), 'N' (0-365), 'M' (month.week.weekday)
        int n = 0, month = 0, week = 0, weekday = 0;
        int seconds = 7200; // local time of day, may lie outside 0-24 h
    };
    int standard = 0; // seconds east of UTC
    std::optional<int> daylight;
    When start, end;
};

class RuleReader {
public:
    explicit RuleReader(const std::string& text) : s_(text) {}
    std::optional<ZoneRule> read() {
        ZoneRule r;
        if (!name())
            return std::nullopt;
        const auto stdOffset = offset();
        if (!stdOffset)
            return std::nullopt;
        r.standard = -*stdOffset;
        if (at_ == s_.size())
            return r;
        if (!name())
            return std::nullopt;
        r.daylight = r.standard + 3600;
        if (at_ < s_.size() && s_[at_] != ',') {
            const auto dstOffset = offset();
            if (!dstOffset)
                return std::nullopt;
            r.daylight = -*dstOffset;
        }
        if (!take(',') || !when(r.start) || !take(',') || !when(r.end) || at_ != s_.size())
            return std::nullopt;
        return r;
    }

private:
    bool take(char c) {
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool name() {
        if (take('<')) {
            const size_t close = s_.find('>', at_);
            if (close == std::string::npos)
                return false;
            at_ = close + 1;
            return true;
        }
        const size_t from = at_;
        while (at_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[at_])))
            ++at_;
        return at_ - from >= 3;
    }
    std::optional<int> number(int most) {
        int v = 0;
        size_t digits = 0;
        while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_])) && digits < 3) {
            v = v * 10 + (s_[at_++] - '0');
            ++digits;
        }
        if (digits == 0 || v > most)
            return std::nullopt;
        return v;
    }
    // [+-]hh[:mm[:ss]] in seconds.
    std::optional<int> offset(int mostHours = 24) {
        int sign = 1;
        if (take('-'))
            sign = -1;
        else
            take('+');
        const auto h = number(mostHours);
        if (!h)
            return std::nullopt;
        int seconds = *h * 3600;
        for (int unit : {60, 1}) {
            if (!take(':'))
                break;
            const auto v = number(59);
            if (!v)
                return std::nullopt;
            seconds += *v * unit;
        }
        return sign * seconds;
    }
    bool when(ZoneRule::When& w) {
        if (take('J')) {
            w.kind = 'J';
            const auto n = number(365);
            if (!n || *n < 1)
                return false;
            w.n = *n;
        } else if (take('M')) {
            w.kind = 'M';
            const auto m = number(12);
            if (!m || *m < 1 || !take('.'))
                return false;
            const auto wk = number(5);
            if (!wk || *wk < 1 || !take('.'))
                return false;
            const auto d = number(6);
            if (!d)
                return false;
            w.month = *m;
            w.week = *wk;
            w.weekday = *d;
        } else {
            w.kind = 'N';
            const auto n = number(365);
            if (!n)
                return false;
            w.n = *n;
        }
        if (take('/')) {
            const auto t = offset(167);
            if (!t)
                return false;
            w.seconds = *t;
        }
        return true;
    }
    const std::string& s_;
    size_t at_ = 0;
};

bool isLeap(qint64 y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The day (days from the epoch) a rule names in a year.
qint64 dayOf(const ZoneRule::When& w, qint64 year) {
    const qint64 jan1 = daysFromCivil(year, 1, 1);
    switch (w.kind) {
    case 'J':
        return jan1 + w.n - 1 + (isLeap(year) && w.n >= 60 ? 1 : 0);
    case 'N':
        return jan1 + w.n;
    default: {
        const qint64 first = daysFromCivil(year, static_cast<unsigned>(w.month), 1);
        const int firstWeekday = static_cast<int>(((first + 4) % 7 + 7) % 7); // 1970-01-01 was a Thursday
        qint64 day = first + (w.weekday - firstWeekday + 7) % 7 + qint64(w.week - 1) * 7;
        const qint64 days = daysInMonth(static_cast<int>(year), w.month);
        while (day >= first + days)
            day -= 7;
        return day;
    }
    }
}

// The zone file of the system's zone: its rule for the years after the changes it lists.
std::optional<ZoneRule> systemZoneRule(const QTimeZone& zone) {
    QStringList folders;
    if (const QByteArray dir = qgetenv("TZDIR"); !dir.isEmpty())
        folders << QString::fromLocal8Bit(dir);
    folders << QStringLiteral("/usr/share/zoneinfo");
    for (const QString& folder : folders) {
        QFile file(folder + QLatin1Char('/') + QString::fromUtf8(zone.id()));
        // A zone file is small; its rule is the last line.
        if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20))
            continue;
        QByteArray data = file.readAll();
        if (!data.startsWith("TZif") || !data.endsWith('\n'))
            return std::nullopt;
        data.chop(1);
        const qsizetype newline = data.lastIndexOf('\n');
        if (newline < 0)
            return std::nullopt;
        return RuleReader(data.mid(newline + 1).toStdString()).read();
    }
    return std::nullopt;
}

} // namespace

LocalCalendar::LocalCalendar() = default;

// The offset changes of the system's zone in [fromMs, toMs) from its transitions, checked
// against local time at both ends and at some of the changes; false when they disagree (a zone
// given as a rule that QTimeZone does not read the same way), and the changes are then sampled.
bool LocalCalendar::loadTransitions(qint64 fromMs, qint64 toMs, std::vector<std::pair<qint64, int>>& changes,
                                    int& offsetBefore) {
    // What the system's zone lists, and its rule for the years after, learnt once.
    struct Zone {
        QByteArray id;
        std::vector<std::pair<qint64, int>> listed;
        int offsetBeforeListed = 0;
        std::optional<ZoneRule> rule;
        // Stretches whose changes were found to agree with local time: a later schedule over
        // the same years asks local time nothing.
        std::vector<std::pair<qint64, qint64>> checked;
    };
    // Per thread: schedules may be built on several threads at once.
    thread_local Zone known;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return false;
    if (known.id != zone.id() || known.id.isEmpty()) {
        known = Zone{zone.id(), {}, 0, systemZoneRule(zone), {}};
        const QDateTime first = QDateTime::fromMSecsSinceEpoch(kMinMs, Qt::UTC);
        known.offsetBeforeListed = zone.offsetFromUtc(first);
        for (const QTimeZone::OffsetData& t :
             zone.transitions(first, QDateTime::fromMSecsSinceEpoch(kMaxMs, Qt::UTC)))
            known.listed.emplace_back(t.atUtc.toMSecsSinceEpoch(), t.offsetFromUtc);
    }

    auto next = std::upper_bound(known.listed.begin(), known.listed.end(), fromMs,
                                 [](qint64 v, const std::pair<qint64, int>& c) { return v < c.first; });
    offsetBefore = next == known.listed.begin() ? known.offsetBeforeListed : std::prev(next)->second;
    int previous = offsetBefore;
    auto add = [&](qint64 at, int offset) {
        if (at <= fromMs || at >= toMs || offset == previous)
            return;
        changes.emplace_back(at, offset);
        previous = offset;
    };
    for (; next != known.listed.end() && next->first < toMs; ++next)
        add(next->first, next->second);
    // After the last change listed, the zone follows its yearly rule.
    const qint64 lastListed = known.listed.empty() ? kMinMs : known.listed.back().first;
    if (toMs > lastListed) {
        if (!known.rule)
            return false;
        if (!known.rule->daylight) {
            if (fromMs > lastListed)
                offsetBefore = previous = known.rule->standard;
        } else {
            const ZoneRule& rule = *known.rule;
            int y, m, d;
            civilFromDays(floorDiv(std::max(fromMs, lastListed), kDayMs), y, m, d);
            int yEnd, mEnd, dEnd;
            civilFromDays(floorDiv(toMs, kDayMs), yEnd, mEnd, dEnd);
            std::vector<std::pair<qint64, int>> ruled;
            for (qint64 year = y - 1; year <= yEnd + 1; ++year) {
                ruled.emplace_back((dayOf(rule.start, year) * 86400 + rule.start.seconds - rule.standard) *
                                       1000,
                                   *rule.daylight);
                ruled.emplace_back((dayOf(rule.end, year) * 86400 + rule.end.seconds - *rule.daylight) * 1000,
                                   rule.standard);
            }
            std::sort(ruled.begin(), ruled.end());
            if (fromMs > lastListed) {
                // In force at the start: the last ruled change before it.
                for (const auto& [at, offset] : ruled)
                    if (at <= fromMs)
                        offsetBefore = offset;
                previous = offsetBefore;
            }
            for (const auto& [at, offset] : ruled)
                if (at > lastListed)
                    add(at, offset);
        }
    }
    for (const auto& [from, to] : known.checked)
        if (fromMs >= from && toMs <= to)
            return true;
    auto agrees = [](qint64 at, int offset) { return platformOffset(at) == offset; };
    if (!agrees(fromMs, offsetBefore) || !agrees(toMs - 1, previous))
        return false;
    constexpr size_t probes = 16;
    const size_t step = std::max<size_t>(1, changes.size() / probes);
    for (size_t k = 0; k < changes.size(); k += step) {
        const int before = k == 0 ? offsetBefore : changes[k - 1].second;
        if (!agrees(changes[k].first, changes[k].second) || !agrees(changes[k].first - 1000, before))
            return false;
    }
    if (known.checked.size() >= 64)
        known.checked.clear();
    known.checked.emplace_back(fromMs, toMs);
    return true;
}

// Samples the offset every two weeks and finds each change to the second.
void LocalCalendar::sampleTransitions(qint64 fromMs, qint64 toMs,
                                      std::vector<std::pair<qint64, int>>& changes, int& offsetBefore) {
    changes.clear();
    offsetBefore = platformOffset(fromMs);
    int previous = offsetBefore;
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
            changes.emplace_back(hi * 1000, platformOffset(hi * 1000));
            previous = offset;
        }
        previousAt = probe;
        if (probe >= toMs)
            break;
    }
}

// Extends the stretch of time whose offsets are known to cover [fromMs, toMs).
void LocalCalendar::load(qint64 fromMs, qint64 toMs) {
    fromMs = std::max(fromMs, kMinMs);
    toMs = std::min(toMs, kMaxMs);
    auto piece = [this](qint64 a, qint64 b, std::vector<std::pair<qint64, int>>& changes, int& before) {
        if (!loadTransitions(a, b, changes, before)) {
            ++sampled_;
            changes.clear();
            sampleTransitions(a, b, changes, before);
        }
    };
    spanFrom_ = spanTo_ = 0;
    if (!loaded_) {
        changes_.clear();
        piece(fromMs, toMs, changes_, offsetBefore_);
        loadedFrom_ = fromMs;
        loadedTo_ = toMs;
        loaded_ = true;
        return;
    }
    if (fromMs < loadedFrom_) {
        std::vector<std::pair<qint64, int>> earlier;
        int before = 0;
        piece(fromMs, loadedFrom_, earlier, before);
        const int last = earlier.empty() ? before : earlier.back().second;
        if (last != offsetBefore_)
            earlier.emplace_back(loadedFrom_, offsetBefore_);
        earlier.insert(earlier.end(), changes_.begin(), changes_.end());
        changes_ = std::move(earlier);
        offsetBefore_ = before;
        loadedFrom_ = fromMs;
    }
    if (toMs > loadedTo_) {
        std::vector<std::pair<qint64, int>> later;
        int before = 0;
        piece(loadedTo_, toMs, later, before);
        const int last = changes_.empty() ? offsetBefore_ : changes_.back().second;
        if (before != last)
            changes_.emplace_back(loadedTo_, before);
        changes_.insert(changes_.end(), later.begin(), later.end());
        loadedTo_ = toMs;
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

qint64 LocalCalendar::addComponentsAnew(qint64 utcMs, int years, int months, int days) {
    qint64 naive = 0; // the wall-clock time wanted, as milliseconds of a clock without offsets
    int offset = 0;   // the offset at the start, seconds
    if (years == 0 && months == 0 && trusted(utcMs)) {
        // Whole days within one stretch of unchanged offset are whole multiples of 24 hours.
        const qint64 candidate = utcMs + static_cast<qint64>(days) * kDayMs;
        offset = offsetAt(utcMs);
        if (std::min(utcMs, candidate) - 2 * kDayMs >= spanFrom_ &&
            std::max(utcMs, candidate) + 2 * kDayMs < spanTo_ && trusted(candidate))
            return candidate;
        // Whole days leave the year and the month as they are (a trusted date is far from the
        // calendar's ends): the wall-clock time moves by whole days.
        naive = utcMs + static_cast<qint64>(offset) * 1000 + static_cast<qint64>(days) * kDayMs;
    } else {
        const Civil l = toLocal(utcMs);
        const qint64 totalMonths =
            static_cast<qint64>(l.year) * 12 + (l.month - 1) + static_cast<qint64>(years) * 12 + months;
        const qint64 y = floorDiv(totalMonths, 12);
        const int m = static_cast<int>(totalMonths - y * 12) + 1;
        if (y < 2 || y > 9998)
            return platform::CalendarDate::fromMSecsSinceEpoch(utcMs)
                .dateByAdding(years, months, days)
                .msecsSinceEpoch();
        const int d = std::min(l.day, daysInMonth(static_cast<int>(y), m));
        const qint64 dayNumber = daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + days;
        naive = dayNumber * kDayMs + l.msOfDay;
        offset = l.offsetSeconds;
    }
    const qint64 guess = naive - static_cast<qint64>(offset) * 1000;
    // Well inside a stretch with the same offset the wall-clock time is met exactly once.
    if (trusted(guess) && offsetAt(guess) == offset && guess - 2 * kDayMs >= spanFrom_ &&
        guess + 2 * kDayMs < spanTo_)
        return guess;
    if (trusted(guess))
        return resolveLocal(naive, offset);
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
