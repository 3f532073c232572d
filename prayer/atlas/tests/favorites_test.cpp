/*
 * Tests the Favorites list and two nearest-place searches over an engine built from fixture
 * records. Favorites keeps its items in sort order, limits them to thirty and loads whole 100-byte
 * records from preference data. Atlas_FindNearestWxStation and GPSy_FindClosestCity look only in
 * the engine's current query result and return 0 when they find nothing.
 */
#include "prayer/atlas/atlasengine.h"
#include "prayer/atlas/favorites.h"
#include "prayer/atlas/tests/atlasfixture.h"

#include <gtest/gtest.h>

using namespace salatrix;
using namespace salatrix::testing;

// Items are added out of order, yet each lookup by index finds them sorted. This shows that adding
// an item places it by the current sort field.
TEST(Favorites, SortedAndLimitedToThirty) {
    Favorites f;
    EXPECT_TRUE(f.Atlas_FavoritesAddItem(cityRecord("Paris", "France")));
    EXPECT_TRUE(f.Atlas_FavoritesAddItem(cityRecord("Berlin", "Germany")));
    EXPECT_TRUE(f.Atlas_FavoritesAddItem(cityRecord("Ábidjan", "Côte d'Ivoire")));
    // Ábidjan, Berlin, Paris by name, whatever the order they were added in.
    EXPECT_EQ(GetLocationName(f.items()[0], false), utf8ToMacRoman("Ábidjan"));
    EXPECT_EQ(GetLocationName(f.items()[2], false), "Paris");
    // Changing the sort field reorders the stored items: Côte d'Ivoire, France, Germany by
    // country.
    f.setSortField(SortField::Country);
    EXPECT_EQ(GetLocationName(f.items()[0], false), utf8ToMacRoman("Ábidjan")); // Côte d'Ivoire
    EXPECT_EQ(GetLocationName(f.items()[1], false), "Paris");                   // France
    // The 3 items above plus 27 more make exactly the 30 the list allows.
    for (int i = 0; i < 27; ++i)
        ASSERT_TRUE(f.Atlas_FavoritesAddItem(cityRecord("City", "Country")));
    EXPECT_EQ(f.count(), 30u);
    EXPECT_FALSE(f.canAdd());
    EXPECT_FALSE(f.Atlas_FavoritesAddItem(cityRecord("One", "Too many")));
    EXPECT_EQ(f.count(), 30u);
    f.Atlas_FavoritesRemoveItem(0);
    // Index 99 is past the end and is ignored, so the count goes 30 → 29 and not 28.
    f.Atlas_FavoritesRemoveItem(99);
    EXPECT_EQ(f.count(), 29u);
    EXPECT_TRUE(f.canAdd());
}

// The preference data is cut into 100-byte records: the 42 stray bytes after two records are
// dropped, and more than thirty records are cut to thirty.
TEST(Favorites, PreferenceDataTakesWholeRecordsOnly) {
    Favorites f;
    const QByteArray data = atlasBytes({cityRecord("Rome", "Italy"), cityRecord("Oslo", "Norway")});
    f.setData(data + QByteArray(42, 'x'));
    ASSERT_EQ(f.count(), 2u);
    EXPECT_EQ(GetLocationName(f.items()[0], false), "Oslo");
    // The 2 records kept, at 100 bytes each, write back as 200 bytes.
    EXPECT_EQ(f.toData().size(), 200);
    QByteArray many;
    for (int i = 0; i < 40; ++i)
        many += atlasBytes({cityRecord("X", "Y")});
    f.setData(many);
    EXPECT_EQ(f.count(), 30u);
}

TEST(Favorites, NearestWeatherStationAndClosestCity) {
    const QByteArray master = atlasBytes(sampleMaster());
    auto e = AtlasEngine::fromData(master, sampleIndex(master), {});
    // From Newark the nearest city with a station is New York City (KJFK), not Newark itself.
    e->DB_Query("Newark");
    const CityRecord newark = e->DB_ReadWideIndexedRecord(e->queryFirst());
    // An empty query brings back the whole atlas, and the station search needs that to reach New
    // York City.
    e->DB_Query("");
    const std::size_t p = Atlas_FindNearestWxStation(*e, newark);
    // A result of 0 means no city was found, so it must not be 0 here.
    ASSERT_NE(p, 0u);
    EXPECT_EQ(GetLocationName(e->DB_ReadWideIndexedRecord(p), false), "New York City");
    // Only the current query result is searched.
    e->DB_Query("Pa");
    EXPECT_EQ(Atlas_FindNearestWxStation(*e, newark), 0u);
    e->DB_Query("");
    const std::size_t c = GPSy_FindClosestCity(*e, 47.0, 8.0);
    EXPECT_EQ(GetLocationName(e->DB_ReadWideIndexedRecord(c), false), utf8ToMacRoman("Zürich"));
    // A query matching no city leaves nothing to search, so the closest-city lookup returns 0.
    e->DB_Query("Nothing");
    EXPECT_EQ(GPSy_FindClosestCity(*e, 47.0, 8.0), 0u);
}
