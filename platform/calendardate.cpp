/*
 * Stores an instant as milliseconds since the Unix epoch, always clamped by clampMs, and reads it
 * through the local time zone (or a given QTimeZone) as wall-clock fields. Formatting converts the
 * instant with localOf and walks the format in formatInto. Parsing first matches the text against
 * the format, with parseInto filling a Fields record that build turns into an instant. When that
 * fails, parseNatural strips a trailing time with takeTime, recognises relative words, weekdays,
 * numeric and month-name dates, and hands the result to the same build. Any wall-clock time that
 * becomes an instant goes through resolveLocal, which settles skipped and repeated hours;
 * kNumericFields is shared by both the formatting and the parsing walk.
 */
#include "platform/calendardate.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

// Offset between the Unix epoch and the reference date; secondsSince2001 and fromSecondsSince2001
// count from it, and it equals the header's default ms_.
constexpr qint64 kReferenceMs = 978307200000LL; // 2001-01-01 00:00:00 GMT
// One day in milliseconds; resolveLocal samples offsets one day either side of a time, and
// fromLocal carries overflowing time of day into whole days.
constexpr qint64 kDayMs = 86400000LL;
// Instants are kept between the second day of year 1 and the end of year 9999, so every local
// wall-clock time has a four-digit Gregorian year and QDate never sees year 0 or beyond.
constexpr qint64 kMinMs = -62135596800000LL + kDayMs;
// Both bounds are inclusive, in clampMs and in build's range check.
constexpr qint64 kMaxMs = 253402300799999LL - kDayMs;
// naiveMs subtracts this from QDate's Julian day number to count days from the Unix epoch.
constexpr qint64 kUnixJulianDay = 2440588; // 1970-01-01

// Indexed by month minus one; shared by %b/%B formatting, matchName and monthFromWord.
const std::array<const char*, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
const std::array<const char*, 12> kMonthAbbr = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Indexed 0 Sunday to 6 Saturday; QDate::dayOfWeek gives 1 Monday to 7 Sunday, so callers take it
// modulo 7 (7 % 7 = 0 is Sunday).
const std::array<const char*, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};
const std::array<const char*, 7> kDayAbbr = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Every stored instant passes through here, so the local year stays within 1 to 9999.
qint64 clampMs(qint64 ms) {
    return std::clamp(ms, kMinMs, kMaxMs);
}

// Division rounding toward negative infinity, where C++ truncates toward zero: floorDiv(-1, 12) is
// -1 (plain division gives 0), because the remainder is nonzero and the signs differ.
qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// With a positive b the result lies in [0, b): floorMod(-1, 12) is 11, which is how fromLocal
// turns month 0 into December.
qint64 floorMod(qint64 a, qint64 b) {
    return a - floorDiv(a, b) * b;
}

// The local wall-clock view of an instant.
struct Local {
    QDate date;
    // Milliseconds since local midnight, 0 to 86399999.
    qint64 msOfDay = 0;
    int offset = 0; // seconds east of UTC
    // Kept so %Z can ask this QDateTime for its zone abbreviation.
    QDateTime dt;
};

// Date, time and offset are read from one QDateTime, so they describe the same instant in whatever
// zone dt carries.
Local localOf(const QDateTime& dt) {
    Local l;
    l.dt = dt;
    l.date = l.dt.date();
    l.msOfDay = l.dt.time().msecsSinceStartOfDay();
    l.offset = l.dt.offsetFromUtc();
    return l;
}

// Clamping before the conversion keeps the local date inside QDate's four-digit years.
Local localOf(qint64 ms) {
    return localOf(QDateTime::fromMSecsSinceEpoch(clampMs(ms), Qt::LocalTime));
}

// Seconds east of UTC in effect at the UTC instant utcMs.
int offsetAt(qint64 utcMs) {
    return QDateTime::fromMSecsSinceEpoch(clampMs(utcMs), Qt::LocalTime).offsetFromUtc();
}

// The wall-clock time read as if it were UTC.
qint64 naiveMs(const QDate& date, qint64 msOfDay) {
    // Example: 1970-01-02 at 01:00 gives (2440589 - 2440588) * 86400000 + 3600000 = 90000000.
    return (date.toJulianDay() - kUnixJulianDay) * kDayMs + msOfDay;
}

// The instant a local wall-clock time stands for. A time that occurs twice (the hour repeated
// when summer time ends) takes the occurrence with the preferred offset, else the earlier one;
// a time skipped when summer time starts moves forward by the length of the gap (2:30 becomes
// 3:30), as a clock that was not put forward would read.
qint64 resolveLocal(const QDate& date, qint64 msOfDay, std::optional<int> preferredOffset = std::nullopt) {
    // t1 and t2 are the instants the wall time would be under the offset one day earlier and one
    // day later; v1 and v2 say whether that offset is really in effect at that instant. Spring
    // forward from +3600 to +7200 at 01:00 UTC: local 2:30 gives t1 = 1:30 UTC (offset 7200, not
    // valid) and t2 = 0:30 UTC (offset 3600, not valid), so t1 is returned, which reads 3:30
    // local. Fall back from +7200 to +3600: local 2:30 gives t1 = 0:30 UTC and t2 = 1:30 UTC, both
    // valid.
    const qint64 naive = naiveMs(date, msOfDay);
    const int before = offsetAt(naive - kDayMs);
    const int after = offsetAt(naive + kDayMs);
    const qint64 t1 = naive - qint64(before) * 1000;
    const qint64 t2 = naive - qint64(after) * 1000;
    const bool v1 = offsetAt(t1) == before;
    const bool v2 = offsetAt(t2) == after;
    // Both candidates fit: either no change is near, or the time is in a repeated hour and the
    // earlier instant wins unless an offset is preferred.
    if (v1 && v2) {
        if (before == after || preferredOffset == before)
            return clampMs(t1);
        if (preferredOffset == after)
            return clampMs(t2);
        return clampMs(std::min(t1, t2));
    }
    // Only the later offset fits, so the time lies after a change.
    if (v2 && !v1)
        return clampMs(t2);
    // Either only the earlier offset fits, or neither does (a skipped time), and the earlier
    // offset shifts it forward.
    return clampMs(t1);
}

