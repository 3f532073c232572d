/*
 * Checks the sun searches on fixed cases: exact rise, set and noon seconds at one place, the
 * equinox day length on the equator, an unreachable target, agreement across the date line, the
 * interpolation and Kepler helpers, and a rising whose target equals a sampled altitude.
 */
#include "prayer/astro/sun.h"
#include "prayer/astro/tests/testcities.h"
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace salatrix;
using salatrix::testing::at;
using salatrix::testing::city;
// The usual altitude of sunrise and sunset, minus 50 arcminutes.
constexpr double kHorizon = -0.833333333333333;

TEST(Sun, LondonAtTheSummerSolstice) {
    const CityRecord london = city(51, 30, 0, false, 0, 7, 12, true);
    const TimeValue day = at(2005, 6, 21, 9, 30);
    TimeValue t = 0;
    SearchStatus status = kSearching;
    FindSunrise(kHorizon, london, day, t, status);
    EXPECT_EQ(status, kSearchFound);
    EXPECT_EQ(t, at(2005, 6, 21, 3, 43, 32));
    FindSunset(kHorizon, london, day, t, status);
    EXPECT_EQ(status, kSearchFound);
    EXPECT_EQ(t, at(2005, 6, 21, 20, 21, 59));
    FindSunnoon(london, day, t, status);
    EXPECT_EQ(status, kSearchFound);
    EXPECT_EQ(t, at(2005, 6, 21, 12, 2, 45));
    // The GMT noon equals the local one here, so no offset applies to this city on that day.
    EXPECT_EQ(GetLocalSolarNoonAsGMT(london, day), at(2005, 6, 21, 12, 2, 45));
}

TEST(Sun, EquatorAtTheEquinox) {
    const CityRecord c = city(0, 0, 0, false, 0, 0, 0, false);
    const TimeValue day = at(2000, 3, 20);
    TimeValue noon = 0, rise = 0, set = 0;
    SearchStatus status = kSearching;
    FindSunnoon(c, day, noon, status);
    // At longitude 0 the solar noon stays within a quarter of an hour of 12:00 GMT.
    EXPECT_LE(std::llabs(noon - at(2000, 3, 20, 12)), 15 * 60);
    FindSunrise(kHorizon, c, day, rise, status);
    FindSunset(kHorizon, c, day, set, status);
    // With the target below the horizon, the equinox day runs a few minutes longer than 12 hours.
    EXPECT_GE(set - rise, 12 * 3600 + 5 * 60);
    EXPECT_LE(set - rise, 12 * 3600 + 9 * 60);
}

TEST(Sun, UnreachedTargetLeavesTheTimeAlone) {
    const CityRecord c = city(60, 0, 0, false, 10, 0, 0, false, 3600);
    TimeValue t = 12345;
    SearchStatus status = kSearching;
    // At latitude 60 the Sun climbs to at most about 53.4 degrees, so 89 is never reached and
    // 12345 must survive both searches.
    FindSunrise(89, c, at(2005, 6, 21), t, status);
    EXPECT_EQ(status, kSearchNotFound);
    EXPECT_EQ(t, 12345);
    FindSunset(89, c, at(2005, 6, 21), t, status);
    EXPECT_EQ(status, kSearchNotFound);
    EXPECT_EQ(t, 12345);
}

TEST(Sun, OppositeSidesOfTheDateLineSeeTheSameSun) {
    const double jd = GregorianToJulian(at(2010, 9, 1, 7, 15));
    const double east = SunAngleToHorizon(jd, 0.3, 180 * kDegToRad);
    const double west = SunAngleToHorizon(jd, 0.3, -180 * kDegToRad);
    // Longitudes of 180 and -180 name the same meridian, so the two altitudes agree.
    EXPECT_NEAR(east, west, 1e-9);
    SunPosition p;
    for (int h = 0; h < 24; ++h) {
        SunLocation(GregorianToJulian(at(2010, 9, 1, h)), p);
        EXPECT_GT(p.subSolarLongitude, -180);
        EXPECT_LE(p.subSolarLongitude, 180);
        EXPECT_GE(p.rightAscension, 0);
        EXPECT_LT(p.rightAscension, 2 * 3.14159265358979);
    }
}

TEST(Sun, ThreePointInterpolation) {
    // A parabola through (-1, 1), (0, 4), (1, 5) peaks at n = 1.
    EXPECT_DOUBLE_EQ(InterpolMax(1, 4, 5), 1.0);
    EXPECT_DOUBLE_EQ(InterpolMax(3, 4, 3), 0.0);
    // The line through -1, 0, 1 crosses 0.5 at n = 0.5, and a target on a sample is that sample.
    EXPECT_NEAR(InvInterpolate3(-1, 0, 1, 0.5), 0.5, 1e-12);
    EXPECT_NEAR(InvInterpolate3(-1, 0, 1, 1), 1.0, 1e-12);
    // y = n^2 + 2n on -1, 0, 1: -1, 0, 3; crossing 1 at n = sqrt(2) - 1.
    EXPECT_NEAR(InvInterpolate3(-1, 0, 3, 1), std::sqrt(2.0) - 1, 1e-5);
    // Kepler takes the mean anomaly in degrees and returns the eccentric anomaly in radians,
    // checked through E - e sin E = M.
    EXPECT_NEAR(Kepler(0, 0.0167), 0, 1e-15);
    const double e = Kepler(90, 0.0167);
    EXPECT_NEAR(e - 0.0167 * std::sin(e), 90 * 0.0174532925, 1e-6);
}

TEST(Sun, RisingExactlyAtASampleIsFound) {
    // Take the altitude at a sample instant of the search as the target: the bracket
    // previous < target <= current must still catch it.
    const CityRecord c = city(30, 0, 0, false, 31, 0, 0, false, 2 * 3600);
    const TimeValue day = at(2024, 4, 10, 12);
    const TimeValue start = GetLocalSolarNoonAsGMT(c, day - 86400);
    const Coordinates k = TranslateCoordinates(c);
    // Samples lie at start - 900 + k*1800; find the first above the horizon, the morning one.
    TimeValue sample = start - 900;
    double h = 0;
    do {
        sample += 1800;
        h = SunAngleToHorizon(GregorianToJulian(sample), k.latitude * kDegToRad, k.longitude * kDegToRad);
    } while (h < 0 || sample < start + 12 * 3600);
    TimeValue t = 0;
    SearchStatus status = kSearching;
    FindSunrise(h, c, day, t, status);
    ASSERT_EQ(status, kSearchFound);
    // The search reports a crossing with 30 seconds added for rounding, so the answer is the
    // sample plus 30, within a second.
    EXPECT_LE(std::llabs(LocalToGMT(c, t) - (sample + 30)), 1);
}
