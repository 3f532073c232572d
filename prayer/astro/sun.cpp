#include "prayer/astro/sun.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace salatrix {

namespace {

// The factor the solar model uses inside itself; its outputs convert with kDegToRad/kRadToDeg.
constexpr double kModelDegToRad = 0.0174532925;

// A real day's search windows span about one day (two with a daylight saving change between
// noons). A record whose offsets or rules are nonsense can stretch a window over years; such a
// window is not searched, so a damaged record cannot keep the program busy.
constexpr TimeValue kLongestWindow = 4 * 86400;

double normalise(double x) {
    return x - 360 * std::floor(x / 360);
}

struct AltitudeKey {
    TimeValue t;
    double lat;
    double lon;
    bool operator==(const AltitudeKey&) const = default;
};
struct NoonKey {
    TimeValue start;
    TimeValue end;
    double lat;
    double lon;
    bool operator==(const NoonKey&) const = default;
};
struct KeyHash {
    std::size_t operator()(const AltitudeKey& k) const {
        return std::hash<TimeValue>()(k.t) ^ (std::hash<double>()(k.lat) * 31) ^
               (std::hash<double>()(k.lon) * 131);
    }
    std::size_t operator()(const NoonKey& k) const {
        return std::hash<TimeValue>()(k.start) ^ (std::hash<TimeValue>()(k.end) * 7) ^
               (std::hash<double>()(k.lat) * 31) ^ (std::hash<double>()(k.lon) * 131);
    }
};

struct NoonResult {
    TimeValue noon;
    SearchStatus status;
};

} // namespace

struct SunSearchMemo::Impl {
    std::unordered_map<AltitudeKey, double, KeyHash> altitudes;
    std::unordered_map<NoonKey, NoonResult, KeyHash> noons;
};

