/*
 * Checks the qibla bearing to the Kaaba, the distance to it in several units, and the text and
 * compass picture shown for a bearing, using cities built from decimal degrees.
 */
#include "prayer/astro/qibla.h"
#include <cmath>

#include <gtest/gtest.h>

using namespace salatrix;

namespace {
CityRecord cityAt(double lat, double lon) {
    // Splits decimal degrees into a sign, whole degrees, truncated minutes and rounded seconds:
    // -0.12 gives negative, 0 degrees, 7 minutes (7.2 truncated) and 12 seconds.
    auto pack = [](double v) {
        const double a = std::fabs(v);
        PackedAngle p;
        p.negative = v < 0;
        p.degrees = static_cast<int>(a);
        p.minutes = static_cast<int>((a - p.degrees) * 60);
        p.seconds = static_cast<int>(std::lround(((a - p.degrees) * 60 - p.minutes) * 60));
        return PackAngle(p);
    };
    CityRecord r;
    r.setLatitude(pack(lat));
    r.setLongitude(pack(lon));
    return r;
}
} // namespace

TEST(Qibla, DirectionsOfKnownCities) {
    EXPECT_NEAR(Heading(51.5, -0.12, kKaabaLatitude, kKaabaLongitude), 119.0, 0.05);
    EXPECT_NEAR(Heading(40.7, -74.0, kKaabaLatitude, kKaabaLongitude), 58.5, 0.05);
    EXPECT_NEAR(Heading(-33.9, 151.2, kKaabaLatitude, kKaabaLongitude), 277.5, 0.05);
    EXPECT_NEAR(DirectionOfMecca(cityAt(51.5, -0.12)), 119.0, 0.05);
}

TEST(Qibla, SameMeridianAndTheKaabaItself) {
    // On the Kaaba's meridian the bearing is exactly north from south of it and exactly south from
    // north of it; at the Kaaba itself it is 0.
    EXPECT_EQ(Heading(10, kKaabaLongitude, kKaabaLatitude, kKaabaLongitude), 0.0);
    EXPECT_EQ(Heading(40, kKaabaLongitude, kKaabaLatitude, kKaabaLongitude), 180.0);
    EXPECT_EQ(Heading(kKaabaLatitude, kKaabaLongitude, kKaabaLatitude, kKaabaLongitude), 0.0);
}

TEST(Qibla, DistanceUnits) {
    for (int unit : {0, 1, 2, 7})
        EXPECT_EQ(Distance(12.5, 40, 12.5, 40, unit), 0.0);
    // One degree along the equator gives about 111.3 with unit 1, 69.1 with unit 0 and 60.1 with
    // unit 2.
    EXPECT_NEAR(Distance(0, 0, 0, 1, 1), 111.3, 0.05);
    EXPECT_NEAR(Distance(0, 0, 0, 1, 0), 69.1, 0.05);
    EXPECT_NEAR(Distance(0, 0, 0, 1, 2), 60.1, 0.05);
    EXPECT_EQ(Distance(0, 0, 0, 1, 7), Distance(0, 0, 0, 1, 1));
    // London to Mecca is about 4790 km on the ellipsoid.
    EXPECT_NEAR(Distance(51.5, -0.12, kKaabaLatitude, kKaabaLongitude, 1), 4790, 15);
    EXPECT_EQ(Power(3, 0), 1);
    EXPECT_EQ(Power(3, -2), 1);
    EXPECT_EQ(Power(3, 3), 27);
}

TEST(Qibla, DisplayTextAndCompassPicture) {
    EXPECT_EQ(QiblaDegreesText(37.6), "038");
    EXPECT_EQ(QiblaDegreesText(5.2), "005");
    EXPECT_EQ(QiblaDegreesText(277.49), "277");
    // Pictures advance by 10 for each ten degrees and change at 5 past a multiple of ten: 4.9
    // gives 1000 and 5.0 gives 1010.
    EXPECT_EQ(QiblaPictureNumber(4.9), 1000);
    EXPECT_EQ(QiblaPictureNumber(5.0), 1010);
    EXPECT_EQ(QiblaPictureNumber(354.9), 1350);
    EXPECT_EQ(QiblaPictureNumber(355.0), 1360);
}
