/*
 * Tests lookup by name and country prefix on a six-record atlas plus a separate user list holding
 * one city. It also tests the home city chosen from a time zone name, with Mecca as the fallback.
 */
#include "prayer/app/citylookup.h"
#include "prayer/app/generalprefs.h"
#include "prayer/atlas/tests/atlasfixture.h"

#include <gtest/gtest.h>

using namespace salatrix;
using namespace salatrix::testing;

namespace {
// Offsets are stored in seconds, hence hours * 3600.
CityRecord withOffset(CityRecord c, int hours) {
    c.setGmtOffset(hours * 3600);
    return c;
}

std::unique_ptr<AtlasEngine> atlas() {
    // Written largest first, as the shipped atlas is.
    const QByteArray master = atlasBytes({
        withOffset(cityRecord("London", "United Kingdom", 51.5, -0.12), 0),
        withOffset(cityRecord("New York City", "United States", 40.7, -74.0), -5),
        withOffset(cityRecord("Zürich", "Switzerland", 47.37, 8.54), 1),
        withOffset(cityRecord("London", "Canada", 42.98, -81.23), -5),
        withOffset(cityRecord("New York Mills", "United States", 46.5, -95.4), -6),
        withOffset(cityRecord("Londonderry", "United Kingdom", 55.0, -7.3), 0),
    });
    // The third argument is the user's own list, whose Paris is found by name below.
    return AtlasEngine::fromData(master, sampleIndex(master), atlasBytes({cityRecord("Paris", "Texas")}));
}

std::string nameOf(const std::optional<CityRecord>& c) {
    return c ? macRomanToUtf8(GetLocationName(*c, true)) : std::string("(none)");
}
} // namespace

TEST(CityLookup, ExactNameTheLargestFirstElseThePrefix) {
    auto e = atlas();
    // Matching ignores case, and of two exact names the one written earlier in the master data is
    // picked.
    EXPECT_EQ(nameOf(findCity(*e, "london")),
              "London, United Kingdom"); // not London, Canada (first in order)
    // The second argument narrows the search by a prefix of the country.
    EXPECT_EQ(nameOf(findCity(*e, "London", "Can")), "London, Canada");
    EXPECT_EQ(nameOf(findCity(*e, "Londo")), "London, Canada"); // no exact name: the first in atlas order
    EXPECT_EQ(nameOf(findCity(*e, "New York")), "New York City, United States");
    // The query is Mac Roman; "zurich" without the umlaut still matches Zürich.
    EXPECT_EQ(nameOf(findCity(*e, utf8ToMacRoman("zurich"))), "Zürich, Switzerland");
    EXPECT_EQ(nameOf(findCity(*e, "Paris")), "Paris, Texas"); // the user's own city
    EXPECT_EQ(nameOf(findCity(*e, "Nowhere")), "(none)");
    // A country with no match gives none even though the name exists.
    EXPECT_EQ(nameOf(findCity(*e, "London", "France")), "(none)");
    EXPECT_EQ(nameOf(findCity(*e, "")), "(none)");
}

TEST(CityLookup, HomeCityFromTheTimeZone) {
    auto e = atlas();
    EXPECT_EQ(nameOf(cityForTimeZone(*e, "Europe/London")), "London, United Kingdom");
    EXPECT_EQ(nameOf(cityForTimeZone(*e, "America/New_York")), "New York City, United States");
    EXPECT_EQ(nameOf(cityForTimeZone(*e, "Europe/Zurich")), "Zürich, Switzerland");
    EXPECT_EQ(nameOf(cityForTimeZone(*e, "Asia/Tokyo")), "(none)");
    EXPECT_EQ(nameOf(cityForTimeZone(*e, "UTC")), "(none)");
    // Defaults fall back to meccaCity when the zone has no city, or when no atlas is given
    // (nullptr).
    EXPECT_EQ(userPrefsDefaults(e.get(), "Asia/Tokyo").homeCity, meccaCity());
    EXPECT_EQ(nameOf(userPrefsDefaults(e.get(), "Europe/London").homeCity), "London, United Kingdom");
    EXPECT_EQ(userPrefsDefaults(nullptr, "Europe/London").homeCity, meccaCity());
}
