/*
 * Implements the headless subcommands: times, month, qibla, find, hijri and gregorian. Each run
 * function parses its arguments with parseArgs against its own list of known options. Commands
 * that need a place go through chooseCity, which builds a CityRecord from --lat/--lon/--gmt-offset
 * or looks a name up in the atlas it opens. Settings come from readPrefs, the core computes the
 * answer, and the result is printed as tab-separated "name\tvalue" lines. Each function returns
 * kOk, kBadInput for values that are wrong or not found, or kUsage for a misused command line.
 */
#include "prayer/commands.h"

#include "platform/atomicfile.h"
#include "platform/preferences.h"
#include "prayer/app/citylookup.h"
#include "prayer/app/generalprefs.h"
#include "prayer/app/monitor.h"
#include "prayer/app/monthtable.h"
#include "prayer/app/texts.h"
#include "prayer/astro/macroman.h"
#include "prayer/astro/qibla.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <optional>

namespace salatrix {

namespace {

using platform::CommandIO;

// Process exit codes: 0 for success, 1 for a bad or unknown value, 2 for a malformed command line,
// as the tests expect.
constexpr int kOk = 0;
constexpr int kBadInput = 1;
constexpr int kUsage = 2;

// Arguments: positional words and "--name value" or "--name=value" options, the last one given
// counting.
struct Args {
    // Words that are not options, in order; for times and qibla they are joined into the city
    // name.
    QStringList positional;
    // Maps each option name to its last given value.
    QHash<QString, QString> options;
    // Set by the platform parser when something is wrong, such as an unknown option; when empty,
    // the parse succeeded.
    QString error;
};

// Marks every known name as taking one value and as repeatable, so giving an option twice is not
// an error. Only values.last() is kept, so "--asr 1 --asr 2" yields 2.
Args parseArgs(const QStringList& args, const QStringList& known) {
    platform::OptionSpec accepted;
    for (const QString& name : known)
        accepted.values[name] = 1;
    accepted.repeatable = known;
    const platform::ParsedArguments p = platform::parseArguments(args, accepted);
    Args a{p.positional, {}, p.error};
    for (const auto& [name, values] : p.values)
        a.options.insert(name, values.last());
    return a;
}

// Checks only the shape: a 1 to 5 digit year, then 1 to 2 digits each for month and day.
// "2005-02-30" passes here, so callers must check the range afterwards.
std::optional<DateTimeRec> parseDate(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^(\\d{1,5})-(\\d{1,2})-(\\d{1,2})$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    DateTimeRec d;
    d.year = m.captured(1).toInt();
    d.month = m.captured(2).toInt();
    d.day = m.captured(3).toInt();
    return d;
}

// Year 1 to 9999 and a day within the month. The tests' 2005-02-30 and 2026-13-01 fail here.
bool validGregorian(const DateTimeRec& d) {
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= LastDayOfGregorianMonth(d.month, d.year);
}

// Returns nullopt for text that is not an integer or that lies outside the inclusive range
// low..high.
std::optional<int> parseInt(const QString& text, int low, int high) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low || v > high)
        return std::nullopt;
    return v;
}

std::optional<double> parseDouble(const QString& text, double low, double high) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < low || v > high)
        return std::nullopt;
    return v;
}

// "5", "-3.5", "+5:45" as seconds; no real place is more than 14 hours from GMT.
std::optional<int> parseOffset(const QString& text) {
    // The h:mm form. The sign is captured apart from the magnitude, so the limit check below holds
    // both ways.
    static const QRegularExpression hm(QStringLiteral("^([+-]?)(\\d{1,2}):(\\d{2})$"));
    if (const auto m = hm.match(text); m.hasMatch()) {
        // For example, "5:45" gives 5*3600 + 45*60 = 20700 seconds.
        const int v = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60;
        // "5:60" fails on its minutes. By the tests, "14:00" passes and "14:30" or "+15:00" fail
        // on the total.
        if (m.captured(3).toInt() > 59 || v > kLargestGmtOffset)
            return std::nullopt;
        return m.captured(1) == QLatin1String("-") ? -v : v;
    }
    // Decimal hours: "-3.5" gives -12600 seconds. "-14.5" is outside -14..14, so nothing matches
    // and nullopt is returned.
    if (const auto h = parseDouble(text, -14, 14))
        return static_cast<int>(std::lround(*h * 3600));
    return std::nullopt;
}