// Pads on the left to width; a longer number is kept whole.
QString pad(qint64 v, int width) {
    return QString::number(v).rightJustified(width, QLatin1Char('0'));
}

// Unset members are fields the text did not give; build fills them. fieldsOf sets every numeric
// one for formatting.
struct Fields {
    std::optional<int> year, month, day, yday, hour, hour12, minute, second, msec;
    // Set only by %p; build then reads hour12 or hour as a 12-hour value.
    std::optional<bool> pm;
    std::optional<int> offset; // seconds east of UTC, when the text names one
};

// The conversions that read a plain number into one field, with their widest digit count.
struct NumericField {
    char letter;
    // A member pointer, so the same table writes fields when parsing and reads them when
    // formatting.
    std::optional<int> Fields::*member;
    // Digits padded to when formatting, and the most digits read when parsing.
    int width;
};

// %d and %e both map to the day; formatting handles %e separately to leave it unpadded, while
// parsing reads up to two digits for either.
constexpr std::array kNumericFields{
    NumericField{'Y', &Fields::year, 4},   NumericField{'m', &Fields::month, 2},
    NumericField{'d', &Fields::day, 2},    NumericField{'e', &Fields::day, 2},
    NumericField{'H', &Fields::hour, 2},   NumericField{'I', &Fields::hour12, 2},
    NumericField{'M', &Fields::minute, 2}, NumericField{'S', &Fields::second, 2},
    NumericField{'F', &Fields::msec, 3},   NumericField{'j', &Fields::yday, 3},
};

// Returns a pointer into the static table, or null for a letter that is not a plain numeric
// conversion.
const NumericField* numericField(QChar k) {
    for (const NumericField& nf : kNumericFields)
        if (k.unicode() == char16_t(nf.letter))
            return &nf;
    return nullptr;
}

// The numeric fields of a local date and time, as formatting shows them.
Fields fieldsOf(const QDate& d, const QTime& t) {
    Fields f;
    f.year = d.year();
    f.month = d.month();
    f.day = d.day();
    f.yday = d.dayOfYear();
    f.hour = t.hour();
    // Example: hour 0 shows as 12, 12 as 12, 13 as 1.
    f.hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    f.minute = t.minute();
    f.second = t.second();
    f.msec = t.msec();
    return f;
}

// Appends to out rather than returning, so %x, %X and %c recurse into the same string with the
// same Local.
void formatInto(QString& out, const QString& format, const Local& l) {
    const QDate& d = l.date;
    // msOfDay is below 86400000, so it fits the int QTime takes.
    const QTime t = QTime::fromMSecsSinceStartOfDay(int(l.msOfDay));
    const Fields shown = fieldsOf(d, t);
    const int n = format.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        // A '%' that ends the format is copied as an ordinary character.
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar k = format.at(++i);
        // %e is the day without padding.
        if (const NumericField* nf = numericField(k); nf && k != QLatin1Char('e')) {
            // Example: millisecond 7 under %F gives "007"; %j pads the day of year to three
            // digits.
            out += pad(*(shown.*(nf->member)), nf->width);
            continue;
        }
        switch (k.unicode()) {
        case 'y':
            // Example: 2024 gives "24", 1905 gives "05".
            out += pad(floorMod(d.year(), 100), 2);
            break;
        case 'e':
            out += QString::number(d.day());
            break;
        case 'p':
            out += QLatin1String(t.hour() < 12 ? "AM" : "PM");
            break;
        case 'b':
            out += QLatin1String(kMonthAbbr[d.month() - 1]);
            break;
        case 'B':
            out += QLatin1String(kMonthNames[d.month() - 1]);
            break;
        case 'a':
            // Modulo 7 maps QDate's Sunday (7) to index 0.
            out += QLatin1String(kDayAbbr[d.dayOfWeek() % 7]);
            break;
        case 'A':
            out += QLatin1String(kDayNames[d.dayOfWeek() % 7]);
            break;
        case 'x':
            formatInto(out, QStringLiteral("%m/%d/%y"), l);
            break;
        case 'X':
            formatInto(out, QStringLiteral("%H:%M:%S"), l);
            break;
        case 'c':
            formatInto(out, QStringLiteral("%a %b %e %H:%M:%S %Y"), l);
            break;
        case 'Z':
            // Taken from the QDateTime in Local, so toString with a zone names that zone.
            out += l.dt.timeZoneAbbreviation();
            break;
        case 'z': {
            // Offset in whole minutes: -19800 seconds is 330 minutes, written "-0530".
            const int off = std::abs(l.offset) / 60;
            out += QLatin1Char(l.offset < 0 ? '-' : '+');
            out += pad(off / 60, 2) + pad(off % 60, 2);
            break;
        }
        case '%':
            out += QLatin1Char('%');
            break;
        default:
            // Unknown conversions stay in the text as written.
            out += c;
            out += k;
            break;
        }
    }
}

