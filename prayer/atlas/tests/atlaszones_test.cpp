#include "prayer/astro/tests/testcities.h"
#include "prayer/astro/timevalue.h"
#include "prayer/atlas/atlasengine.h"
#include "prayer/atlas/atlaszones.h"
#include "prayer/atlas/tests/atlasfixture.h"

#include <gtest/gtest.h>

using namespace salatrix;
using namespace salatrix::testing;

namespace {

std::vector<CityRecord> zonedMaster() {
    std::vector<CityRecord> m = sampleMaster();
    CityRecord casablanca = cityRecord("Casablanca", "Morocco", 33.59, -7.61);
    casablanca.setGmtOffset(3600);
    m.push_back(casablanca);
    return m;
}

// Zones of the sample atlas: London's, Paris's, Casablanca's, a name no database knows for
// Zürich, none for the rest.
AtlasIndexes zonedIndexes(const QByteArray& master) {
    AtlasIndexes i = buildAtlasIndexes(master, CreationStamp{1000, 0});
    i.zoneNames = {"Europe/London", "Europe/Paris", "Africa/Casablanca", "Mars/Olympus_Mons"};
    i.zoneOfRecord = {0, 1, 0, 0, 0, 2, 0, 4, 0, 3};
    return i;
}

struct Installed {
    Installed(const QByteArray& master, const AtlasIndexes& i) { installAtlasZones(master, i); }
    ~Installed() { SetLegalTimeDirectory(nullptr); }
};

} // namespace

TEST(AtlasZones, ZonesTravelInTheCompanionFile) {
    const QByteArray master = atlasBytes(zonedMaster());
    const AtlasIndexes zoned = zonedIndexes(master);
    const QByteArray file = encodeAtlasIndexes(zoned);
    const auto back = decodeAtlasIndexes(file, 10);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->zoneNames, zoned.zoneNames);
    EXPECT_EQ(back->zoneOfRecord, zoned.zoneOfRecord);
    EXPECT_EQ(back->byCity, zoned.byCity);
    // A companion file of the first format (no zones) still reads.
    QByteArray first = file.left(static_cast<qsizetype>(kIndexHeaderSize + 8 * 10));
    first[11] = 1;
    const auto old = decodeAtlasIndexes(first, 10);
    ASSERT_TRUE(old.has_value());
    EXPECT_TRUE(old->zoneOfRecord.empty());
    EXPECT_EQ(old->byCountry, zoned.byCountry);
    // Damaged zone sections are no companion file.
    const qsizetype zones = static_cast<qsizetype>(kIndexHeaderSize + 8 * 10);
    struct Case {
        const char* what;
        QByteArray data;
    };
    QByteArray badName = file, badZone = file, noName = file;
    badName[zones + 5] = ' ';        // a blank in "Europe/London"
    badZone[badZone.size() - 1] = 9; // the last record's zone beyond the four names
    noName[zones + 4] = 0;           // a name of no letters
    for (const Case& c : {Case{"cut", file.chopped(1)}, Case{"longer", file + "x"}, Case{"bad name", badName},
                          Case{"bad zone", badZone}, Case{"empty name", noName}})
        EXPECT_FALSE(decodeAtlasIndexes(c.data, 10).has_value()) << c.what;
}

TEST(AtlasZones, DeletingAMasterRecordTakesItsZoneAlong) {
    const QByteArray master = atlasBytes(zonedMaster());
    auto e = AtlasEngine::fromData(master, encodeAtlasIndexes(zonedIndexes(master)), {});
    ASSERT_EQ(e->masterIndexes().zoneOfRecord.size(), 10u);
    ASSERT_TRUE(e->DB_DeleteMasterRecord(2)); // London: Casablanca moves into its slot
    EXPECT_EQ(e->masterIndexes().zoneOfRecord, (std::vector<std::uint16_t>{0, 3, 0, 0, 0, 2, 0, 4, 0}));
    ASSERT_TRUE(e->DB_DeleteMasterRecord(9)); // the last one
    EXPECT_EQ(e->masterIndexes().zoneOfRecord.size(), 8u);
}

TEST(AtlasZones, CopiesOfAnAtlasCityKeepItsLegalTime) {
    const std::vector<CityRecord> cities = zonedMaster();
    const QByteArray master = atlasBytes(cities);
    Installed installed(master, zonedIndexes(master));
    const CityRecord london = cities[1];
    const CityRecord casablanca = cities[9];
    ASSERT_NE(LegalTimeOf(london), nullptr);
    EXPECT_EQ(GMTToLocal(london, at(2026, 7, 1, 12)), at(2026, 7, 1, 13));
    EXPECT_TRUE(DaylightSavingTime(london, at(2026, 7, 1, 12)));
    EXPECT_EQ(GMTToLocal(london, at(2026, 1, 1, 12)), at(2026, 1, 1, 12));
    // Casablanca's record says GMT+1 all year; its zone goes back to GMT through Ramadan.
    EXPECT_EQ(GMTToLocal(casablanca, at(2026, 2, 1, 12)), at(2026, 2, 1, 13));
    EXPECT_EQ(GMTToLocal(casablanca, at(2026, 3, 1, 12)), at(2026, 3, 1, 12));
    EXPECT_EQ(LocalToGMT(casablanca, at(2026, 3, 1, 12)), at(2026, 3, 1, 12));
    EXPECT_FALSE(DaylightSavingTime(casablanca, at(2026, 3, 1, 12)));
    // A city the user changed, a city without a zone, and a zone the database does not know keep
    // their records' time.
    CityRecord renamed = casablanca;
    renamed.setCityName("Dar el Beida");
    EXPECT_EQ(LegalTimeOf(renamed), nullptr);
    EXPECT_EQ(GMTToLocal(renamed, at(2026, 3, 1, 12)), at(2026, 3, 1, 13));
    EXPECT_EQ(LegalTimeOf(cities[0]), nullptr);
    EXPECT_EQ(LegalTimeOf(cities[7]), nullptr);
}