// A daylight saving rule: "Mm.w.d[/h[:mm]]" as in a POSIX TZ string (w 1-5, 5 the last; d 0-6
// from Sunday) or "m-d[/h[:mm]]" for a fixed date.
std::optional<std::uint32_t> parseRule(const QString& text) {
    // Weekly form: month, week 1-5, weekday 0-6, and an optional hour and minute.
    static const QRegularExpression weekly(
        QStringLiteral("^M(\\d{1,2})\\.([1-5])\\.([0-6])(?:/(\\d{1,2})(?::(\\d{2}))?)?$"));
    // Fixed form: month-day, and an optional hour and minute.
    static const QRegularExpression fixed(
        QStringLiteral("^(\\d{1,2})-(\\d{1,2})(?:/(\\d{1,2})(?::(\\d{2}))?)?$"));
    if (const auto m = weekly.match(text); m.hasMatch()) {
        // The TZ weekday counts Sunday as 0; the +1 makes it 1-based before it reaches
        // DSTRule::nthWeekday.
        const int month = m.captured(1).toInt(), week = m.captured(2).toInt(),
                  weekday = m.captured(3).toInt() + 1;
        // With no time given, the change falls at 2:00, as in POSIX TZ rules.
        const int hour = m.captured(4).isEmpty() ? 2 : m.captured(4).toInt();
        const int minute = m.captured(5).toInt();
        if (month < 1 || month > 12 || hour > 31 || minute > 59)
            return std::nullopt;
        // Week 5 means the last such weekday in the month. For weeks 1-4 the last argument is
        // 7*(week-1); for example, "M3.2.0" passes 7.
        return week == 5 ? DSTRule::nthWeekday(5, weekday, month, hour, minute).encode()
                         : DSTRule::nthWeekday(1, weekday, month, hour, minute, 7 * (week - 1)).encode();
    }
    if (const auto m = fixed.match(text); m.hasMatch()) {
        const int month = m.captured(1).toInt(), day = m.captured(2).toInt();
        const int hour = m.captured(3).isEmpty() ? 2 : m.captured(3).toInt();
        const int minute = m.captured(4).toInt();
        if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 31 || minute > 59)
            return std::nullopt;
        // The day is first checked only against 1..31. DSTRuleFitsItsMonth then refuses days the
        // month lacks: the tests accept "2-29" but refuse "2-30" and "9-31".
        const std::uint32_t rule = DSTRule::fixedDay(month, day, hour, minute).encode();
        if (!DSTRuleFitsItsMonth(rule))
            return std::nullopt; // 31 April, 30 February
        return rule;
    }
    return std::nullopt;
}

// Rounds to whole arc-seconds and then splits. For example, -63.57 gives 228852 s, which is 63°
// 34′ 12″ with the negative flag set.
std::uint32_t packDegrees(double v) {
    const double a = std::fabs(v);
    const long total = std::lround(a * 3600);
    return PackAngle({static_cast<int>(total / 3600), static_cast<int>((total % 3600) / 60),
                      static_cast<int>(total % 60), v < 0});
}

// Reads the stored general settings. The defaults come from the engine, which is nullptr when no
// atlas was opened, and from the system time-zone id.
GeneralPrefs readPrefs(AtlasEngine* engine) {
    platform::PreferencesStore store(QStringLiteral("Salatrix"));
    return Prefs_ReadGeneralPrefs(store, userPrefsDefaults(engine, QTimeZone::systemTimeZoneId()));
}

// An empty city means the command stops, and exitCode says why: kBadInput or kUsage.
struct CityChoice {
    std::optional<CityRecord> city;
    int exitCode = kOk;
};

// Atlas_InitEngine runs at once. Any problem with the files is left in problem() for the caller to
// check, not thrown.
std::unique_ptr<AtlasEngine> openAtlas() {
    auto engine = std::make_unique<AtlasEngine>(defaultAtlasLocation(), false);
    engine->Atlas_InitEngine();
    return engine;
}

