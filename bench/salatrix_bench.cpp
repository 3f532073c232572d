// What Salatrix users wait for: the prayer times of many days (the month table, the monitor,
// every qibla window each minute) and the atlas list answering a search as they type.
//
// BM_DailyPrayerTimes computes a day as the program does; BM_SixRulesOneByOne computes the same
// six times with each rule's searches done afresh (the baseline: the ratio of the two
// items_per_second figures is the gain from sharing a day's noons and samples). Items are
// city-days.
#include "prayer/astro/prayertimes.h"
#include "prayer/astro/sun.h"
#include "prayer/atlas/atlasengine.h"

#include <QFile>
#include <benchmark/benchmark.h>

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
