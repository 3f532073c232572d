/*
 * Builds an iCalendar document for one Gregorian month of a city's prayer times. It first writes a
 * VTIMEZONE derived from the city's standard offset. When the city has a daylight shift, it also
 * writes a yearly DAYLIGHT and a yearly STANDARD observance, built from the encoded start and end
 * rules. It then writes one 15-minute VEVENT per found prayer per day. Every content line passes
 * through the folding writer, and free text is escaped before that. The TZID and each UID carry 12
 * hex digits of a SHA-1 of the city record's bytes, so exporting the same city and day again gives
 * the same identifiers.
 */
#include "prayer/app/icalendar.h"

#include "prayer/app/citymodels.h"
#include "prayer/app/texts.h"

#include <QCryptographicHash>
#include <QStringList>
#include <algorithm>

namespace salatrix {

namespace {

// Indexed by weekday minus one, as dstRecurrence does after clamping the weekday to 1-7, giving
// the two-letter BYDAY codes.
const char* const kWeekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// TEXT values escape backslashes, semicolons, commas and line breaks.
QString escaped(QString text) {
    // Backslashes are doubled first; done later, the backslashes added for ';', ',' and newlines
    // would be doubled too.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char(';'), QLatin1String("\\;"));
    text.replace(QLatin1Char(','), QLatin1String("\\,"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text;
}

// Content lines end in CRLF and are folded at 75 octets, never inside a UTF-8 sequence.
void line(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    qsizetype at = 0;
    qsizetype room = 75;
    // The first physical line may hold 75 octets, but each continuation starts with a space, so
    // only 74 octets of text follow it. Example: 200 ASCII octets are split as 75, 74, then the
    // last 51.
    while (utf8.size() - at > room) {
        qsizetype cut = at + room;
        // Backs up while the byte at the cut is a UTF-8 continuation byte (10xxxxxx), so a
        // multi-byte character moves whole to the next line; cut > at keeps the cut from passing
        // the chunk's start.
        while (cut > at && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        out += utf8.mid(at, cut - at);
        out += "\r\n ";
        at = cut;
        room = 74;
    }
    out += utf8.mid(at);
    out += "\r\n";
}

// Basic form YYYYMMDDTHHMMSS with no zone suffix; callers append 'Z' or use it with a TZID.
QString localStamp(TimeValue t) {
    const DateTimeRec d = SecondsToDate(t);
    return QStringLiteral("%1%2%3T%4%5%6")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'))
        .arg(d.hour, 2, 10, QLatin1Char('0'))
        .arg(d.minute, 2, 10, QLatin1Char('0'))
        .arg(d.second, 2, 10, QLatin1Char('0'));
}

// Seconds are dropped: -18000 gives -0500, and 19800 gives +0530 (5 hours, 1800 s left = 30
// minutes).
QString offsetText(int seconds) {
    const int a = seconds < 0 ? -seconds : seconds;
    return QStringLiteral("%1%2%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 3600, 2, 10, QLatin1Char('0'))
        .arg((a % 3600) / 60, 2, 10, QLatin1Char('0'));
}

// The onset of a rule in 1970, as the first instance of the recurrence.
QString onset(std::uint32_t rule) {
    const DSTRule r = DSTRule::decode(rule);
    DateTimeRec d;
    d.year = 1970;
    // The month falls back to January when out of range, the same way dstRecurrence does, so
    // DTSTART and RRULE name the same month; kind 0 is a fixed day of month, other kinds a weekday
    // found by FindDay.
    d.month = r.month < 1 || r.month > 12 ? 1 : r.month;
    d.day = r.kind == 0 ? r.dayOfMonth : FindDay(r.n, r.weekday, d.month, 1970, r.lowerBound);
    d.hour = r.hour;
    d.minute = r.minute;
    return localStamp(DateToSeconds(d));
}

} // namespace

// Kind 0 becomes BYMONTHDAY with the day clamped to 1-31; otherwise n of 5 or more means the last
// such weekday (BYDAY=-1), and a smaller n becomes BYDAY combined with a seven-day BYMONTHDAY
// window.
QString dstRecurrence(std::uint32_t rule) {
    const DSTRule r = DSTRule::decode(rule);
    const int month = r.month < 1 || r.month > 12 ? 1 : r.month;
    QString rrule = QStringLiteral("FREQ=YEARLY;BYMONTH=%1").arg(month);
    if (r.kind == 0)
        return rrule + QStringLiteral(";BYMONTHDAY=%1").arg(std::clamp(r.dayOfMonth, 1, 31));
    const QString weekday = QLatin1String(kWeekdays[std::clamp(r.weekday, 1, 7) - 1]);
    if (r.n >= 5)
        return rrule + QStringLiteral(";BYDAY=-1") + weekday;
    // The n-th weekday, moved on by whole weeks past the lower bound: the weekday that falls in
    // the seven days from the later of the two.
    const int from = std::max(7 * (std::max(r.n, 1) - 1) + 1, r.lowerBound + 1);
    QStringList days;
    // Days past 31 are not listed: a window from 28 lists only 28 to 31.
    for (int d = from; d < from + 7 && d <= 31; ++d)
        days << QString::number(d);
    return rrule + QStringLiteral(";BYDAY=") + weekday + QStringLiteral(";BYMONTHDAY=") + days.join(',');
}

QByteArray monthCalendarData(const CityRecord& city, TimeValue date, const PrayerRules& rules,
                             TimeValue stampGmt) {
    const QString name = locationText(city, true);
    // A stable hash of the unchanged record, so the TZID and every UID repeat across exports of
    // the same city.
    const QByteArray cityId =
        QCryptographicHash::hash(QByteArray::fromStdString(city.toBytes()), QCryptographicHash::Sha1)
            .toHex()
            .left(12);
    const QString tzid = QStringLiteral("Salatrix-") + QString::fromLatin1(cityId);
    const int standard = city.gmtOffset();
    // Offsets are in seconds; a standard 3600 with a 3600 shift gives 7200, written +0200.
    const int daylight = standard + city.dstShift();

    QByteArray out;
    line(out, QStringLiteral("BEGIN:VCALENDAR"));
    line(out, QStringLiteral("VERSION:2.0"));
    line(out, QStringLiteral("PRODID:-//Zelvox//Salatrix %1//EN").arg(QStringLiteral(ZV_VERSION)));
    line(out, QStringLiteral("CALSCALE:GREGORIAN"));
    line(out, QStringLiteral("X-WR-CALNAME:") + escaped(texts::exportTitle() + QStringLiteral(" ") + name));

    line(out, QStringLiteral("BEGIN:VTIMEZONE"));
    line(out, QStringLiteral("TZID:") + tzid);
    // With no shift, one STANDARD observance from 1970 with equal FROM and TO offsets covers every
    // date.
    if (city.dstShift() == 0) {
        line(out, QStringLiteral("BEGIN:STANDARD"));
        line(out, QStringLiteral("DTSTART:19700101T000000"));
        line(out, QStringLiteral("TZOFFSETFROM:") + offsetText(standard));
        line(out, QStringLiteral("TZOFFSETTO:") + offsetText(standard));
        line(out, QStringLiteral("END:STANDARD"));
    } else {
        // DAYLIGHT begins at the start rule and goes from the standard offset to the daylight one;
        // STANDARD begins at the end rule and goes back.
        line(out, QStringLiteral("BEGIN:DAYLIGHT"));
        line(out, QStringLiteral("DTSTART:") + onset(city.dstStart()));
        line(out, QStringLiteral("RRULE:") + dstRecurrence(city.dstStart()));
        line(out, QStringLiteral("TZOFFSETFROM:") + offsetText(standard));
        line(out, QStringLiteral("TZOFFSETTO:") + offsetText(daylight));
        line(out, QStringLiteral("END:DAYLIGHT"));
        line(out, QStringLiteral("BEGIN:STANDARD"));
        line(out, QStringLiteral("DTSTART:") + onset(city.dstEnd()));
        line(out, QStringLiteral("RRULE:") + dstRecurrence(city.dstEnd()));
        line(out, QStringLiteral("TZOFFSETFROM:") + offsetText(daylight));
        line(out, QStringLiteral("TZOFFSETTO:") + offsetText(standard));
        line(out, QStringLiteral("END:STANDARD"));
    }
    line(out, QStringLiteral("END:VTIMEZONE"));

    // stampGmt is already GMT, so the local formatter plus 'Z' gives the UTC DTSTAMP written into
    // every event.
    const QString stamp = localStamp(stampGmt) + QLatin1Char('Z');
    const DateTimeRec d = SecondsToDate(date);
    const int days = LastDayOfGregorianMonth(d.month, d.year);
    // Walks `days` consecutive days, 86400 seconds apart, from the value TimeResolution gives for
    // date.
    TimeValue day = TimeResolution(date, 4);
    // Shuruq is not in this list, so a day yields at most five events.
    const int prayers[] = {kFajr, kZohr, kAsr, kMaghrib, kIsha};
    for (int i = 0; i < days; ++i, day += 86400) {
        PrayerTimes times;
        Islam_DailyPrayerTimes(city, day, times, false, rules);
        for (int p : prayers) {
            // A time no rule could find is left out rather than placed at the epoch.
            if (times[p] == 0)
                continue;
            const QString start = localStamp(times[p]);
            line(out, QStringLiteral("BEGIN:VEVENT"));
            // The UID combines the event's YYYYMMDD (first eight characters of its stamp), the
            // lowercased prayer name and the city hash, so it is distinct per day, prayer and
            // city.
            line(out, QStringLiteral("UID:%1-%2-%3@salatrix")
                          .arg(start.left(8), texts::prayerName(p).toLower(), QString::fromLatin1(cityId)));
            line(out, QStringLiteral("DTSTAMP:") + stamp);
            // The local time is tagged with the VTIMEZONE above, so calendar programs apply the
            // offset and daylight rules themselves.
            line(out, QStringLiteral("DTSTART;TZID=%1:%2").arg(tzid, start));
            line(out, QStringLiteral("DURATION:PT15M"));
            line(out, QStringLiteral("SUMMARY:") + escaped(texts::prayerName(p)));
            line(out, QStringLiteral("LOCATION:") + escaped(name));
            // TRANSPARENT keeps the events from marking that time as busy.
            line(out, QStringLiteral("TRANSP:TRANSPARENT"));
            line(out, QStringLiteral("END:VEVENT"));
        }
    }
    line(out, QStringLiteral("END:VCALENDAR"));
    return out;
}

} // namespace salatrix