// The atlas for a command that looks cities up: nullptr (the reason printed) when its files are
// missing or damaged, so that a damaged atlas is not taken for a city it lacks.
std::unique_ptr<AtlasEngine> openWholeAtlas(CommandIO& io) {
    auto engine = openAtlas();
    if (!engine->problem().isEmpty()) {
        io.err << QStringLiteral("salatrix: %1\n").arg(engine->problem());
        return nullptr;
    }
    return engine;
}

// The city of a command: a name in the atlas (which it opens into `engine`), or coordinates and
// a time zone given as options.
CityChoice chooseCity(const Args& a, std::unique_ptr<AtlasEngine>& engine, CommandIO& io) {
    // Either --lat or --lon alone selects coordinate mode. The other one is then an empty string,
    // which parseDouble refuses.
    CityChoice r;
    if (a.options.contains(QStringLiteral("lat")) || a.options.contains(QStringLiteral("lon"))) {
        const auto lat = parseDouble(a.options.value(QStringLiteral("lat")), -90, 90);
        const auto lon = parseDouble(a.options.value(QStringLiteral("lon")), -180, 180);
        // Without --gmt-offset the place is put at GMT+0.
        const auto offset = parseOffset(a.options.value(QStringLiteral("gmt-offset"), QStringLiteral("0")));
        if (!lat || !lon || !offset) {
            io.err << QStringLiteral(
                "salatrix: --lat, --lon and --gmt-offset need numbers in range (the offset "
                "at most 14:00 either way)\n");
            r.exitCode = kBadInput;
            return r;
        }
        CityRecord c;
        // The name is the coordinates to four decimals, for example "44.6500, -63.5700".
        c.setCityName(QStringLiteral("%1, %2").arg(*lat, 0, 'f', 4).arg(*lon, 0, 'f', 4).toStdString());
        c.setLatitude(packDegrees(*lat));
        c.setLongitude(packDegrees(*lon));
        c.setGmtOffset(*offset);
        const bool hasStart = a.options.contains(QStringLiteral("dst-start"));
        // Exactly one of the two rule options is a usage error (kUsage), unlike a badly written
        // rule, which is kBadInput.
        if (hasStart != a.options.contains(QStringLiteral("dst-end"))) {
            io.err << QStringLiteral("salatrix: give both --dst-start and --dst-end\n");
            r.exitCode = kUsage;
            return r;
        }
        if (hasStart) {
            const auto start = parseRule(a.options.value(QStringLiteral("dst-start")));
            const auto end = parseRule(a.options.value(QStringLiteral("dst-end")));
            if (!start || !end) {
                io.err << QStringLiteral(
                    "salatrix: a rule is \"Mm.w.d[/h[:mm]]\" or \"m-d[/h[:mm]]\" on a day of "
                    "the month\n");
                r.exitCode = kBadInput;
                return r;
            }
            c.setDstStart(*start);
            c.setDstEnd(*end);
            // A place given by its rules always shifts by one hour in summer.
            c.setDstShift(3600);
        }
        r.city = c;
        return r;
    }
    // With no coordinates and no name there is nothing to look up, so this is a usage error.
    if (a.positional.isEmpty()) {
        io.err << QStringLiteral("salatrix: name a city, or give --lat, --lon and --gmt-offset\n");
        r.exitCode = kUsage;
        return r;
    }
    // A name in several words, such as New York City given unquoted, arrives as separate
    // positional words.
    const QString name = a.positional.join(QLatin1Char(' '));
    // The atlas is opened only here, so a damaged atlas never blocks a place given by coordinates.
    engine = openWholeAtlas(io);
    if (!engine) {
        r.exitCode = kBadInput;
        return r;
    }
    // Both texts are converted to Mac Roman before the lookup. When --country is absent it passes
    // an empty string.
    r.city = findCity(*engine, toMacRoman(name), toMacRoman(a.options.value(QStringLiteral("country"))));
    if (!r.city) {
        io.err << QStringLiteral("salatrix: no city \"%1\" in the atlas\n").arg(name);
        r.exitCode = kBadInput;
    }
    return r;
}

