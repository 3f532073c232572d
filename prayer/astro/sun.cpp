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

void cityRadians(const CityRecord& city, double& lat, double& lon) {
    const Coordinates c = TranslateCoordinates(city);
    lat = c.latitude * kDegToRad;
    lon = c.longitude * kDegToRad;
}

// The maximum of the altitude within the local day of `day`, as GMT.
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
            r.noon = TruncateTime(static_cast<double>(t) + 900 * n + 30, t);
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
        while (t <= end - 900 && status == kSearching) {
            t += 1800;
            const double current = altitudeAt(t, lat, lon);
            const bool bracketed = kind == Crossing::Rising ? (previous < target && target <= current)
                                                            : (previous > target && target >= current);
            if (bracketed) {
                t -= 900;
                const double middle = altitudeAt(t, lat, lon);
                const double n = InvInterpolate3(previous, middle, current, target);
                const TimeValue result = TruncateTime(static_cast<double>(t) + 900 * n + 30, t);
                time = GMTToLocal(city, result);
                status = kSearchFound;
            }
            previous = current;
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