namespace {

thread_local SunSearchMemo::Impl* activeMemo = nullptr;
thread_local SunSearchMemo* activeOwner = nullptr;

double altitudeAt(TimeValue gmt, double lat, double lon) {
    if (activeMemo) {
        const AltitudeKey key{gmt, lat, lon};
        auto it = activeMemo->altitudes.find(key);
        if (it != activeMemo->altitudes.end())
            return it->second;
        const double h = SunAngleToHorizon(GregorianToJulian(gmt), lat, lon);
        activeMemo->altitudes.emplace(key, h);
        return h;
    }
    return SunAngleToHorizon(GregorianToJulian(gmt), lat, lon);
}

// The Julian date of an instant given in seconds with a fraction (the checks of an interpolated
// instant look one second either side of it).
double julianAt(double gmtSeconds) {
    const double whole = std::floor(gmtSeconds);
    return GregorianToJulian(static_cast<TimeValue>(whole)) + (gmtSeconds - whole) / 86400;
}

// The Sun's hour angle at the observer, degrees in (-180, 180]: negative before the transit,
// positive after it.
double hourAngleAt(double jd, double lon) {
    SunPosition p;
    SunLocation(jd, p);
    const double h = lon * kRadToDeg - p.subSolarLongitude;
    return h - 360 * std::ceil((h - 180) / 360);
}

void cityRadians(const CityRecord& city, double& lat, double& lon) {
    const Coordinates c = TranslateCoordinates(city);
    lat = c.latitude * kDegToRad;
    lon = c.longitude * kDegToRad;
}

// The first whole second s in (lo, hi] at which `reached(s)` holds, given that it does not hold
// at lo and holds at hi, and changes once in between.
template <typename Predicate>
TimeValue firstSecond(TimeValue lo, TimeValue hi, Predicate reached) {
    while (hi - lo > 1) {
        const TimeValue mid = lo + (hi - lo) / 2;
        if (reached(mid))
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

// The maximum of the altitude within the local day of `day`, as GMT: the samples every 15
// minutes find the interval that holds it, and the noon is the Sun's transit in it. Where the
// three-point interpolation of the samples already lies within a second of the transit it
// stands; with the Sun nearly overhead the peak is too sharp for a parabola, and the transit is
// found by bisection of the hour angle.
NoonResult searchNoon(const CityRecord& city, TimeValue day) {
    double lat = 0;
    double lon = 0;
    cityRadians(city, lat, lon);
    const TimeValue start = GetLocalMidnightAsGMT(city, day);
    const TimeValue end = GetLocalMidnightAsGMT(city, day + 86400);
    NoonKey key{start, end, lat, lon};
    if (activeMemo) {
        auto it = activeMemo->noons.find(key);
        if (it != activeMemo->noons.end())
            return it->second;
    }
    NoonResult r{0, kSearching};
    if (end - start > kLongestWindow || end < start) {
        if (activeMemo)
            activeMemo->noons.emplace(key, r);
        return r;
    }
    double y0 = altitudeAt(start, lat, lon);
    TimeValue t = start + 900;
    double y1 = altitudeAt(t, lat, lon);
    while (t <= end - 900 && r.status == kSearching) {
        t += 900;
        const double y2 = altitudeAt(t, lat, lon);
        if (y0 < y1 && y2 < y1) {
            t -= 900;
            const double n = InterpolMax(y0, y1, y2);
            const double x = static_cast<double>(t) + 900 * n;
            const bool inside = std::isfinite(x) && std::fabs(x - static_cast<double>(t)) <= 900;
            const TimeValue a = t - 900;
            const TimeValue b = t + 900;
            if (inside && hourAngleAt(julianAt(x - 1), lon) < 0 && hourAngleAt(julianAt(x + 1), lon) >= 0) {
                r.noon = TruncateTime(x + 30, t);
            } else if (hourAngleAt(GregorianToJulian(a), lon) < 0 &&
                       hourAngleAt(GregorianToJulian(b), lon) >= 0) {
                const TimeValue s = firstSecond(
                    a, b, [&](TimeValue u) { return hourAngleAt(GregorianToJulian(u), lon) >= 0; });
                r.noon = s - 1 + 30;
            } else {
                // Close to a pole the highest Sun need not be at the transit: keep the peak.
                r.noon = TruncateTime(x + 30, t);
            }
            r.status = kSearchFound;
        }
        y0 = y1;
        y1 = y2;
    }
    if (activeMemo)
        activeMemo->noons.emplace(key, r);
    return r;
}

enum class Crossing { Rising, Setting };

// The instant of the altitude's extremum in [a, b] (a maximum when `maximum`), by bisection of
// the sign of its change from one second to the next.
TimeValue extremumIn(TimeValue a, TimeValue b, bool maximum, double lat, double lon) {
    auto pastIt = [&](TimeValue u) {
        const double d = altitudeAt(u + 1, lat, lon) - altitudeAt(u, lat, lon);
        return maximum ? d <= 0 : d >= 0;
    };
    if (pastIt(a))
        return a;
    if (!pastIt(b - 1))
        return b;
    return firstSecond(a, b - 1, pastIt);
}

// One sample interval [a, b] of a rising or setting search: the crossing of the target in it, as
// the instant to report (half a minute added for rounding), or -1 when there is none.
//
// The crossing is bracketed by the samples, or lies on either side of an extremum within the
// interval (a dip or a peak shorter than the sampling). An interpolated crossing is kept when it
// lies within a second of the true one; otherwise the crossing is found by bisection.
TimeValue crossingIn(Crossing kind, double target, TimeValue a, double fa, TimeValue b, double fb,
                     bool extremum, bool maximum, double lat, double lon) {
    const bool rising = kind == Crossing::Rising;
    auto reached = [&](double h) { return rising ? h >= target : h <= target; };
    auto reachedAt = [&](TimeValue u) { return reached(altitudeAt(u, lat, lon)); };
    auto reachedAtFraction = [&](double x) { return reached(SunAngleToHorizon(julianAt(x), lat, lon)); };
    TimeValue lo = 0;
    TimeValue hi = 0;
    if (rising ? (fa < target && target <= fb) : (fa > target && target >= fb)) {
        const TimeValue m = a + (b - a) / 2;
        const double n = InvInterpolate3(fa, altitudeAt(m, lat, lon), fb, target);
        const double x = static_cast<double>(m) + 900 * n;
        if (std::isfinite(x) && x >= static_cast<double>(a) && x <= static_cast<double>(b) &&
            !reachedAtFraction(x - 1) && reachedAtFraction(x + 1))
            return TruncateTime(x + 30, m);
        lo = a;
        hi = b;
    } else if (extremum) {
        const TimeValue e = extremumIn(a, b, maximum, lat, lon);
        const double fe = altitudeAt(e, lat, lon);
        // Up to a peak while rising or down into a dip while setting: the crossing lies before the
        // extremum; down from a peak or up out of a dip, after it.
        if (maximum == rising) {
            if (reached(fa) || !reached(fe))
                return -1;
            lo = a;
            hi = e;
        } else {
            if (reached(fe) || !reached(fb))
                return -1;
            lo = e;
            hi = b;
        }
    } else {
        return -1;
    }
    return firstSecond(lo, hi, reachedAt) - 1 + 30;
}

void searchCrossing(Crossing kind, double target, const CityRecord& city, TimeValue day, TimeValue& time,
                    SearchStatus& status) {
    status = kSearching;
    double lat = 0;
    double lon = 0;
    cityRadians(city, lat, lon);
    const TimeValue start = GetLocalSolarNoonAsGMT(city, kind == Crossing::Rising ? day - 86400 : day);
    const TimeValue end = GetLocalSolarNoonAsGMT(city, kind == Crossing::Rising ? day : day + 86400);
    // A window without a noon at either end has nothing to search (with the original unsigned
    // values a missing start ended the search at once, a missing end never ended it).
    if (start != 0 && end != 0 && end - start <= kLongestWindow) {
        TimeValue t = start - 900;
        double previous = altitudeAt(t, lat, lon);
        double previousHour = hourAngleAt(GregorianToJulian(t), lon);
        while (t <= end - 900 && status == kSearching) {
            t += 1800;
            const double current = altitudeAt(t, lat, lon);
            const double hour = hourAngleAt(GregorianToJulian(t), lon);
            // The interval holds the transit (the day's highest Sun) or the lowest Sun.
            const bool transit = previousHour < 0 && hour >= 0;
            const bool lowest = previousHour > 90 && hour < -90;
            const TimeValue found = crossingIn(kind, target, t - 1800, previous, t, current,
                                               transit || lowest, transit, lat, lon);
            // Only crossings between the two noons count: the first and last samples reach a
            // quarter of an hour beyond them, into the neighbouring days.
            if (found >= start && found < end) {
                time = GMTToLocal(city, found);
                status = kSearchFound;
            }
            previous = current;
            previousHour = hour;
        }
    }
    if (status != kSearchFound)
        status = kSearchNotFound;
}

} // namespace

// An inner memo leaves the outer one in force, so a month of days computed under one memo
// shares the noons that neighbouring days have in common.
SunSearchMemo::SunSearchMemo() : d(activeMemo ? nullptr : new Impl), previous(activeOwner) {
    if (d) {
        activeOwner = this;
        activeMemo = d;
    }
}

SunSearchMemo::~SunSearchMemo() {
    if (d) {
        activeOwner = previous;
        activeMemo = nullptr;
        delete d;
    }
}

double Kepler(double meanAnomalyDegrees, double eccentricity) {
    const double m = meanAnomalyDegrees * kModelDegToRad;
    double e = m;
    double previousResidual = 0;
    // The iteration converges in a handful of steps for the Earth's orbit; the cap only guards
    // against input that is not a number.
    for (int i = 0; i < 100; ++i) {
        const double r = (e - eccentricity * std::sin(e)) - m;
        e = e - r / (1 - eccentricity * std::cos(e));
        if (r == previousResidual || std::fabs(r) <= 0.000001)
            break;
        previousResidual = r;
    }
    return e;
}

void SunLocation(double jd, SunPosition& position) {
    const double t = (jd - 2415020) / 36525;
    const double l = normalise(279.69668 + 36000.76892 * t + 0.0003025 * t * t);
    const double m = normalise(358.47583 + 35999.04975 * t - 0.00015 * t * t - 0.0000033 * t * t * t);
    const double e = 0.01675104 - 0.0000418 * t - 0.000000126 * t * t;
    const double ecc = Kepler(m, e);
    const double v =
        normalise(2 * std::atan(std::sqrt((1 + e) / (1 - e)) * std::tan(ecc / 2)) / kModelDegToRad);
    const double trueLongitude = l + v - m;
    const double omega = normalise(259.18 - 1934.142 * t);
    const double lambda = trueLongitude - 0.00569 - 0.00479 * std::sin(omega * kModelDegToRad);
    const double epsilon = 23.452294 - 0.0130125 * t - 0.00000164 * t * t + 0.000000503 * t * t * t +
                           0.00256 * std::cos(omega * kModelDegToRad);
    const double lr = lambda * kModelDegToRad;
    const double er = epsilon * kModelDegToRad;
    const double alpha = normalise(std::atan2(std::cos(er) * std::sin(lr), std::cos(lr)) * kRadToDeg);
    const double delta = std::asin(std::sin(er) * std::sin(lr)) * kRadToDeg;

    const double day = std::floor(jd + 0.5);
    const double t0 = (day - 0.5 - 2415020) / 36525;
    const double theta0 = 6.6460656 + 2400.051262 * t0 + 0.00002581 * t0 * t0;
    const double ut = 24 * ((jd + 0.5) - day);
    double theta = theta0 + 1.002737908 * ut;
    theta = theta - 24 * std::floor(theta / 24);
    const double h = normalise(180 + 15 * theta - alpha);

    position.rightAscension = alpha * kDegToRad;
    position.declination = delta;
    position.apparentLongitude = lambda * kDegToRad;
    position.subSolarLongitude = 180 - h;
}

double SunAngleToHorizon(double jd, double latitudeRadians, double longitudeRadians) {
    SunPosition p;
    SunLocation(jd, p);
    const double delta = p.declination * kDegToRad;
    const double s = p.subSolarLongitude * kDegToRad;
    // Rounding can push the cosine of the zenith distance a hair past 1 with the Sun overhead.
    const double c =
        std::clamp(std::sin(latitudeRadians) * std::sin(delta) +
                       std::cos(latitudeRadians) * std::cos(delta) * std::cos(longitudeRadians - s),
                   -1.0, 1.0);
    return -(kRadToDeg * std::acos(c) - 90);
}

TimeValue TruncateTime(double seconds, TimeValue fallback) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15)
        return fallback;
    return static_cast<TimeValue>(std::trunc(seconds));
}