// For example, "10 Safar 1426".
QString islamicText(const IslamicDate& i) {
    return QStringLiteral("%1 %2 %3").arg(i.day).arg(texts::islamicMonth(i.month)).arg(i.year);
}

// For example, -10800 seconds gives "GMT-3:00". The minutes are zero-padded to two digits, and
// zero gives "GMT+0:00".
QString offsetText(int seconds) {
    const int a = std::abs(seconds);
    return QStringLiteral("GMT%1%2:%3")
        .arg(seconds < 0 ? '-' : '+')
        .arg(a / 3600)
        .arg((a % 3600) / 60, 2, 10, QLatin1Char('0'));
}

// Without --shift, the stored calendar shift is used. With it, a value outside -30..30 or a
// non-number sets bad and returns nullopt, so callers must test bad before using the result.
std::optional<int> shiftOption(const Args& a, const GeneralPrefs& prefs, bool& bad) {
    if (!a.options.contains(QStringLiteral("shift")))
        return prefs.calendarShiftDays();
    const auto s = parseInt(a.options.value(QStringLiteral("shift")), -30, 30);
    bad = !s;
    return s;
}

int runTimes(const QStringList& argv, CommandIO& io) {
    // Lists every option times accepts, the city options included. Any other option fails the
    // parse.
    const Args a =
        parseArgs(argv, {QStringLiteral("country"), QStringLiteral("date"), QStringLiteral("fajr-isha"),
                         QStringLiteral("asr"), QStringLiteral("high-lat"), QStringLiteral("lat"),
                         QStringLiteral("lon"), QStringLiteral("gmt-offset"), QStringLiteral("dst-start"),
                         QStringLiteral("dst-end"), QStringLiteral("shift")});
    if (!a.error.isEmpty()) {
        io.err << QStringLiteral("salatrix times: %1\n").arg(a.error);
        return kUsage;
    }
    std::unique_ptr<AtlasEngine> engine;
    const CityChoice choice = chooseCity(a, engine, io);
    if (!choice.city)
        return choice.exitCode;
    const CityRecord& city = *choice.city;
    // engine stays null when the place was given by coordinates.
    const GeneralPrefs prefs = readPrefs(engine.get());
    // The options below change only this copy of the stored rules.
    PrayerRules rules = prefs.rules();
    if (a.options.contains(QStringLiteral("fajr-isha"))) {
        const QString v = a.options.value(QStringLiteral("fajr-isha"));
        if (v != QLatin1String("15") && v != QLatin1String("18")) {
            io.err << QStringLiteral("salatrix times: --fajr-isha is 15 or 18\n");
            return kBadInput;
        }
        // 15 maps to rule 1 and 18 to rule 2. Any other text, "16" included, is refused.
        rules.lowLatRule = v == QLatin1String("15") ? 1 : 2;
    }
    if (a.options.contains(QStringLiteral("asr"))) {
        const auto v = parseInt(a.options.value(QStringLiteral("asr")), 1, 2);
        if (!v) {
            io.err << QStringLiteral("salatrix times: --asr is 1 or 2\n");
            return kBadInput;
        }
        rules.asrRule = *v;
    }
    if (a.options.contains(QStringLiteral("high-lat"))) {
        const auto v = parseInt(a.options.value(QStringLiteral("high-lat")), 1, 3);
        if (!v) {
            io.err << QStringLiteral("salatrix times: --high-lat is 1, 2 or 3\n");
            return kBadInput;
        }
        rules.highLatRule = *v;
    }
    bool badShift = false;
    const auto shift = shiftOption(a, prefs, badShift);
    if (badShift) {
        io.err << QStringLiteral("salatrix times: --shift is a number of days from -30 to 30\n");
        return kBadInput;
    }
    // By default the day is today at the city, taken from the GMT clock converted to the city's
    // local time.
    TimeValue day = TimeResolution(GMTToLocal(city, clockGmtNow()), 3);
    if (a.options.contains(QStringLiteral("date"))) {
        const auto d = parseDate(a.options.value(QStringLiteral("date")));
        if (!d || !validGregorian(*d)) {
            io.err << QStringLiteral("salatrix times: the date is YYYY-MM-DD\n");
            return kBadInput;
        }
        // --date replaces the day only after it passes validGregorian.
        day = DateToSeconds(*d);
    }
    PrayerTimes times;
    Islam_DailyPrayerTimes(city, day, times, false, rules);
    QString out;
    // Six rows, kFajr through kIsha, as "name\ttime".
    for (int i = kFajr; i <= kIsha; ++i)
        out += QStringLiteral("%1\t%2\n").arg(texts::prayerName(i), shortTimeText(times[i]));
    out += QStringLiteral("Qibla\t%1\u00B0\n")
               .arg(QString::fromStdString(QiblaDegreesText(DirectionOfMecca(city))));
    out +=
        QStringLiteral("Islamic date\t%1\n").arg(islamicText(GregorianToIslamic(SecondsToDate(day), *shift)));
    out += QStringLiteral("City\t%1\n").arg(fromMacRoman(GetLocationName(city, true)));
    // The legal time at noon: the city's zone's, or its record's.
    const TimeValue noon = day + 12 * 3600;
    const bool summer = DaylightSavingTime(city, noon);
    out += QStringLiteral("Time zone\t%1%2\n")
               .arg(offsetText(static_cast<int>(noon - LocalToGMT(city, noon))),
                    summer ? QStringLiteral(" (daylight saving time)") : QString());
    io.out << out;
    return kOk;
}

