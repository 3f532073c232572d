// What Salatrix users wait for: the prayer times of many days (the month table, the monitor,
// every qibla window each minute) and the atlas list answering a search as they type.
//
// BM_CityDaysVersusAdhan is the figure: city-days of six prayer times per second, Salatrix
// against the adhan package (4.4.6, on node: bench/salatrix_peers) computing the same places and
// days in the same run, as a ratio, for three sizes of work. BM_DailyPrayerTimes computes a
// year of a few cities as the program does, BM_SixRulesOneByOne the same six times rule by rule,
// BM_MonthTables month tables. Items are city-days.
#include "prayer/astro/prayertimes.h"
#include "prayer/astro/sun.h"
#include "prayer/atlas/atlasengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>

using namespace salatrix;

namespace {

CityRecord city(int latD, int latM, bool south, int lonD, int lonM, bool west, int offsetHours) {
    CityRecord c;
    c.setLatitude(PackAngle({latD, latM, 0, south}));
    c.setLongitude(PackAngle({lonD, lonM, 0, west}));
    c.setGmtOffset(offsetHours * 3600);
    return c;
}

const std::vector<CityRecord>& cities() {
    static const std::vector<CityRecord> list = {
        city(21, 25, false, 39, 49, false, 3),  // Mecca
        city(51, 30, false, 0, 7, true, 0),     // London (high-latitude rules in summer)
        city(40, 43, false, 74, 0, true, -5),   // New York
        city(33, 52, true, 151, 12, false, 10), // Sydney
        city(59, 55, false, 10, 45, false, 1),  // Oslo
        city(-0, 0, false, 36, 49, false, 3),   // Nairobi's longitude on the equator
    };
    return list;
}

TimeValue firstDay();

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Places below 48 degrees, where neither program applies a high-latitude rule; each with its
// standard time.
struct Place {
    const char* name;
    double lat;
    double lon;
    int offsetHours;
};
const Place kPlaces[] = {
    {"Mecca", 21.4225, 39.8262, 3},          {"Jakarta", -6.2146, 106.8451, 7},
    {"Cairo", 30.0444, 31.2357, 2},          {"New York", 40.7128, -74.0060, -5},
    {"Sydney", -33.8688, 151.2093, 10},      {"Lagos", 6.5244, 3.3792, 1},
    {"Karachi", 24.8607, 67.0011, 5},        {"Istanbul", 41.0082, 28.9784, 3},
    {"Los Angeles", 34.0522, -118.2437, -8}, {"Cape Town", -33.9249, 18.4241, 2},
    {"Kuala Lumpur", 3.1390, 101.6869, 8},   {"Buenos Aires", -34.6037, -58.3816, -3},
    {"Tokyo", 35.6762, 139.6503, 9},         {"Quito", -0.1807, -78.4678, -5},
};

std::uint32_t packDegrees(double v) {
    const long total = std::lround(std::fabs(v) * 3600);
    return PackAngle({static_cast<int>(total / 3600), static_cast<int>(total % 3600 / 60),
                      static_cast<int>(total % 60), v < 0});
}

CityRecord placeRecord(const Place& p) {
    CityRecord c;
    c.setLatitude(packDegrees(p.lat));
    c.setLongitude(packDegrees(p.lon));
    c.setGmtOffset(p.offsetHours * 3600);
    return c;
}

// The peer's city-days per CPU second over every place for `days` days from 1 January 2026, or
// a negative number (and why) when it cannot run.
double adhanCityDaysPerSecond(int days, std::string& why) {
    const QString peers = QStringLiteral(SALATRIX_PEERS_DIR);
    if (!QFileInfo::exists(peers + QStringLiteral("/node_modules/adhan/package.json"))) {
        QProcess npm;
        npm.setWorkingDirectory(peers);
        npm.start(QStringLiteral("npm"), {QStringLiteral("ci"), QStringLiteral("--silent"),
                                          QStringLiteral("--no-audit"), QStringLiteral("--no-fund")});
        if (!npm.waitForFinished(300000) || npm.exitCode() != 0) {
            why = "npm ci in bench/salatrix_peers failed (are node and npm installed?)";
            return -1;
        }
    }
    QJsonArray input;
    for (const Place& p : kPlaces) {
        for (int d = 0; d < days; ++d) {
            const DateTimeRec date = SecondsToDate(firstDay() + TimeValue{d} * 86400);
            input.append(QJsonObject{{QStringLiteral("lat"), p.lat},
                                     {QStringLiteral("lon"), p.lon},
                                     {QStringLiteral("date"), QStringLiteral("%1-%2-%3")
                                                                  .arg(date.year)
                                                                  .arg(date.month, 2, 10, QLatin1Char('0'))
                                                                  .arg(date.day, 2, 10, QLatin1Char('0'))}});
        }
    }
    // About a second of the peer's time, after its compiler has warmed up on a first pass.
    const int passes = std::max(2, 80000 / static_cast<int>(input.size()));
    QProcess node;
    node.start(QStringLiteral("node"), {peers + QStringLiteral("/adhan_times.js"), QStringLiteral("--speed"),
                                        QString::number(passes)});
    node.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
    node.closeWriteChannel();
    if (!node.waitForFinished(600000) || node.exitCode() != 0) {
        why = "the adhan peer failed: " + node.readAllStandardError().toStdString();
        return -1;
    }
    return QJsonDocument::fromJson(node.readAllStandardOutput())
        .object()
        .value(QStringLiteral("cityDaysPerCpuSecond"))
        .toDouble(-1);
}

TimeValue firstDay() {
    DateTimeRec d;
    d.year = 2026;
    return DateToSeconds(d);
}

void BM_DailyPrayerTimes(benchmark::State& state) {
    const TimeValue start = firstDay();
    for (auto _ : state) {
        for (const CityRecord& c : cities()) {
            for (int day = 0; day < 365; ++day) {
                PrayerTimes t;
                Islam_DailyPrayerTimes(c, start + day * 86400, t, false, {});
                benchmark::DoNotOptimize(t);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cities().size()) * 365);
}
BENCHMARK(BM_DailyPrayerTimes)->Unit(benchmark::kMillisecond);

// Every place for `days` days. Each pass takes days of another year, so that nothing of the
// pass before is remembered: the Sun's course of a day is shared by the places of that day, as
// it is when a program computes many places.
void BM_CityDaysVersusAdhan(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    std::vector<CityRecord> places;
    for (const Place& p : kPlaces)
        places.push_back(placeRecord(p));
    const PrayerRules rules;
    std::int64_t pass = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        const TimeValue start = firstDay() + (pass++ % 200) * 4 * 366 * TimeValue{86400};
        const double cpu0 = threadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        for (const CityRecord& c : places) {
            for (int d = 0; d < days; ++d) {
                PrayerTimes t;
                Islam_DailyPrayerTimes(c, start + TimeValue{d} * 86400, t, false, rules);
                benchmark::DoNotOptimize(t);
            }
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        cpuSeconds += threadCpuSeconds() - cpu0;
    }
    const double cityDays =
        static_cast<double>(state.iterations()) * static_cast<double>(places.size()) * days;
    std::string why;
    const double peer = adhanCityDaysPerSecond(days, why);
    if (peer <= 0) {
        state.SkipWithError(why.c_str());
        return;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(cityDays));
    state.counters["city_days"] = static_cast<double>(places.size()) * days;
    // Both per CPU second: a busy machine slows the clock of either run by chance.
    state.counters["salatrix_per_s"] = cityDays / cpuSeconds;
    state.counters["adhan_per_s"] = peer;
    state.counters["ratio"] = cityDays / cpuSeconds / peer;
}
BENCHMARK(BM_CityDaysVersusAdhan)
    ->Arg(30)
    ->Arg(120)
    ->Arg(480)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SixRulesOneByOne(benchmark::State& state) {
    const TimeValue start = firstDay();
    const PrayerRules rules;
    for (auto _ : state) {
        for (const CityRecord& c : cities()) {
            for (int day = 0; day < 365; ++day) {
                const TimeValue d = start + day * 86400;
                benchmark::DoNotOptimize(Islam_Calculate_Fajr(c, d, rules));
                benchmark::DoNotOptimize(Islam_Calculate_Shuruq(c, d, rules));
                benchmark::DoNotOptimize(Islam_Calculate_Zohr(c, d, rules));
                benchmark::DoNotOptimize(Islam_Calculate_Asr(c, d, rules));
                benchmark::DoNotOptimize(Islam_Calculate_Maghrib(c, d, rules));
                benchmark::DoNotOptimize(Islam_Calculate_Isha(c, d, rules));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cities().size()) * 365);
}
BENCHMARK(BM_SixRulesOneByOne)->Unit(benchmark::kMillisecond);

// A month table: the days of a month one after another, as the month table computes them.
void BM_MonthTables(benchmark::State& state) {
    const TimeValue start = firstDay();
    for (auto _ : state) {
        for (const CityRecord& c : cities()) {
            for (int month = 0; month < 12; ++month) {
                for (int day = 0; day < 30; ++day) {
                    PrayerTimes t;
                    Islam_DailyPrayerTimes(c, start + (month * 30 + day) * 86400, t, false, {});
                    benchmark::DoNotOptimize(t);
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cities().size()) * 360);
}
BENCHMARK(BM_MonthTables)->Unit(benchmark::kMillisecond);

std::unique_ptr<AtlasEngine> shippedAtlas(const QByteArray& user = {}) {
    QFile atlas(QStringLiteral(SALATRIX_SHIPPED_ATLAS_DIR "/Salatrix Main Atlas"));
    QFile index(QStringLiteral(SALATRIX_SHIPPED_ATLAS_DIR "/Salatrix Main Atlas.indx"));
    atlas.open(QIODevice::ReadOnly);
    index.open(QIODevice::ReadOnly);
    return AtlasEngine::fromData(atlas.readAll(), index.readAll(), user);
}

// Typing a name letter by letter: one query per keystroke over the whole atlas.
void BM_AtlasQueryAsYouType(benchmark::State& state) {
    auto engine = shippedAtlas();
    const std::vector<std::string> typed = {"N", "Ne", "New", "New ", "New Y",
                                            "S", "Sa", "San", "San ", "San F"};
    for (auto _ : state) {
        for (const std::string& q : typed) {
            engine->DB_Query(q);
            benchmark::DoNotOptimize(engine->queryCount());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(typed.size()));
}
BENCHMARK(BM_AtlasQueryAsYouType);

// Opening an atlas list: the wide index from the master's sort order plus 200 cities of the
// user's own, each inserted by binary search.
void BM_AtlasWideIndexWithUserCities(benchmark::State& state) {
    auto master = shippedAtlas();
    QByteArray user;
    for (std::uint32_t n = 1; n <= 200; ++n) {
        const std::string b = master->DB_ReadPhysicalRecord(kMasterAtlas, n * 500).toBytes();
        user.append(b.data(), static_cast<qsizetype>(b.size()));
    }
    auto engine = shippedAtlas(user);
    for (auto _ : state) {
        engine->DB_InitWideIndex();
        benchmark::DoNotOptimize(engine->indexLength());
    }
}
BENCHMARK(BM_AtlasWideIndexWithUserCities)->Unit(benchmark::kMillisecond);

} // namespace
