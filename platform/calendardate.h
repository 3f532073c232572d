// Calendar dates: an instant with millisecond precision seen in the local time zone, with a
// display format. Formats are strftime-style with these conversions:
//   %Y year (4 digits)  %y year (2 digits)  %m month 01-12  %d day 01-31  %e day without a
//   leading zero  %H hour 00-23  %I hour 01-12  %M minute  %S second  %F milliseconds (3 digits)
//   %p AM/PM  %b %B abbreviated and full month name  %a %A abbreviated and full weekday name
//   %j day of the year 001-366  %x the date as "%m/%d/%y"  %X the time as "%H:%M:%S"
//   %c "%a %b %e %H:%M:%S %Y"  %Z zone abbreviation  %z offset "+hhmm"  %% a percent sign
// Month and day names are English.
#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace platform {

class CalendarDate {
public:
    // The default format, used by description() when none was set.
    static inline const char* const defaultFormat = "%Y-%m-%d %H:%M:%S %z";

    CalendarDate(); // 2001-01-01 00:00:00 GMT, the archive's reference date
    explicit CalendarDate(const QDateTime& dt, QString format = {});
    static CalendarDate fromMSecsSinceEpoch(qint64 ms, QString format = {});
    static CalendarDate fromSecondsSince2001(double seconds, QString format = {});
    // A local wall-clock time. Out-of-range components are normalised (month 13 is January of
    // the next year, day 0 the last day of the previous month).
    static CalendarDate fromLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                  int msec = 0, QString format = {});

    qint64 msecsSinceEpoch() const { return ms_; }
    double secondsSince2001() const;
    QDateTime toDateTime() const; // local time

    const QString& calendarFormat() const { return format_; }
    void setCalendarFormat(const QString& format) { format_ = format; }

    // Components in the local time zone.
    int year() const;
    int month() const; // 1-12
    int day() const;   // 1-31
    int hour() const;  // 0-23
    int minute() const;
    int second() const;
    int millisecond() const;
    int dayOfWeek() const; // 0 Sunday ... 6 Saturday
    int dayOfYear() const; // 1-366

    QString description() const; // formatted with calendarFormat() (the default when empty)
    QString toString(const QString& format) const;

    // The same in a zone object made once (QTimeZone::systemTimeZone() is the local zone), for
    // work over many dates: the local conversions above look the system's zone up at every call.
    QDateTime toDateTime(const QTimeZone& zone) const;
    QString toString(const QString& format, const QTimeZone& zone) const;

    // Parses text written in the given format. When that fails and naturalLanguage is set,
    // also accepts "today", "tomorrow", "yesterday", "now", weekday names ("monday",
    // "next monday", "last friday"), ISO dates ("2024-03-15", with an optional time), numeric
    // dates ("3/15/2024", "15.3.2024") and month names ("March 15, 2024", "15 Mar 2024").
    // Relative forms count from reference. Fields the text does not give come from reference's
    // midnight for dates. The result carries the given format.
    // In detail: the format is tried first (names case-insensitive, %d and %e with one or two
    // digits, blanks around the text ignored; a day that does not exist, such as 30 February,
    // fails). Date fields above the most significant one the text gives come from reference's
    // local date, those below it start at their first value ("Mar 2024" is 1 March, "15 Mar"
    // falls in reference's year); a time not given is midnight. "now" is reference's instant;
    // every other form without a time of day is local midnight of its day. A bare weekday is
    // today when today is that day, else the next one; "next monday" is the first Monday after
    // today, "last friday" the last Friday before today. Numeric dates with "/" are month first
    // ("3/15/2024"), with "." day first ("15.3.2024"); two-digit years are 1969-2068. Any of the
    // forms may end in a time of day ("14:30", "at 5pm", "noon", ISO "T14:30:05Z").
    static std::optional<CalendarDate> parse(const QString& text, const QString& format,
                                             const CalendarDate& reference, bool naturalLanguage = true);

    // Calendar arithmetic by components, in local time: years and months first (a day that
    // does not exist in the target month becomes the month's last day), then days, then the
    // time of day.
    // Years, months and days keep the wall-clock time across a change of summer time; hours,
    // minutes and seconds are elapsed time added to the result.
    CalendarDate dateByAdding(int years, int months, int days, int hours = 0, int minutes = 0,
                              int seconds = 0) const;
    CalendarDate addSeconds(double seconds) const;
    // Whole days from this date to other, counted as elapsed local calendar time (negative
    // when other is earlier); a day is whole when its hour, minute and second are reached.
    int daysTo(const CalendarDate& other) const;

    bool operator==(const CalendarDate& o) const { return ms_ == o.ms_; }
    auto operator<=>(const CalendarDate& o) const { return ms_ <=> o.ms_; }

private:
    qint64 ms_ = 978307200000LL;
    QString format_;
};

} // namespace platform