int runMonth(const QStringList& argv, CommandIO& io) {
    const Args a =
        parseArgs(argv, {QStringLiteral("country"), QStringLiteral("output"), QStringLiteral("lat"),
                         QStringLiteral("lon"), QStringLiteral("gmt-offset"), QStringLiteral("dst-start"),
                         QStringLiteral("dst-end")});
    if (!a.error.isEmpty() || a.positional.isEmpty()) {
        io.err << QStringLiteral("salatrix month: %1\n")
                      .arg(a.error.isEmpty() ? QStringLiteral("give a month") : a.error);
        return kUsage;
    }
    Args cityArgs = a;
    // The last positional word is the month and the rest name the city, so "Mecca 2024-02" splits
    // into the city "Mecca" and the month "2024-02".
    const QString monthText = cityArgs.positional.takeLast();
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{1,2})$"));
    const auto m = re.match(monthText);
    // Needs exactly four year digits. "2026-1x" fails the pattern, and month 13 fails the range.
    if (!m.hasMatch() || m.captured(2).toInt() < 1 || m.captured(2).toInt() > 12) {
        io.err << QStringLiteral("salatrix month: the month is YYYY-MM\n");
        return kBadInput;
    }
    std::unique_ptr<AtlasEngine> engine;
    const CityChoice choice = chooseCity(cityArgs, engine, io);
    if (!choice.city)
        return choice.exitCode;
    // The table uses the stored rules, because month takes no rule options.
    const GeneralPrefs prefs = readPrefs(engine.get());
    DateTimeRec d;
    d.year = m.captured(1).toInt();
    d.month = m.captured(2).toInt();
    const auto rows = Qibla_CalculateMonthTable(*choice.city, DateToSeconds(d), prefs.rules());
    // With --output the export is written to the file and nothing is printed. Any write error
    // becomes kBadInput.
    if (a.options.contains(QStringLiteral("output"))) {
        const auto result =
            Qibla_ExportMonthTableWriteData(a.options.value(QStringLiteral("output")), *choice.city, rows);
        if (!result.ok) {
            io.err << QStringLiteral("salatrix month: %1\n").arg(result.error);
            return kBadInput;
        }
        return kOk;
    }
    // Without --output the same export text is printed, converted from Mac Roman.
    io.out << fromMacRoman(monthTableExportData(*choice.city, rows).toStdString());
    return kOk;
}