double InterpolMax(double y1, double y2, double y3) {
    const double a = y2 - y1;
    const double b = y3 - y2;
    return -(a + b) / (2 * (b - a));
}

double InvInterpolate3(double y1, double y2, double y3, double y0) {
    const double d = y0 - y2;
    const double s = y3 - y1;
    const double c = y1 + y3 - 2 * y2;
    double m = d / s;
    double next = m;
    for (int i = 0; i < 6; ++i) {
        next = d / (s + 2 * c * m);
        if (std::fabs(m - next) <= 0.00000001)
            break;
        m = next;
    }
    return 2 * next;
}

void FindSunrise(double target, const CityRecord& city, TimeValue day, TimeValue& time,
                 SearchStatus& status) {
    searchCrossing(Crossing::Rising, target, city, day, time, status);
}

void FindSunset(double target, const CityRecord& city, TimeValue day, TimeValue& time, SearchStatus& status) {
    searchCrossing(Crossing::Setting, target, city, day, time, status);
}

void FindSunnoon(const CityRecord& city, TimeValue day, TimeValue& time, SearchStatus& status) {
    status = kSearching;
    const NoonResult r = searchNoon(city, day);
    if (r.status == kSearchFound) {
        time = GMTToLocal(city, r.noon);
        status = kSearchFound;
    }
}

TimeValue GetLocalSolarNoonAsGMT(const CityRecord& city, TimeValue day) {
    const NoonResult r = searchNoon(city, day);
    return r.status == kSearchFound ? r.noon : 0;
}

} // namespace salatrix