// ---- parsing ----------------------------------------------------------------------------

int twoDigitYear(int y) {
    // Example: 68 is 2068, 69 is 1969.
    return y < 69 ? 2000 + y : 1900 + y;
}

// Compares at most word.size() characters at pos, ignoring case; a shorter remainder differs in
// length and does not match.
bool startsWithCI(const QString& text, int pos, const QString& word) {
    return QStringView(text).mid(pos, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Full names are tried before abbreviations so "March" consumes five letters rather than stopping
// after "Mar". Matching is by prefix, so the word need not end there. Returns the 0-based index
// and advances pos only on a match.
template <size_t N>
std::optional<int> matchName(const QString& text, int& pos, const std::array<const char*, N>& full,
                             const std::array<const char*, N>& abbr) {
    for (size_t i = 0; i < N; ++i) {
        const QString w = QLatin1String(full[i]);
        if (startsWithCI(text, pos, w)) {
            pos += int(w.size());
            return int(i);
        }
    }
    for (size_t i = 0; i < N; ++i) {
        const QString w = QLatin1String(abbr[i]);
        if (startsWithCI(text, pos, w)) {
            pos += int(w.size());
            return int(i);
        }
    }
    return std::nullopt;
}

// Reads up to maxDigits ASCII digits; isDigit alone also admits digits of other scripts. Greedy:
// "2024" read with two digits yields 20 and leaves "24". pos is unchanged when no digit is found.
std::optional<int> readNumber(const QString& text, int& pos, int maxDigits) {
    int v = 0;
    int digits = 0;
    while (digits < maxDigits && pos < text.size() && text.at(pos).isDigit() &&
           text.at(pos).unicode() < 128) {
        v = v * 10 + (text.at(pos).unicode() - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return v;
}

// "+hhmm", "+hh:mm", "+hh" or "Z".
std::optional<int> readOffset(const QString& text, int& pos) {
    // Works on a copy of the position and writes pos back only after the whole offset is accepted.
    if (pos < text.size() && (text.at(pos) == QLatin1Char('Z') || text.at(pos) == QLatin1Char('z'))) {
        ++pos;
        return 0;
    }
    if (pos >= text.size() || (text.at(pos) != QLatin1Char('+') && text.at(pos) != QLatin1Char('-')))
        return std::nullopt;
    const int sign = text.at(pos) == QLatin1Char('-') ? -1 : 1;
    int p = pos + 1;
    const int start = p;
    auto hh = readNumber(text, p, 2);
    // Hours must be exactly two digits.
    if (!hh || p - start != 2)
        return std::nullopt;
    int mm = 0;
    if (p < text.size() && text.at(p) == QLatin1Char(':'))
        ++p;
    const int mstart = p;
    if (auto m = readNumber(text, p, 2)) {
        // A single minute digit is rejected; with no minutes mm stays 0, so "+05" is 18000.
        if (p - mstart != 2)
            return std::nullopt;
        mm = *m;
    }
    if (*hh > 23 || mm > 59)
        return std::nullopt;
    pos = p;
    // Example: "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
    return sign * (*hh * 3600 + mm * 60);
}

// Walks format and text together, with pos shared through the recursive calls for %x, %X and %c.
// It stops with false at the first mismatch; fields already set stay in f, and the caller discards
// them.
bool parseInto(const QString& text, int& pos, const QString& format, Fields& f) {
    const int n = format.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        // A blank in the format matches any run of whitespace in the text, including none.
        if (c.isSpace()) {
            while (pos < text.size() && text.at(pos).isSpace())
                ++pos;
            continue;
        }
        // Other characters must match exactly and case-sensitively; a '%' that ends the format
        // matches a literal '%'.
        if (c != QLatin1Char('%') || i + 1 >= n) {
            if (pos >= text.size() || text.at(pos) != c)
                return false;
            ++pos;
            continue;
        }
        const QChar k = format.at(++i);
        std::optional<int> v;
        if (const NumericField* nf = numericField(k)) {
            // An empty read leaves the member empty and fails. %Y reads up to four digits, so "24"
            // under %Y is year 24, not 2024.
            if (!(f.*(nf->member) = readNumber(text, pos, nf->width)))
                return false;
            continue;
        }
        switch (k.unicode()) {
        case 'y':
            if (!(v = readNumber(text, pos, 2)))
                return false;
            f.year = twoDigitYear(*v);
            break;
        case 'p':
            if (startsWithCI(text, pos, QStringLiteral("AM")))
                f.pm = false;
            else if (startsWithCI(text, pos, QStringLiteral("PM")))
                f.pm = true;
            else
                return false;
            // "AM" and "PM" are both two characters, so pos moves by two whichever matched.
            pos += 2;
            break;
        case 'b':
        case 'B':
            if (!(v = matchName(text, pos, kMonthNames, kMonthAbbr)))
                return false;
            // matchName returns a 0-based index; months count from 1.
            f.month = *v + 1;
            break;
        case 'a':
        case 'A':
            // The weekday follows from the date; it is read and not checked.
            if (!matchName(text, pos, kDayNames, kDayAbbr))
                return false;
            break;
        case 'x':
            if (!parseInto(text, pos, QStringLiteral("%m/%d/%y"), f))
                return false;
            break;
        case 'X':
            if (!parseInto(text, pos, QStringLiteral("%H:%M:%S"), f))
                return false;
            break;
        case 'c':
            if (!parseInto(text, pos, QStringLiteral("%a %b %e %H:%M:%S %Y"), f))
                return false;
            break;
        case 'Z': {
            const int start = pos;
            // Only ASCII letters form the abbreviation.
            while (pos < text.size() && text.at(pos).isLetter() && text.at(pos).unicode() < 128)
                ++pos;
            if (pos == start)
                return false;
            const QString zone = text.mid(start, pos - start).toUpper();
            // Only the universal names fix the offset; other abbreviations are taken as the
            // local zone, whose rules decide between standard and summer time.
            if (zone == QLatin1String("UTC") || zone == QLatin1String("GMT") || zone == QLatin1String("Z"))
                f.offset = 0;
            break;
        }
        case 'z':
            // readOffset also accepts "Z" as offset 0.
            if (!(f.offset = readOffset(text, pos)))
                return false;
            break;
        case '%':
            if (pos >= text.size() || text.at(pos) != QLatin1Char('%'))
                return false;
            ++pos;
            break;
        default:
            // An unknown conversion stands for itself.
            if (pos + 1 >= text.size() || text.at(pos) != QLatin1Char('%') || text.at(pos + 1) != k)
                return false;
            pos += 2;
            break;
        }
    }
    return true;
}

// Returns nothing for any field out of range, a day that does not exist, or an instant beyond the
// limits.
std::optional<CalendarDate> build(Fields f, const CalendarDate& reference, const QString& format) {
    const Local ref = localOf(reference.msecsSinceEpoch());
    // Fields above the most significant one given come from the reference date, those below
    // it start at their first value: "Mar 2024" is 1 March, "15 Mar" the 15th in the
    // reference's year, a time alone falls on the reference's day.
    if (f.year) {
        // A year with only a day of the year keeps month and day unset, so the date comes from the
        // day of the year.
        if (!f.month && !f.yday)
            f.month = 1;
        if (!f.day && !f.yday)
            f.day = 1;
    } else if (f.month) {
        f.year = ref.date.year();
        if (!f.day)
            f.day = 1;
    } else if (f.day) {
        f.year = ref.date.year();
        f.month = ref.date.month();
    } else if (f.yday) {
        f.year = ref.date.year();
    } else {
        f.year = ref.date.year();
        f.month = ref.date.month();
        f.day = ref.date.day();
    }
    // QDate has a year 0 and years beyond 9999 that the limits exclude.
    if (*f.year < 1 || *f.year > 9999)
        return std::nullopt;
    QDate date;
    // The day of the year is used only when neither month nor day is given: year 2024 with 60 is 1
    // January plus 59 days, 29 February.
    if (f.yday && !f.month && !f.day) {
        const QDate jan1(*f.year, 1, 1);
        if (*f.yday < 1 || *f.yday > jan1.daysInYear())
            return std::nullopt;
        date = jan1.addDays(*f.yday - 1);
    } else {
        if (!f.month || !f.day || *f.month < 1 || *f.month > 12 || *f.day < 1)
            return std::nullopt;
        date = QDate(*f.year, *f.month, *f.day);
        // QDate gives an invalid date for a day the month lacks, such as 30 February.
        if (!date.isValid())
            return std::nullopt;
    }
    int hour = f.hour.value_or(0);
    if (f.hour12) {
        if (*f.hour12 < 1 || *f.hour12 > 12)
            return std::nullopt;
        // Example: 12 AM is hour 0, 12 PM is 12, 5 PM is 17.
        hour = *f.hour12 % 12 + (f.pm.value_or(false) ? 12 : 0);
    } else if (f.pm && f.hour) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (*f.pm ? 12 : 0);
    }
    const int minute = f.minute.value_or(0);
    const int second = f.second.value_or(0);
    const int msec = f.msec.value_or(0);
    if (hour > 23 || minute > 59 || second > 59 || msec > 999)
        return std::nullopt;
    const qint64 msOfDay = ((qint64(hour) * 60 + minute) * 60 + second) * 1000 + msec;
    // An offset in the text fixes the instant directly: 12:00 at +0200 is 10:00 UTC. Without one,
    // the local zone's rules decide through resolveLocal.
    const qint64 ms =
        f.offset ? naiveMs(date, msOfDay) - qint64(*f.offset) * 1000 : resolveLocal(date, msOfDay);
    // An explicit offset can push the instant past the limits; it is rejected here rather than
    // clamped.
    if (ms < kMinMs || ms > kMaxMs)
        return std::nullopt;
    return CalendarDate::fromMSecsSinceEpoch(ms, format);
}

// Blanks around the text are trimmed, and the whole text must be consumed.
std::optional<CalendarDate> parseStrict(const QString& text, const QString& format,
                                        const CalendarDate& reference) {
    // An empty format would otherwise accept empty text as the reference's midnight.
    if (format.isEmpty())
        return std::nullopt;
    const QString t = text.trimmed();
    Fields f;
    int pos = 0;
    if (!parseInto(t, pos, format, f) || pos != t.size())
        return std::nullopt;
    return build(f, reference, format);
}

// ---- natural language ---------------------------------------------------------------------

std::optional<int> monthFromWord(const QString& w) {
    // Whole-word, case-insensitive match against full names and abbreviations, plus "sept".
    for (int i = 0; i < 12; ++i) {
        if (w.compare(QLatin1String(kMonthNames[i]), Qt::CaseInsensitive) == 0 ||
            w.compare(QLatin1String(kMonthAbbr[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    if (w.compare(QLatin1String("sept"), Qt::CaseInsensitive) == 0)
        return 9;
    return std::nullopt;
}

// 0 Sunday ... 6 Saturday.
std::optional<int> weekdayFromWord(const QString& w) {
    for (int i = 0; i < 7; ++i) {
        if (w.compare(QLatin1String(kDayNames[i]), Qt::CaseInsensitive) == 0 ||
            w.compare(QLatin1String(kDayAbbr[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    // Further spellings beyond the tables' names and three-letter abbreviations.
    static const std::array<std::pair<const char*, int>, 5> extra = {
        {{"tues", 2}, {"wednes", 3}, {"weds", 3}, {"thur", 4}, {"thurs", 4}}};
    for (const auto& [word, day] : extra) {
        if (w.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return day;
    }
    return std::nullopt;
}

// Fields left unset are filled by build from the reference.
struct DateOnly {
    std::optional<int> year, month, day;
};

// A date written with the month's name: "March 15, 2024", "15 Mar 2024", "Mar 15", "March 2024",
// "Friday, 15th of March 2024".
std::optional<DateOnly> monthNameDate(const QString& text) {
    // Words are split on runs of blanks, commas, dots, slashes and hyphens.
    static const QRegularExpression sep(QStringLiteral("[\\s,./-]+"));
    static const QRegularExpression ordinal(QStringLiteral("^(\\d{1,4})(st|nd|rd|th)?$"));
    QStringList words = text.split(sep, Qt::SkipEmptyParts);
    // A leading weekday is dropped without checking it against the date.
    if (!words.isEmpty() && weekdayFromWord(words.front()))
        words.removeFirst();
    std::optional<int> month;
    std::vector<std::pair<int, int>> numbers; // (word index, value)
    for (int i = 0; i < words.size(); ++i) {
        const QString& w = words.at(i);
        // "of" and "the" are skipped wherever they stand.
        if (w == QLatin1String("of") || w == QLatin1String("the"))
            continue;
        if (auto m = monthFromWord(w)) {
            // A second month name rejects the text.
            if (month)
                return std::nullopt;
            month = m;
            continue;
        }
        const auto match = ordinal.match(w);
        // Any word that is neither a month nor a number, or a third number, rejects the text.
        if (!match.hasMatch() || numbers.size() == 2)
            return std::nullopt;
        // An ordinal suffix belongs to a day only.
        if (match.capturedLength(2) > 0 && match.capturedLength(1) > 2)
            return std::nullopt;
        numbers.emplace_back(i, match.captured(1).toInt());
    }
    if (!month)
        return std::nullopt;
    DateOnly d;
    d.month = month;
    // A number written with two characters is a two-digit year: "05" gives 2005.
    auto yearOf = [&](const std::pair<int, int>& n) {
        return words.at(n.first).size() == 2 ? twoDigitYear(n.second) : n.second;
    };
    if (numbers.size() == 1) {
        const auto& n = numbers.front();
        // A lone number is a year when written with three or more characters or above 31 ("March
        // 2024"), else a day ("Mar 15").
        if (words.at(n.first).size() >= 3 || n.second > 31)
            d.year = n.second;
        else
            d.day = n.second;
    } else if (numbers.size() == 2) {
        const auto& a = numbers[0];
        const auto& b = numbers[1];
        // "15 March 2024" and "March 15 2024" give the day first, "2024 March 15" the year.
        if (words.at(a.first).size() > 2 && words.at(a.first).at(words.at(a.first).size() - 1).isDigit()) {
            d.year = a.second;
            d.day = b.second;
        } else {
            d.day = a.second;
            d.year = yearOf(b);
        }
    }
    return d;
}

// Year-first patterns are tried first, then month/day with slashes, then day.month with dots.
// Values are not range-checked here; build rejects month 13 and similar.
std::optional<DateOnly> numericDate(const QString& text) {
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})/(\\d{1,2})/(\\d{1,2})$"));
    // The year is optional; build then takes it from the reference. Example: "3/15/24" is 15 March
    // 2024.
    static const QRegularExpression mdy(QStringLiteral("^(\\d{1,2})/(\\d{1,2})(?:/(\\d{4}|\\d{2}))?$"));
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.?(?:(\\d{4}|\\d{2}))?$"));
    auto year = [](const QString& s) { return s.size() == 2 ? twoDigitYear(s.toInt()) : s.toInt(); };
    QRegularExpressionMatch m;
    for (const auto* re : {&iso, &compact, &ymd}) {
        m = re->match(text);
        if (m.hasMatch())
            return DateOnly{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    }
    m = mdy.match(text);
    if (m.hasMatch()) {
        DateOnly d{std::nullopt, m.captured(1).toInt(), m.captured(2).toInt()};
        if (m.capturedLength(3) > 0)
            d.year = year(m.captured(3));
        return d;
    }
    m = dmy.match(text);
    if (m.hasMatch() && text.contains(QLatin1Char('.'))) {
        DateOnly d{std::nullopt, m.captured(2).toInt(), m.captured(1).toInt()};
        if (m.capturedLength(3) > 0)
            d.year = year(m.captured(3));
        return d;
    }
    return std::nullopt;
}

// An unset offset means the time is read in the local zone.
struct TimeOfDay {
    int hour = 0, minute = 0, second = 0, msec = 0;
    std::optional<int> offset;
};

// Splits a trailing time of day off the text ("... 14:30", "... at 5pm", "...T14:30:05Z",
// "... noon"); text keeps the part before it.
std::optional<TimeOfDay> takeTime(QString& text, bool& bad) {
    // The text is already lowercased by parseNatural, so the ISO 'T' and 'Z' appear here as 't'
    // and 'z'. The prefix alternatives are: start of text, " at ", "@", a 't' right after a digit,
    // or blanks and commas.
    static const QRegularExpression clock(QStringLiteral(
        "(?:^|\\s+at\\s+|\\s*@\\s*|(?<=\\d)t|[\\s,]+)(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,3}))?)?"
        "\\s*(am|pm|a\\.m\\.|p\\.m\\.)?\\s*(z|utc|gmt|[+-]\\d{2}:?\\d{2})?$"));
    static const QRegularExpression hourOnly(
        QStringLiteral("(?:^|\\s+at\\s+|\\s*@\\s*|[\\s,]+)(\\d{1,2})\\s*(am|pm|a\\.m\\.|p\\.m\\.)$"));
    static const QRegularExpression word(
        QStringLiteral("(?:^|\\s+at\\s+|\\s*@\\s*|[\\s,]+)(noon|midnight)$"));
    TimeOfDay t;
    std::optional<QString> ampm;
    auto m = clock.match(text);
    if (m.hasMatch()) {
        t.hour = m.captured(1).toInt();
        t.minute = m.captured(2).toInt();
        t.second = m.capturedLength(3) ? m.captured(3).toInt() : 0;
        if (m.capturedLength(4)) {
            const QString f = m.captured(4);
            // The fraction is scaled to milliseconds: ".5" gives 500, ".05" gives 50, ".123" gives
            // 123.
            t.msec = f.toInt() * (f.size() == 1 ? 100 : f.size() == 2 ? 10 : 1);
        }
        if (m.capturedLength(5))
            ampm = m.captured(5);
        if (m.capturedLength(6)) {
            const QString z = m.captured(6);
            if (z == QLatin1String("z") || z == QLatin1String("utc") || z == QLatin1String("gmt")) {
                t.offset = 0;
            } else {
                int p = 0;
                t.offset = readOffset(z, p);
            }
        }
    } else if ((m = hourOnly.match(text)).hasMatch()) {
        t.hour = m.captured(1).toInt();
        ampm = m.captured(2);
    } else if ((m = word.match(text)).hasMatch()) {
        // Midnight is hour 0, the start of the day given.
        t.hour = m.captured(1) == QLatin1String("noon") ? 12 : 0;
    } else {
        return std::nullopt;
    }
    // bad reports a time that was found but is impossible, which differs from finding no time at
    // all.
    if (ampm) {
        if (t.hour < 1 || t.hour > 12)
            bad = true;
        // Example: "12am" is 0, "12pm" is 12, "5p.m." is 17.
        t.hour = t.hour % 12 + (ampm->startsWith(QLatin1Char('p')) ? 12 : 0);
    }
    if (t.hour > 23 || t.minute > 59 || t.second > 59)
        bad = true;
    // The cut is at the start of the whole match, so the prefix ("at", "@", the ISO 't') goes too:
    // "2024-03-15t14:30:05z" leaves "2024-03-15".
    text = text.left(m.capturedStart(0)).trimmed();
    return t;
}

std::optional<CalendarDate> parseNatural(const QString& input, const CalendarDate& reference,
                                         const QString& format) {
    // simplified collapses runs of whitespace to single spaces, so the later split on ' ' sees one
    // word per token.
    QString text = input.simplified().toLower();
    if (text.isEmpty() || text.size() > 200)
        return std::nullopt;
    // "now" keeps the reference's full instant, while every other form without a time falls at
    // midnight.
    if (text == QLatin1String("now"))
        return CalendarDate::fromMSecsSinceEpoch(reference.msecsSinceEpoch(), format);

    bool bad = false;
    const std::optional<TimeOfDay> time = takeTime(text, bad);
    if (bad)
        return std::nullopt;
    // Removes a comma left before the time, as in "tomorrow, at 5pm".
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1);

    // The date found, at the time given (midnight without one).
    auto buildOn = [&](std::optional<int> year, std::optional<int> month, std::optional<int> day) {
        Fields f;
        f.year = year;
        f.month = month;
        f.day = day;
        if (time) {
            f.hour = time->hour;
            f.minute = time->minute;
            f.second = time->second;
            f.msec = time->msec;
            f.offset = time->offset;
        }
        return build(f, reference, format);
    };
    const Local ref = localOf(reference.msecsSinceEpoch());
    QDate date;
    // A time alone falls on the reference's day.
    if (text.isEmpty()) {
        if (!time)
            return std::nullopt;
        date = ref.date;
    } else if (text == QLatin1String("today")) {
        date = ref.date;
    } else if (text == QLatin1String("tomorrow")) {
        date = ref.date.addDays(1);
    } else if (text == QLatin1String("yesterday")) {
        date = ref.date.addDays(-1);
    } else {
        const QStringList words = text.split(QLatin1Char(' '));
        std::optional<int> weekday;
        QString which;
        if (words.size() == 1) {
            weekday = weekdayFromWord(words[0]);
        } else if (words.size() == 2 &&
                   (words[0] == QLatin1String("next") || words[0] == QLatin1String("last") ||
                    words[0] == QLatin1String("this"))) {
            weekday = weekdayFromWord(words[1]);
            which = words[0];
        }
        if (weekday) {
            // Sunday is 0, matching weekdayFromWord.
            const int today = ref.date.dayOfWeek() % 7;
            if (which == QLatin1String("last")) {
                // "last" never means today: on a Friday, "last friday" is seven days back.
                // Example: today Wednesday (3), Friday (5): (3 - 5 + 7) % 7 = 5 days back.
                int back = (today - *weekday + 7) % 7;
                date = ref.date.addDays(-(back == 0 ? 7 : back));
            } else {
                // Example: today Wednesday (3), Monday (1): (1 - 3 + 7) % 7 = 5 days ahead. A bare
                // or "this" weekday equal to today stays at 0; "next" makes it 7.
                int ahead = (*weekday - today + 7) % 7;
                if (ahead == 0 && which == QLatin1String("next"))
                    ahead = 7;
                date = ref.date.addDays(ahead);
            }
        } else {
            // Numeric forms are tried before month names.
            std::optional<DateOnly> d = numericDate(text);
            if (!d)
                d = monthNameDate(text);
            if (!d)
                return std::nullopt;
            // build fills any missing year or day from the reference and checks the date itself.
            return buildOn(d->year, d->month, d->day);
        }
    }
    if (!date.isValid())
        return std::nullopt;
    return buildOn(date.year(), date.month(), date.day());
}

} // namespace

CalendarDate::CalendarDate() = default;

// An invalid QDateTime gives the reference date.
CalendarDate::CalendarDate(const QDateTime& dt, QString format)
    : ms_(dt.isValid() ? clampMs(dt.toMSecsSinceEpoch()) : kReferenceMs), format_(std::move(format)) {}

CalendarDate CalendarDate::fromMSecsSinceEpoch(qint64 ms, QString format) {
    CalendarDate d;
    d.ms_ = clampMs(ms);
    d.format_ = std::move(format);
    return d;
}

// Clamping in double before the conversion to qint64 keeps huge inputs from overflowing it.
// Example: 86400.0 gives kReferenceMs + 86400000, 2 January 2001 UTC.
CalendarDate CalendarDate::fromSecondsSince2001(double seconds, QString format) {
    CalendarDate d;
    d.format_ = std::move(format);
    if (!std::isfinite(seconds))
        return d; // NaN and infinities from a damaged archive give the reference date
    const double ms = std::round(seconds * 1000.0);
    const auto lo = double(kMinMs - kReferenceMs);
    const auto hi = double(kMaxMs - kReferenceMs);
    d.ms_ = kReferenceMs + qint64(std::clamp(ms, lo, hi));
    return d;
}

CalendarDate CalendarDate::fromLocal(int year, int month, int day, int hour, int minute, int second, int msec,
                                     QString format) {
    // The month is normalised through floorDiv: month 13 gives m0 12, so the year rises by one and
    // m is 1; month 0 gives the previous year's December.
    const qint64 m0 = qint64(month) - 1;
    const qint64 y = std::clamp<qint64>(qint64(year) + floorDiv(m0, 12), 1, 9999);
    const int m = int(floorMod(m0, 12)) + 1;
    qint64 msOfDay = ((qint64(hour) * 60 + minute) * 60 + second) * 1000 + msec;
    // Overflowing time of day carries into days: hour 25 adds one day and leaves 01:00; hour -1
    // takes one day back and leaves 23:00.
    const qint64 extraDays = floorDiv(msOfDay, kDayMs);
    msOfDay = floorMod(msOfDay, kDayMs);
    // Bounds the day shift so addDays gets a value it can handle; day 0 becomes addDays(-1), the
    // last day of the previous month.
    const qint64 days = std::clamp<qint64>(qint64(day) - 1 + extraDays, -5000000, 5000000);
    QDate date = QDate(int(y), m, 1).addDays(days);
    // Dates out of range fall back to the same days that kMinMs and kMaxMs bound.
    if (!date.isValid() || date.year() < 1)
        date = QDate(1, 1, 2);
    else if (date.year() > 9999)
        date = QDate(9999, 12, 30);
    return fromMSecsSinceEpoch(resolveLocal(date, msOfDay), std::move(format));
}

double CalendarDate::secondsSince2001() const {
    return double(ms_ - kReferenceMs) / 1000.0;
}

QDateTime CalendarDate::toDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(ms_, Qt::LocalTime);
}

int CalendarDate::year() const {
    return localOf(ms_).date.year();
}
int CalendarDate::month() const {
    return localOf(ms_).date.month();
}
int CalendarDate::day() const {
    return localOf(ms_).date.day();
}
int CalendarDate::hour() const {
    // Hours, minutes and seconds all come from msOfDay, so they agree with one conversion per
    // call.
    return int(localOf(ms_).msOfDay / 3600000);
}
int CalendarDate::minute() const {
    return int(localOf(ms_).msOfDay / 60000 % 60);
}
int CalendarDate::second() const {
    return int(localOf(ms_).msOfDay / 1000 % 60);
}
int CalendarDate::millisecond() const {
    return int(localOf(ms_).msOfDay % 1000);
}
// 0 Sunday to 6 Saturday, as the name tables are indexed.
int CalendarDate::dayOfWeek() const {
    return localOf(ms_).date.dayOfWeek() % 7;
}
int CalendarDate::dayOfYear() const {
    return localOf(ms_).date.dayOfYear();
}

QString CalendarDate::description() const {
    return toString(format_.isEmpty() ? QString::fromLatin1(defaultFormat) : format_);
}

// reserve is only a size hint; conversions such as %B grow the string as needed.
QString CalendarDate::toString(const QString& format) const {
    QString out;
    out.reserve(format.size() + 16);
    formatInto(out, format, localOf(ms_));
    return out;
}

QDateTime CalendarDate::toDateTime(const QTimeZone& zone) const {
    return QDateTime::fromMSecsSinceEpoch(clampMs(ms_), zone);
}

// Local comes from the zone's view, so %z and %Z show that zone.
QString CalendarDate::toString(const QString& format, const QTimeZone& zone) const {
    QString out;
    out.reserve(format.size() + 16);
    formatInto(out, format, localOf(toDateTime(zone)));
    return out;
}

// Strict parsing is tried first; the natural forms are tried only after it fails and when
// naturalLanguage is set.
std::optional<CalendarDate> CalendarDate::parse(const QString& text, const QString& format,
                                                const CalendarDate& reference, bool naturalLanguage) {
    if (auto d = parseStrict(text, format, reference))
        return d;
    if (!naturalLanguage)
        return std::nullopt;
    return parseNatural(text, reference, format);
}

CalendarDate CalendarDate::dateByAdding(int years, int months, int days, int hours, int minutes,
                                        int seconds) const {
    qint64 ms = ms_;
    // Calendar parts are added on total months: 31 January 2023 plus one month is month 2023 * 12
    // + 1, February, and day min(31, 28) gives 28 February. Days are added after that.
    if (years != 0 || months != 0 || days != 0) {
        const Local l = localOf(ms_);
        const qint64 totalMonths =
            qint64(l.date.year()) * 12 + (l.date.month() - 1) + qint64(years) * 12 + months;
        // The year is clamped before QDate is built, so the target month always exists.
        const qint64 y = std::clamp<qint64>(floorDiv(totalMonths, 12), 1, 9999);
        const int m = int(floorMod(totalMonths, 12)) + 1;
        const QDate first(int(y), m, 1);
        QDate date(int(y), m, std::min(l.date.day(), first.daysInMonth()));
        date = date.addDays(days);
        if (!date.isValid() || date.year() < 1)
            date = QDate(1, 1, 2);
        else if (date.year() > 9999)
            date = QDate(9999, 12, 30);
        // Keeping the original offset picks the same occurrence of a repeated hour.
        ms = resolveLocal(date, l.msOfDay, l.offset);
    }
    // Elapsed time is added to the instant itself, so across a summer-time change the wall clock
    // moves by more or less than the hours given.
    ms += ((qint64(hours) * 60 + minutes) * 60 + seconds) * 1000;
    return fromMSecsSinceEpoch(ms, format_);
}

CalendarDate CalendarDate::addSeconds(double seconds) const {
    if (!std::isfinite(seconds))
        return *this;
    // Clamping to ±1e16 ms keeps the conversion and the addition to ms_ inside qint64;
    // fromMSecsSinceEpoch then clamps to the limits.
    const double ms = std::clamp(std::round(seconds * 1000.0), -1e16, 1e16);
    return fromMSecsSinceEpoch(ms_ + qint64(ms), format_);
}

// Calendar days between the local dates, less one when the last day is not complete: from Monday
// 18:00 to Wednesday 09:00 the dates are 2 apart, and 09:00 is before 18:00, so the result is 1.
// Negative spans are adjusted the other way.
int CalendarDate::daysTo(const CalendarDate& other) const {
    const Local a = localOf(ms_);
    const Local b = localOf(other.ms_);
    qint64 days = a.date.daysTo(b.date);
    if (days > 0 && b.msOfDay < a.msOfDay)
        --days;
    else if (days < 0 && b.msOfDay > a.msOfDay)
        ++days;
    return int(days);
}

} // namespace platform