int runQibla(const QStringList& argv, CommandIO& io) {
    const Args a = parseArgs(argv, {QStringLiteral("country"), QStringLiteral("unit"), QStringLiteral("lat"),
                                    QStringLiteral("lon"), QStringLiteral("gmt-offset")});
    if (!a.error.isEmpty()) {
        io.err << QStringLiteral("salatrix qibla: %1\n").arg(a.error);
        return kUsage;
    }
    // km is the default. The unit text is printed as given after the distance.
    const QString unitText = a.options.value(QStringLiteral("unit"), QStringLiteral("km"));
    int unit = kKilometres;
    if (unitText == QLatin1String("mi"))
        unit = kMiles;
    else if (unitText == QLatin1String("nm"))
        unit = kNauticalMiles;
    else if (unitText != QLatin1String("km")) {
        io.err << QStringLiteral("salatrix qibla: --unit is km, mi or nm\n");
        return kBadInput;
    }
    std::unique_ptr<AtlasEngine> engine;
    const CityChoice choice = chooseCity(a, engine, io);
    if (!choice.city)
        return choice.exitCode;
    const Coordinates c = TranslateCoordinates(*choice.city);
    const double direction = DirectionOfMecca(*choice.city);
    // A distance from the city to the Kaaba's fixed coordinates, in the chosen unit.
    const double distance = Distance(c.latitude, c.longitude, kKaabaLatitude, kKaabaLongitude, unit);
    io.out << QStringLiteral("Qibla\t%1\u00B0\nDistance\t%2 %3\nCity\t%4\n")
                  .arg(direction, 0, 'f', 1)
                  .arg(distance, 0, 'f', 1)
                  .arg(unitText, fromMacRoman(GetLocationName(*choice.city, true)));
    return kOk;
}

int runFind(const QStringList& argv, CommandIO& io) {
    const Args a = parseArgs(argv, {QStringLiteral("by")});
    if (!a.error.isEmpty() || a.positional.isEmpty()) {
        io.err << QStringLiteral("salatrix find: %1\n")
                      .arg(a.error.isEmpty() ? QStringLiteral("give a text") : a.error);
        return kUsage;
    }
    const QString by = a.options.value(QStringLiteral("by"), QStringLiteral("city"));
    if (by != QLatin1String("city") && by != QLatin1String("country")) {
        io.err << QStringLiteral("salatrix find: --by is city or country\n");
        return kUsage;
    }
    auto engine = openWholeAtlas(io);
    if (!engine)
        return kBadInput;
    // Sorting by country makes the query match country names, so "new z" finds the cities of New
    // Zealand.
    if (by == QLatin1String("country"))
        engine->setSortField(SortField::Country);
    // Several words are joined with spaces into one prefix.
    engine->DB_Query(toMacRoman(a.positional.join(QLatin1Char(' '))));
    QString out;
    // The inclusive loop from queryFirst to queryLast runs only when the query matched something.
    if (engine->queryCount() > 0) {
        for (std::size_t p = engine->queryFirst(); p <= engine->queryLast(); ++p) {
            const CityRecord c = engine->DB_ReadWideIndexedRecord(p);
            const Coordinates k = TranslateCoordinates(c);
            out +=
                QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(fromMacRoman(GetLocationName(c, false)),
                         fromMacRoman(
                             std::string_view(c.countryField()).substr(0, FindFieldLength(c.countryField()))))
                    .arg(k.latitude, 0, 'f', 4)
                    .arg(k.longitude, 0, 'f', 4);
            // Output is flushed whenever it passes 65536 characters, so a broad query such as "a"
            // is written out in parts.
            if (out.size() > 1 << 16) {
                io.out << out;
                out.clear();
            }
        }
    }
    io.out << out;
    return kOk;
}

