// The month table: for a city and the Gregorian month of a date, one row per day with the day
// label and the six prayer times as short time texts; and its export file.
#pragma once

#include "prayer/astro/cityrecord.h"
#include "prayer/astro/prayertimes.h"
#include "prayer/astro/timevalue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace platform {
struct WriteResult;
}

namespace salatrix {

struct MonthTableRow {
    QString label;     // "1 March"
    QStringList times; // Fajr, Shuruq, Zohr, Asr, Maghrib, Isha as "HH:MM"
};

// The short time text of a local time value: 24-hour "HH:MM".
QString shortTimeText(TimeValue t);

// The rows of the month of `date` (a local time value); as many as the month has days.
std::vector<MonthTableRow> Qibla_CalculateMonthTable(const CityRecord& city, TimeValue date,
                                                     const PrayerRules& rules);

// The export file's content, Mac Roman, lines ended by LF: the city's name with its country,
// the title, an empty line, the column heading, then one line per day.
QByteArray monthTableExportData(const CityRecord& city, const std::vector<MonthTableRow>& rows);
// Writes the export file, replacing an existing one whole; a failure says why.
platform::WriteResult Qibla_ExportMonthTableWriteData(const QString& path, const CityRecord& city,
                                                      const std::vector<MonthTableRow>& rows);

// Mac Roman text of a Unicode string: letters Mac Roman lacks lose their accents (ő to o) or are
// spelled out (ł to l); anything else becomes '?'.
std::string toMacRoman(const QString& text);
QString fromMacRoman(std::string_view macRoman);

} // namespace salatrix
