/*
 * Builds the month table by running the daily prayer calculation once per day of the Gregorian
 * month, one row per day. It serializes those rows to a Mac Roman text file that is written
 * atomically. Conversion to Mac Roman tries, in order, a direct mapping, a spelled-out
 * replacement, and a compatibility decomposition with its marks dropped; failing all of them, it
 * writes '?'.
 */
#include "prayer/app/monthtable.h"

#include "platform/atomicfile.h"
#include "prayer/app/texts.h"
#include "prayer/astro/macroman.h"
#include "prayer/astro/sun.h"

#include <QHash>

namespace salatrix {

QString shortTimeText(TimeValue t) {
    const DateTimeRec d = SecondsToDate(t);
    return QStringLiteral("%1:%2")
        .arg(d.hour, 2, 10, QLatin1Char('0'))
        .arg(d.minute, 2, 10, QLatin1Char('0'));
}

std::vector<MonthTableRow> Qibla_CalculateMonthTable(const CityRecord& city, TimeValue date,
                                                     const PrayerRules& rules) {
    const DateTimeRec d = SecondsToDate(date);
    const int n = LastDayOfGregorianMonth(d.month, d.year);
    // One step per row: t starts from TimeResolution of date and advances 86400 seconds each day.
    TimeValue t = TimeResolution(date, 4);
    std::vector<MonthTableRow> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        MonthTableRow row;
        row.label = QStringLiteral("%1 %2").arg(i).arg(texts::gregorianMonth(d.month));
        PrayerTimes times;
        Islam_DailyPrayerTimes(city, t, times, false, rules);
        // Every index from kFajr to kIsha inclusive, so the columns follow the order of those
        // constants.
        for (int k = kFajr; k <= kIsha; ++k)
            row.times << shortTimeText(times[k]);
        rows.push_back(row);
        t += 86400;
    }
    return rows;
}

QByteArray monthTableExportData(const CityRecord& city, const std::vector<MonthTableRow>& rows) {
    QByteArray out;
    auto line = [&](const std::string& macRoman) {
        out.append(macRoman.data(), static_cast<qsizetype>(macRoman.size()));
        out.append('\n');
    };
    // GetLocationName already gives Mac Roman bytes, so it is written without conversion.
    line(GetLocationName(city, true));
    line(toMacRoman(texts::exportTitle()));
    line("");
    line(toMacRoman(texts::exportHeading()));
    for (const MonthTableRow& r : rows) {
        std::string s = toMacRoman(r.label);
        for (const QString& t : r.times) {
            // The label and times are joined by bare commas, with no quoting.
            s += ',';
            s += toMacRoman(t);
        }
        line(s);
    }
    return out;
}

platform::WriteResult Qibla_ExportMonthTableWriteData(const QString& path, const CityRecord& city,
                                                      const std::vector<MonthTableRow>& rows) {
    return platform::writeFileAtomically(path, monthTableExportData(city, rows));
}

std::string toMacRoman(const QString& text) {
    static const QHash<char32_t, const char*> spelled = {
        {U'ł', "l"},  {U'Ł', "L"}, {U'đ', "d"}, {U'Đ', "D"},  {U'ð', "d"},  {U'Ð', "D"}, {U'þ', "th"},
        {U'Þ', "Th"}, {U'ħ', "h"}, {U'Ħ', "H"}, {U'ŋ', "ng"}, {U'Ŋ', "Ng"}, {U'ə', "e"}, {U'Ə', "E"}};
    std::string out;
    // NFC first, so a letter followed by a combining accent becomes one code point that Mac Roman
    // may hold directly.
    const QList<uint> ucs = text.normalized(QString::NormalizationForm_C).toUcs4();
    for (uint cp : ucs) {
        const auto c = static_cast<char32_t>(cp);
        // A result of 0 means no mapping, except when the input is itself NUL, which is kept.
        if (const unsigned char m = unicodeToMacRoman(c); m != 0 || c == 0) {
            out.push_back(static_cast<char>(m));
            continue;
        }
        if (const auto it = spelled.find(c); it != spelled.end()) {
            out += it.value();
            continue;
        }
        bool kept = false;
        // NFKD splits, for example, ő into o plus a combining mark; the marks are skipped and each
        // base part that maps is kept.
        const QList<uint> parts = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD).toUcs4();
        for (uint p : parts) {
            if (QChar::category(p) == QChar::Mark_NonSpacing ||
                QChar::category(p) == QChar::Mark_SpacingCombining ||
                QChar::category(p) == QChar::Mark_Enclosing)
                continue;
            if (const unsigned char m = unicodeToMacRoman(static_cast<char32_t>(p)); m != 0) {
                out.push_back(static_cast<char>(m));
                kept = true;
            }
        }
        // A lone combining mark with nothing mappable is dropped instead of becoming '?'.
        if (!kept && QChar::category(cp) != QChar::Mark_NonSpacing)
            out.push_back('?');
    }
    return out;
}

QString fromMacRoman(std::string_view macRoman) {
    return QString::fromStdString(macRomanToUtf8(macRoman));
}

} // namespace salatrix