int runConvert(const QStringList& argv, bool toIslamic, CommandIO& io) {
    // Only --shift is known, and exactly one positional date is required.
    const Args a = parseArgs(argv, {QStringLiteral("shift")});
    const QString name = toIslamic ? QStringLiteral("hijri") : QStringLiteral("gregorian");
    if (!a.error.isEmpty() || a.positional.size() != 1) {
        io.err << QStringLiteral("salatrix %1: %2\n")
                      .arg(name, a.error.isEmpty() ? QStringLiteral("give one date") : a.error);
        return kUsage;
    }
    bool badShift = false;
    // No atlas is needed for calendars, so the defaults get a null engine.
    const auto shift = shiftOption(a, readPrefs(nullptr), badShift);
    const auto d = parseDate(a.positional.first());
    if (badShift || !d) {
        io.err
            << QStringLiteral("salatrix %1: the date is YYYY-MM-DD and --shift a number of days\n").arg(name);
        return kBadInput;
    }
    if (toIslamic) {
        // Only the Gregorian input is checked here; an Islamic input is checked against its own
        // month lengths below.
        if (!validGregorian(*d)) {
            io.err << QStringLiteral("salatrix hijri: no such date\n");
            return kBadInput;
        }
        const IslamicDate i = GregorianToIslamic(*d, *shift);
        io.out << QStringLiteral("%1-%2-%3\t%4\n")
                      .arg(i.year, 4, 10, QLatin1Char('0'))
                      .arg(i.month, 2, 10, QLatin1Char('0'))
                      .arg(i.day, 2, 10, QLatin1Char('0'))
                      .arg(islamicText(i));
        return kOk;
    }
    // The parsed numbers are reused as an Islamic date. For example, "1426-02-30" fails because
    // Safar's last day, from LastDayOfIslamicMonth, is below 30.
    const IslamicDate i{d->year, d->month, d->day};
    if (i.year < 1 || i.year > 9999 || i.month < 1 || i.month > 12 || i.day < 1 ||
        i.day > LastDayOfIslamicMonth(i.month, i.year)) {
        io.err << QStringLiteral("salatrix gregorian: no such Islamic date\n");
        return kBadInput;
    }
    // The shift is applied the other way from hijri, so "1426-02-12" with shift 2 comes back as
    // 2005-03-21.
    const DateTimeRec g = IslamicToGregorian(i, *shift);
    io.out << QStringLiteral("%1-%2-%3\t%4 %5 %6\n")
                  .arg(g.year, 4, 10, QLatin1Char('0'))
                  .arg(g.month, 2, 10, QLatin1Char('0'))
                  .arg(g.day, 2, 10, QLatin1Char('0'))
                  .arg(g.day)
                  .arg(texts::gregorianMonth(g.month))
                  .arg(g.year);
    return kOk;
}

} // namespace

// Each entry gives the name, usage text, summary and handler for the platform's dispatcher. The
// two calendar commands share runConvert through lambdas that fix the direction.
std::vector<platform::Subcommand> subcommands() {
    return {
        {QStringLiteral("times"),
         QStringLiteral(
             "CITY [--country NAME] [--date YYYY-MM-DD] [--fajr-isha 15|18] [--asr 1|2] [--high-lat 1|2|3] "
             "[--shift N] | --lat DEG --lon DEG --gmt-offset HOURS [--dst-start RULE --dst-end RULE]"),
         QStringLiteral("the six times of a day, the qibla and the Islamic date"), runTimes},
        {QStringLiteral("month"), QStringLiteral("CITY YYYY-MM [--country NAME] [--output FILE]"),
         QStringLiteral("the month table, as the export file"), runMonth},
        {QStringLiteral("qibla"), QStringLiteral("CITY [--country NAME] [--unit km|mi|nm]"),
         QStringLiteral("the direction of Mecca and the distance to it"), runQibla},
        {QStringLiteral("find"), QStringLiteral("TEXT [--by city|country]"),
         QStringLiteral("the atlas's cities whose name begins with TEXT"), runFind},
        {QStringLiteral("hijri"), QStringLiteral("YYYY-MM-DD [--shift N]"),
         QStringLiteral("the Islamic date of a Gregorian date"),
         [](const QStringList& a, CommandIO& io) { return runConvert(a, true, io); }},
        {QStringLiteral("gregorian"), QStringLiteral("YYYY-MM-DD [--shift N]"),
         QStringLiteral("the Gregorian date of an Islamic date"),
         [](const QStringList& a, CommandIO& io) { return runConvert(a, false, io); }},
    };
}

} // namespace salatrix
