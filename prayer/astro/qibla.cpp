/*
 * Computes the initial great-circle course from one point to another, as used from a city to the
 * Kaaba, and the distance between two points on the Earth's ellipsoid. It also gives the text and
 * the picture number that display a course. Angles come and go as degrees, while the trigonometry
 * works in radians.
 */
#include "prayer/astro/qibla.h"

#include "prayer/astro/sun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace salatrix {

namespace {
constexpr double kFullTurn = 6.2831853072;
constexpr double kEquatorialRadiusKm = 6378.14;
constexpr double kFlattening = 0.0033528131778969143;

// Rounding can carry the argument a hair past plus or minus 1, where acos would give NaN.
double clampedAcos(double x) {
    return std::acos(std::clamp(x, -1.0, 1.0));
}
} // namespace

double Power(double x, int n) {
    double r = 1;
    for (int i = 0; i < n; ++i)
        r *= x;
    return r;
}

double Heading(double lat1, double lon1, double lat2, double lon2) {
    const double p1 = lat1 * kDegToRad;
    const double p2 = lat2 * kDegToRad;
    // Longitudes are negated, so sin(l2 - l1) is negative when the destination lies east.
    const double l1 = -lon1 * kDegToRad;
    const double l2 = -lon2 * kDegToRad;
    const double d =
        clampedAcos(std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(l1 - l2));
    // Points on one meridian, coinciding points included, head due north or south, which also
    // keeps sin(d) out of the division below.
    if (l1 == l2)
        return p2 < p1 ? 180.0 : 0.0;
    const double x = clampedAcos((std::sin(p2) - std::sin(p1) * std::cos(d)) / (std::sin(d) * std::cos(p1)));
    // x is the angle from north: an eastern destination takes x itself, a western one 360 degrees
    // minus x.
    const double course = std::sin(l2 - l1) < 0 ? x : kFullTurn - x;
    return course * kRadToDeg;
}

double DirectionOfMecca(const CityRecord& city) {
    const Coordinates c = TranslateCoordinates(city);
    return Heading(c.latitude, c.longitude, kKaabaLatitude, kKaabaLongitude);
}

double Distance(double lat1, double lon1, double lat2, double lon2, int unit) {
    double km = 0;
    // Identical points give 0 at once; there s would be 0 and r would divide zero by zero.
    if (!(lat1 == lat2 && lon1 == lon2)) {
        const double f = (lat1 + lat2) / 2 * kDegToRad;
        const double g = (lat1 - lat2) / 2 * kDegToRad;
        const double l = (lon1 - lon2) / 2 * kDegToRad;
        const double sg = std::sin(g), cg = std::cos(g), sf = std::sin(f), cf = std::cos(f);
        const double sl = std::sin(l), cl = std::cos(l);
        const double s = Power(sg, 2) * Power(cl, 2) + Power(cf, 2) * Power(sl, 2);
        const double k = Power(cg, 2) * Power(cl, 2) + Power(sf, 2) * Power(sl, 2);
        const double omega = std::atan(std::sqrt(s / k));
        const double r = std::sqrt(s * k) / omega;
        const double dd = 2 * omega * kEquatorialRadiusKm;
        const double h1 = (3 * r - 1) / (2 * k);
        const double h2 = (3 * r + 1) / (2 * s);
        km = dd * (1 + kFlattening * h1 * Power(sf, 2) * Power(cg, 2) -
                   kFlattening * h2 * Power(cf, 2) * Power(sg, 2));
    }
    switch (unit) {
    case kMiles:
        return km * 0.621;
    case kNauticalMiles:
        return km * 0.53963424583;
    default:
        return km;
    }
}

std::string QiblaDegreesText(double direction) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%15.0f", direction);
    std::string s(buf);
    s.erase(0, s.find_first_not_of(' '));
    while (s.size() < 3)
        s.insert(s.begin(), '0');
    return s;
}

int QiblaPictureNumber(double direction) {
    const double b = std::trunc(direction);
    // The truncated degrees round to the nearest ten, halves up: 354.9 gives 354 and 1350, while
    // 355 gives 1360.
    return 1000 + 10 * static_cast<int>(std::floor((b + 5) / 10));
}

} // namespace salatrix
