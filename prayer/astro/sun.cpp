#include "prayer/astro/sun.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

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

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The three-point inverse interpolation, telling also how far its last iteration moved.
double invInterpolate(double y1, double y2, double y3, double y0, double& lastStep) {
    const double d = y0 - y2;
    const double s = y3 - y1;
    const double c = y1 + y3 - 2 * y2;
    double m = d / s;
    double next = m;
    for (int i = 0; i < 6; ++i) {
        next = d / (s + 2 * c * m);
        lastStep = std::fabs(m - next);
        if (lastStep <= 0.00000001)
            break;
        m = next;
    }
    return 2 * next;
}

// ---------------------------------------------------------------------------------------------
// How the searches stay fast and exact.
//
// Every decision of a search (is the Sun above the target at this sample, is this sample higher
// than its neighbours, is the Sun past the meridian) is first taken on a cheap stand-in for the
// solar model: the Sun's position at four instants of each GMT day, computed with the model and
// shared by every city and rule of that day, with a cubic through them for the instants between.
// Each day checks its cubics against the model at midday and bounds the stand-in's error by
// what that tells of their error anywhere in the day, twice over, plus six times the model's own
// rounding. Measured over every century from year 1 to 9999, the stand-in's cosine of the zenith
// distance stays within 1e-8 of the model's, its hour angle within 7e-7 degrees: less than
// 40 percent of the bounds. A decision closer to its threshold than the bound, or one on a day
// where the model's calendar jumps (the Julian and Gregorian calendars parting before 1582), is
// taken with the model itself. Interpolated instants carry the bound of their error, and are
// computed again from the model's own values where the bound could change the second they round
// to. The answers are therefore exactly those of the searches evaluated with the model throughout.
// ---------------------------------------------------------------------------------------------

// The fastest the cosine of the zenith distance changes: the Earth's turn, 7.29e-5 per second.
constexpr double kCosineRate = 8e-5;
constexpr double kHourRate = 15.05 / 3600; // degrees per second
constexpr double kSiderealDegreesPerSecond = 15 * 1.002737908 / 3600;

using Cubic = std::array<double, 4>;

double cubicAt(const Cubic& k, double u) {
    return ((k[3] * u + k[2]) * u + k[1]) * u + k[0];
}

// The cubic through (0, y0), (1/3, y1), (2/3, y2), (1, y3).
Cubic cubicThrough(const double (&y)[4]) {
    const double h = 1.0 / 3;
    const double d10 = (y[1] - y[0]) / h, d11 = (y[2] - y[1]) / h, d12 = (y[3] - y[2]) / h;
    const double d20 = (d11 - d10) / (2 * h), d21 = (d12 - d11) / (2 * h);
    const double d3 = (d21 - d20) / (3 * h);
    return {y[0], d10 - d20 * h + d3 * 2 * h * h, d20 - d3 * 3 * h, d3};
}

// The cosine of an angle in degrees, to within 1e-13: the angle brought within 45 degrees of a
// right angle's multiple, then the Taylor series, evaluated in pairs of terms so that the steps
// overlap (the library's cosine would take most of a search's time, for an accuracy the stand-in
// has no use for; the bounds of its error below allow for this one's).
double cosDegrees(double degrees) {
    if (!(std::fabs(degrees) < 1e15))
        return std::cos(degrees * kDegToRad);
    const double quarters = degrees * (1.0 / 90);
    const long long q = static_cast<long long>(quarters + (quarters < 0 ? -0.5 : 0.5));
    const double r = (degrees - 90 * static_cast<double>(q)) * kDegToRad;
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double r8 = r4 * r4;
    double v = 0;
    if ((q & 1) == 0) {
        const double p0 = 1 - r2 * (1.0 / 2);
        const double p1 = 1.0 / 24 - r2 * (1.0 / 720);
        const double p2 = 1.0 / 40320 - r2 * (1.0 / 3628800);
        const double p3 = 1.0 / 479001600;
        v = (p0 + r4 * p1) + r8 * (p2 + r4 * p3);
    } else {
        const double p0 = 1 - r2 * (1.0 / 6);
        const double p1 = 1.0 / 120 - r2 * (1.0 / 5040);
        const double p2 = 1.0 / 362880 - r2 * (1.0 / 39916800);
        const double p3 = 1.0 / 6227020800;
        v = ((p0 + r4 * p1) + r8 * (p2 + r4 * p3)) * r;
    }
    // cos(r + 90q): cos r, -sin r, -cos r, sin r.
    return ((q + 1) & 2) != 0 ? -v : v;
}

// The Sun through one GMT day.
struct SunDay {
    std::int64_t day = std::numeric_limits<std::int64_t>::min();
    bool smooth = false; // the model's Julian date runs evenly through the day
    Cubic hour{};        // 15 x sidereal time at 0h - right ascension, degrees
    Cubic sinDecl{};
    Cubic cosDecl{};
    double cosineError = 0; // bounds on the stand-in's error this day
    double hourError = 0;   // degrees
    // The model's Sun at the day's first and last instant, which the days either side share.
    double firstJd = 0;
    SunPosition first;
    double lastJd = 0;
    SunPosition last;
};

// The day, taking the instants it shares with the days before and after from them when known.
SunDay makeSunDay(std::int64_t day, const SunDay& before, const SunDay& after) {
    SunDay s;
    s.day = day;
    const TimeValue t0 = day * 86400;
    double jd[4];
    SunPosition p[4];
    for (int k = 0; k < 4; ++k) {
        if (k == 0 && before.day == day - 1) {
            jd[k] = before.lastJd;
            p[k] = before.last;
        } else if (k == 3 && after.day == day + 1) {
            jd[k] = after.firstJd;
            p[k] = after.first;
        } else {
            jd[k] = GregorianToJulian(t0 + k * 28800);
            SunLocation(jd[k], p[k]);
        }
    }
    s.firstJd = jd[0];
    s.first = p[0];
    s.lastJd = jd[3];
    s.last = p[3];
    s.smooth = std::floor(jd[0] + 0.5) == jd[0] + 0.5;
    for (int k = 1; k < 4; ++k)
        s.smooth = s.smooth && std::fabs(jd[k] - jd[0] - k / 3.0) < 1e-6;
    const double t = (jd[0] - 2415020) / 36525;
    const double theta0 = 6.6460656 + 2400.051262 * t + 0.00002581 * t * t;
    double hour[4], sinDecl[4], cosDecl[4];
    double previous = 0;
    for (int k = 0; k < 4; ++k) {
        double alpha = p[k].rightAscension * kRadToDeg;
        // The right ascension grows about a degree a day: keep it from wrapping at 360.
        if (k > 0)
            alpha += 360 * std::round((previous - alpha) / 360);
        previous = alpha;
        // Whole turns of the sidereal time change no angle; dropping them keeps the numbers small.
        hour[k] = normalise(15 * theta0) - alpha;
        const double delta = p[k].declination * kDegToRad;
        sinDecl[k] = std::sin(delta);
        cosDecl[k] = std::cos(delta);
    }
    s.hour = cubicThrough(hour);
    s.sinDecl = cubicThrough(sinDecl);
    s.cosDecl = cubicThrough(cosDecl);
    // The cubics against the model at midday. Their error, the fourth derivative of smooth
    // functions times u (u - 1/3) (u - 2/3) (u - 1) / 24, is at most 1.8 times what it is there;
    // the bound allows twice that again.
    const double jdu = GregorianToJulian(t0 + 43200);
    SunPosition q;
    SunLocation(jdu, q);
    const double d = normalise(15 * theta0) - q.rightAscension * kRadToDeg - cubicAt(s.hour, 0.5);
    const double hourDeviation = std::fabs(d - 360 * std::round(d / 360));
    const double delta = q.declination * kDegToRad;
    const double declDeviation = std::max(std::fabs(std::sin(delta) - cubicAt(s.sinDecl, 0.5)),
                                          std::fabs(std::cos(delta) - cubicAt(s.cosDecl, 0.5)));
    // Beyond its interpolation the stand-in differs from the model by the model's own rounding:
    // it rounds each instant's Julian date (to about 4e-5 seconds now, more in far centuries) and
    // the fraction of the day taken from it, each of which moves its Sun by that part of a turn.
    const double ulp =
        std::nextafter(std::fabs(jd[0]), std::numeric_limits<double>::infinity()) - std::fabs(jd[0]);
    const double hourNoise = 6 * 2 * ulp * 361 + 1e-9;
    s.hourError = 4 * hourDeviation + hourNoise;
    s.cosineError = 4 * (2 * declDeviation + hourDeviation * kDegToRad) + hourNoise * kDegToRad + 1e-9;
    s.smooth = s.smooth && std::isfinite(s.hourError) && std::isfinite(s.cosineError);
    return s;
}

// An observer as the model sees it: latitude and longitude in radians, as the searches convert
// them from the record.
struct Observer {
    double lat = 0;
    double lon = 0;
    double lonDegrees = 0;
    double sinLat = 0;
    double cosLat = 0;
    SunDay* days = nullptr; // the thread's days of the Sun
};

// The Julian date of an instant given in seconds with a fraction (the checks of an interpolated
// instant look one second either side of it).
double julianAt(double gmtSeconds) {
    const double whole = std::floor(gmtSeconds);
    return GregorianToJulian(static_cast<TimeValue>(whole)) + (gmtSeconds - whole) / 86400;
}

double wrapHour(double h) {
    const double turns = (h - 180) * (1.0 / 360);
    if (!(std::fabs(turns) < 1e15))
        return h - 360 * std::ceil(turns);
    // ceil, without the library call in the searches' innermost step.
    double whole = static_cast<double>(static_cast<long long>(turns));
    if (whole < turns)
        whole += 1;
    return h - 360 * whole;
}

// The model's own altitude and hour angle (degrees in (-180, 180]: negative before the transit).
double modelAltitude(const Observer& o, double jd) {
    return SunAngleToHorizon(jd, o.lat, o.lon);
}
double modelHour(const Observer& o, double jd) {
    SunPosition p;
    SunLocation(jd, p);
    return wrapHour(o.lonDegrees - p.subSolarLongitude);
}

// The altitude's threshold as a cosine of the zenith distance: the altitude is at least `target`
// exactly when the cosine is at least this (beyond the zenith and the nadir, beyond +-1).
double cosineOf(double target) {
    if (target >= 90)
        return 1 + (target - 90);
    if (target <= -90)
        return -1 + (target + 90);
    return std::cos((90 - target) * kDegToRad);
}

double altitudeOfCosine(double c) {
    return -(kRadToDeg * std::acos(std::clamp(c, -1.0, 1.0)) - 90);
}

// What one evaluation of the stand-in gives.
struct Estimate {
    double c = 0;    // cosine of the zenith distance
    double hour = 0; // hour angle, degrees in (-180, 180]
    bool usable = false;
    double cosineError = 0; // how far c and hour may be from the model's
    double hourError = 0;
};

// ---- Memory of the searches: fixed tables on each thread, keyed on integers --------------------

// What decides a place's searches: its coordinates and its legal time.
struct PlaceKey {
    std::uint32_t latitude = 0;
    std::uint32_t longitude = 0;
    std::int32_t gmtOffset = 0;
    std::int32_t dstShift = 0;
    std::uint32_t dstStart = 0;
    std::uint32_t dstEnd = 0;
    const LegalTimeZone* zone = nullptr;
    bool operator==(const PlaceKey&) const = default;
};

PlaceKey placeKeyOf(const CityRecord& city) {
    return {city.latitude(), city.longitude(), city.gmtOffset(), city.dstShift(),
            city.dstStart(), city.dstEnd(),    LegalTimeOf(city)};
}

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

std::uint64_t hashOf(const PlaceKey& k) {
    std::uint64_t h = mix(k.latitude, k.longitude);
    h = mix(h, static_cast<std::uint32_t>(k.gmtOffset));
    h = mix(h, static_cast<std::uint32_t>(k.dstShift));
    h = mix(h, k.dstStart);
    h = mix(h, k.dstEnd);
    return mix(h, reinterpret_cast<std::uintptr_t>(k.zone));
}

// A city as the searches need it: what keys its memory, and the observer.
struct Place {
    PlaceKey key;
    std::uint64_t hash = 0;
    Observer observer;
};

struct NoonResult {
    TimeValue noon = 0; // GMT, half a minute added for rounding
    SearchStatus status = kSearching;
};

struct NoonEntry {
    PlaceKey place;
    std::int64_t localDay = std::numeric_limits<std::int64_t>::min();
    NoonResult result;
};

struct CrossingEntry {
    PlaceKey place;
    std::int64_t localDay = std::numeric_limits<std::int64_t>::min();
    double target = 0; // or the shadow's factor
    bool rising = false;
    bool shadow = false;
    TimeValue time = 0; // local
    SearchStatus status = kSearching;
};

// The samples of one search window, every half hour from a quarter of an hour before its first
// noon: the rising searches of a day and the setting searches of the day before share them.
constexpr int kMaxSamples = static_cast<int>(kLongestWindow / 1800) + 4;
struct Sample {
    unsigned epoch = 0; // the window's epoch when computed
    Estimate estimate;
    double altitude = std::numeric_limits<double>::quiet_NaN(); // the model's, once needed
    double hour = std::numeric_limits<double>::quiet_NaN();     // likewise
};
struct Window {
    PlaceKey place;
    TimeValue start = 0;
    TimeValue end = 0;
    unsigned epoch = 0;       // 0: not in use; samples of another epoch are not computed yet
    signed char oneTurn = -1; // whether the window is one turn of the Earth; -1 not known yet
    std::array<Sample, kMaxSamples> samples;
};

struct PlaceEntry {
    bool used = false;
    Place place;
};

struct Memory {
    unsigned generation = 0;
    std::array<SunDay, 1024> days;
    // The last cities asked about: a day's rules ask about the city and its substitutes.
    std::array<PlaceEntry, 4> places;
    std::size_t nextPlace = 0;
    std::array<NoonEntry, 1024> noons;
    std::array<CrossingEntry, 2048> crossings;
    std::array<Window, 8> windows;
    std::size_t nextWindow = 0;
    unsigned nextEpoch = 1;
    // The thresholds of the last targets searched for: a day's searches ask for the same few.
    std::array<std::pair<double, double>, 4> cosines{{{std::numeric_limits<double>::quiet_NaN(), 0},
                                                      {std::numeric_limits<double>::quiet_NaN(), 0},
                                                      {std::numeric_limits<double>::quiet_NaN(), 0},
                                                      {std::numeric_limits<double>::quiet_NaN(), 0}}};
    std::size_t nextCosine = 0;
};

// Another time-zone directory gives the same records other clocks: forget every place.
[[gnu::noinline]] void forgetPlaces(Memory& m) {
    m.noons.fill(NoonEntry{});
    for (PlaceEntry& e : m.places)
        e.used = false;
    m.crossings.fill(CrossingEntry{});
    for (Window& w : m.windows)
        w.epoch = 0;
    m.generation = LegalTimeGeneration();
}

[[gnu::noinline]] Memory* newMemory() {
    thread_local std::unique_ptr<Memory> owned;
    owned = std::make_unique<Memory>();
    return owned.get();
}

Memory& memory() {
    // A plain pointer, quick to reach on every call; its owner only when it is first made.
    thread_local Memory* m = nullptr;
    if (!m) [[unlikely]]
        m = newMemory();
    if (m->generation != LegalTimeGeneration()) [[unlikely]]
        forgetPlaces(*m);
    return *m;
}

const Place& placeOf(const CityRecord& city) {
    Memory& m = memory();
    const PlaceKey key = placeKeyOf(city);
    for (PlaceEntry& e : m.places) {
        if (e.used && e.place.key == key)
            return e.place;
    }
    PlaceEntry& e = m.places[m.nextPlace++ % m.places.size()];
    e.used = true;
    e.place.key = key;
    e.place.hash = hashOf(key);
    const Coordinates c = TranslateCoordinates(city);
    Observer& o = e.place.observer;
    o.lat = c.latitude * kDegToRad;
    o.lon = c.longitude * kDegToRad;
    o.lonDegrees = o.lon * kRadToDeg;
    o.sinLat = std::sin(o.lat);
    o.cosLat = std::cos(o.lat);
    o.days = m.days.data();
    return e.place;
}

// A day not in the table yet: rare, and kept out of the estimate's way.
[[gnu::noinline]] void fillSunDay(SunDay* days, std::int64_t day) {
    days[static_cast<std::size_t>(day) & 1023] = makeSunDay(
        day, days[static_cast<std::size_t>(day - 1) & 1023], days[static_cast<std::size_t>(day + 1) & 1023]);
}

const SunDay& sunDayOf(const Observer& o, std::int64_t day) {
    SunDay& s = o.days[static_cast<std::size_t>(day) & 1023];
    if (s.day != day) [[unlikely]]
        fillSunDay(o.days, day);
    return s;
}

// Inlined into each search step: the steps ask for two or three at once, whose work then overlaps.
[[gnu::always_inline]] inline Estimate estimate(const Observer& o, double t) {
    if (!(std::fabs(t) < 1e15))
        return {}; // not usable: the model decides
    // The day's number: t / 86400 rounded down (a day's cubics hold a little beyond it too).
    std::int64_t day = static_cast<std::int64_t>(t * (1.0 / 86400));
    if (static_cast<double>(day) * 86400 > t)
        --day;
    const SunDay& s = sunDayOf(o, day);
    const double sec = t - static_cast<double>(day) * 86400;
    const double u = sec * (1.0 / 86400);
    const double hour = o.lonDegrees + cubicAt(s.hour, u) + kSiderealDegreesPerSecond * sec;
    Estimate e;
    e.c = o.sinLat * cubicAt(s.sinDecl, u) + o.cosLat * cubicAt(s.cosDecl, u) * cosDegrees(hour);
    e.hour = wrapHour(hour);
    e.usable = s.smooth;
    e.cosineError = s.cosineError;
    e.hourError = s.hourError;
    return e;
}

// The sine and cosine of the declination at t, on the stand-in; false where it cannot tell.
bool declinationAt(const Observer& o, double t, double& sinDecl, double& cosDecl) {
    if (!(std::fabs(t) < 1e15))
        return false;
    std::int64_t day = static_cast<std::int64_t>(t * (1.0 / 86400));
    if (static_cast<double>(day) * 86400 > t)
        --day;
    const SunDay& s = sunDayOf(o, day);
    const double u = (t - static_cast<double>(day) * 86400) * (1.0 / 86400);
    sinDecl = cubicAt(s.sinDecl, u);
    cosDecl = cubicAt(s.cosDecl, u);
    return s.smooth;
}

// The decisions, each on the stand-in where it is clear and on the model where it is close.

// The altitude at t is at least (rising) or at most (setting) the target.
//
// The Asr target follows from the model's altitude of the Sun at noon. It is first taken from
// the stand-in's altitude there, within slack margins that every decision on the stand-in
// allows for, and from the model only when a decision must be taken on the model itself (where
// the exact target is needed anyway): most days then see no evaluation of the model at all, and
// every answer is still that of the search for the exact target.
struct Target {
    double altitude = 0;
    double cosine = 0;
    bool rising = true;
    double altitudeSlack = 0; // how far altitude and cosine may be from the exact target's
    double cosineSlack = 0;
    // While slack: the observer, the shadow's factor and the noon's Julian date, for the
    // model's target.
    double shadowFactor = 0;
    double noonJd = 0;
    const Observer* observer = nullptr;

    // The exact target, from the model's altitude at noon.
    void makeExact() {
        if (!observer)
            return;
        altitude = shadowTarget(shadowFactor, modelAltitude(*observer, noonJd));
        cosine = cosineOf(altitude);
        altitudeSlack = cosineSlack = 0;
        observer = nullptr;
    }
    double exactAltitude() {
        makeExact();
        return altitude;
    }
    bool reached(double h) {
        makeExact();
        return rising ? h >= altitude : h <= altitude;
    }
    // Whether the stand-in's cosine c, within `error` of the model's, decides the question.
    bool clearOf(double c, double error) const { return std::fabs(c - cosine) > error + cosineSlack; }
    bool reachedOn(double c) const { return rising ? c >= cosine : c <= cosine; }

    // The altitude at which a shadow is `factor` of the thing's height longer than at noon,
    // with the Sun at altitude h0 then.
    static double shadowTarget(double factor, double h0) {
        return 90 - kRadToDeg * std::atan(factor + std::tan(kDegToRad * (90 - h0)));
    }
};

bool reachedAt(const Observer& o, Target& g, double t) {
    const Estimate e = estimate(o, t);
    if (e.usable && g.clearOf(e.c, e.cosineError))
        return g.reachedOn(e.c);
    return g.reached(modelAltitude(o, julianAt(t)));
}

bool reachedAt(const Observer& o, Target& g, TimeValue t) {
    const Estimate e = estimate(o, static_cast<double>(t));
    if (e.usable && g.clearOf(e.c, e.cosineError))
        return g.reachedOn(e.c);
    return g.reached(modelAltitude(o, GregorianToJulian(t)));
}

// The hour angle compared with a value: below it (or at least it when `atLeast`).
bool hourClear(const Estimate& e, double value, double margin) {
    return e.usable && std::fabs(e.hour - value) > margin && 180 - std::fabs(e.hour) > margin;
}

bool hourAtLeastZero(const Observer& o, double t) {
    const Estimate e = estimate(o, t);
    if (hourClear(e, 0, e.hourError))
        return e.hour >= 0;
    return modelHour(o, julianAt(t)) >= 0;
}

bool hourAtLeastZero(const Observer& o, TimeValue t) {
    const Estimate e = estimate(o, static_cast<double>(t));
    if (hourClear(e, 0, e.hourError))
        return e.hour >= 0;
    return modelHour(o, GregorianToJulian(t)) >= 0;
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

// How far an instant found by InterpolMax may be from the model's, given the stand-in's three
// cosines and the altitudes from them (infinite where the model's own values must be used).
double altitudeError(const Estimate& e) {
    const double s = 1 - e.c * e.c;
    return s > 1e-10 ? e.cosineError / std::sqrt(s) * kRadToDeg * 1.01
                     : std::numeric_limits<double>::infinity();
}

bool nearWholeSecond(double x, double error) {
    const double f = x - std::floor(x);
    return f <= error || f >= 1 - error;
}

// ---- The noon ---------------------------------------------------------------------------------

// The transit near `guess` on the stand-in (Newton's steps, the hour angle growing about 15
// degrees an hour), and how far from it the model's transit may lie; error -1 when the stand-in
// cannot tell.
void transitNear(const Observer& o, double guess, int steps, double& transit, double& error) {
    constexpr double solarRate = 15.0 / 3600;
    error = -1;
    transit = guess;
    double step = 0;
    double hourError = 0;
    for (int i = 0; i < steps; ++i) {
        const Estimate e = estimate(o, transit);
        if (!e.usable || !(std::fabs(e.hour) < 90))
            return;
        step = e.hour / solarRate;
        transit -= step;
        hourError = std::max(hourError, e.hourError);
    }
    if (!std::isfinite(transit))
        return;
    // The rate is the Sun's within a part in a thousand: the last step leaves less than that of
    // itself; the stand-in's hour angle is off by at most its error.
    error = std::fabs(step) * 0.01 + hourError / (14.9 / 3600) + 1e-6;
}

// The first second in (a, b] at which the hour angle is not negative, given that it is negative
// at a and not at b: where the stand-in puts the transit, when the seconds either side confirm
// it (the hour angle only grows between them), else by bisection.
TimeValue firstSecondOfTransit(const Observer& o, TimeValue a, TimeValue b) {
    constexpr double solarRate = 15.0 / 3600;
    double transit = static_cast<double>(a + (b - a) / 2);
    for (int i = 0; i < 2; ++i) {
        const Estimate e = estimate(o, transit);
        if (!e.usable)
            break;
        transit -= e.hour / solarRate;
    }
    if (std::isfinite(transit) && transit > static_cast<double>(a) && transit < static_cast<double>(b)) {
        const TimeValue s = static_cast<TimeValue>(std::ceil(transit));
        if (s > a && s <= b && !hourAtLeastZero(o, s - 1) && hourAtLeastZero(o, s))
            return s;
    }
    return firstSecond(a, b, [&](TimeValue u) { return hourAtLeastZero(o, u); });
}

// The model's Julian dates run evenly from a to b: no day of the Julian calendar's leap years or
// of the calendar reform of 1582 lies between them, where the model's Sun jumps.
bool evenDates(TimeValue a, TimeValue b) {
    // From the first day of the Gregorian calendar on, the model's dates are the calendar's.
    static const TimeValue gregorian = [] {
        DateTimeRec d;
        d.year = 1582;
        d.month = 10;
        d.day = 16;
        return DateToSeconds(d);
    }();
    if (a >= gregorian && b >= gregorian)
        return true;
    return std::fabs(GregorianToJulian(b) - GregorianToJulian(a) - static_cast<double>(b - a) / 86400) < 1e-6;
}

// The scan for the first sample higher than both its neighbours, taken where it must end. Away
// from the poles (within 85 degrees of the equator, where the Earth's turn outruns the change of
// the declination more than thirtyfold) the altitude has one maximum and one minimum a day, a
// few minutes at most from the transit and its opposite: the samples fall from the day's start
// to the lowest Sun and rise to the highest, and only the sample nearest the maximum, one of
// the three about the transit, can be higher than both its neighbours. Nothing when the
// transit lies too near either end of the day or the estimates cannot tell.
template <typename Lower>
bool peakNearTransit(const Observer& o, TimeValue start, TimeValue end, Lower lower, TimeValue& t,
                     Estimate& y0, Estimate& y1, Estimate& y2, double& transitGuess) {
    if (o.cosLat < 0.087 || !evenDates(start, end))
        return false;
    // The first transit after the start: the hour angle grows by about 15 degrees an hour.
    constexpr double solarRate = 15.0 / 3600;
    const Estimate first = estimate(o, static_cast<double>(start));
    if (!first.usable)
        return false;
    double transit =
        static_cast<double>(start) + (first.hour < 0 ? -first.hour : 360 - first.hour) / solarRate;
    for (int i = 0; i < 2; ++i) {
        const Estimate e = estimate(o, transit);
        if (!e.usable)
            return false;
        transit -= e.hour / solarRate;
    }
    transitGuess = transit;
    if (!(transit - static_cast<double>(start) >= 3600 && static_cast<double>(end) - transit >= 3600))
        return false;
    const TimeValue nearest =
        start + 900 * static_cast<TimeValue>(std::lround((transit - static_cast<double>(start)) / 900));
    // The five samples about the transit, each estimated once.
    std::array<Estimate, 5> near;
    std::array<bool, 5> known{};
    auto at = [&](int i) -> const Estimate& {
        if (!known[static_cast<std::size_t>(i)]) {
            near[static_cast<std::size_t>(i)] = estimate(o, static_cast<double>(nearest + 900 * (i - 2)));
            known[static_cast<std::size_t>(i)] = true;
        }
        return near[static_cast<std::size_t>(i)];
    };
    for (int i = 1; i <= 3; ++i) {
        const TimeValue middle = nearest + 900 * (i - 2);
        // Within the scan: a middle sample after the first, its later neighbour not past the end.
        if (middle - 900 < start || middle + 900 > end)
            return false;
        if (lower(middle - 900, at(i - 1), middle, at(i)) && lower(middle + 900, at(i + 1), middle, at(i))) {
            t = middle;
            y0 = at(i - 1);
            y1 = at(i);
            y2 = at(i + 1);
            return true;
        }
    }
    return false;
}

// The maximum of the altitude within the local day of `day`, as GMT: the samples every 15
// minutes find the interval that holds it, and the noon is the Sun's transit in it. Where the
// three-point interpolation of the samples already lies within a second of the transit it
// stands; with the Sun nearly overhead the peak is too sharp for a parabola, and the transit is
// found by bisection of the hour angle.
NoonResult computeNoon(const CityRecord& city, const Observer& o, TimeValue day) {
    NoonResult r;
    const TimeValue start = GetLocalMidnightAsGMT(city, day);
    const TimeValue end = GetLocalMidnightAsGMT(city, day + 86400);
    if (end - start > kLongestWindow || end < start)
        return r;
    // The altitude at t0 below the one at t1: on the stand-in where clear.
    auto lower = [&](TimeValue t0, const Estimate& e0, TimeValue t1, const Estimate& e1) {
        if (e1.usable && e0.usable && std::fabs(e1.c - e0.c) > e0.cosineError + e1.cosineError)
            return e0.c < e1.c;
        return modelAltitude(o, GregorianToJulian(t0)) < modelAltitude(o, GregorianToJulian(t1));
    };
    Estimate y0, y1, y2;
    TimeValue t = 0;
    double transitGuess = std::numeric_limits<double>::quiet_NaN();
    bool peak = peakNearTransit(o, start, end, lower, t, y0, y1, y2, transitGuess);
    if (!peak) {
        y0 = estimate(o, static_cast<double>(start));
        t = start + 900;
        y1 = estimate(o, static_cast<double>(t));
    }
    while (t <= end - 900 && !peak) {
        t += 900;
        y2 = estimate(o, static_cast<double>(t));
        if (lower(t - 1800, y0, t - 900, y1) && lower(t, y2, t - 900, y1)) {
            t -= 900;
            peak = true;
        } else {
            y0 = y1;
            y1 = y2;
        }
    }
    if (!peak)
        return r;
    const TimeValue a = t - 900;
    const TimeValue b = t + 900;
    // The interpolated peak, on the stand-in with its error bound, or from the model's values.
    double x = 0;
    double dx = std::numeric_limits<double>::infinity();
    if (y0.usable && y1.usable) {
        const double h0 = altitudeOfCosine(y0.c), h1 = altitudeOfCosine(y1.c), h2 = altitudeOfCosine(y2.c);
        const double e0 = altitudeError(y0), e1 = altitudeError(y1), e2 = altitudeError(y2);
        const double s = h0 - 2 * h1 + h2;
        const double es = e0 + 2 * e1 + e2;
        if (y2.usable && std::fabs(s) > 2 * es) {
            x = static_cast<double>(t) + 900 * InterpolMax(h0, h1, h2);
            dx = 900 * ((e0 + e2) * std::fabs(s) + std::fabs(h0 - h2) * es) /
                     (2 * (std::fabs(s) - es) * (std::fabs(s) - es)) * 1.01 +
                 1e-6;
        }
    }
    // The stand-in's transit near the peak, and how far the model's may lie from it: the hour
    // angle grows with time, so "negative at u" is "u before the transit".
    double transit = 0;
    double transitError = -1;
    transitNear(o, std::isfinite(transitGuess) ? transitGuess : static_cast<double>(t),
                std::isfinite(transitGuess) ? 1 : 3, transit, transitError);
    // Whether the model's transit lies in (lo, hi]; nothing when too close to tell.
    auto transitWithin = [&](double lo, double hi, double error) -> std::optional<bool> {
        if (transitError < 0)
            return std::nullopt;
        const double m = transitError + error;
        if (transit - m > lo && transit + m <= hi)
            return true;
        if (transit + m <= lo || transit - m > hi)
            return false;
        return std::nullopt;
    };
    auto decide = [&](double xx, double error) -> std::optional<TimeValue> {
        const bool inside = std::isfinite(xx) && std::fabs(xx - static_cast<double>(t)) <= 900;
        if (error > 0 && std::isfinite(xx) &&
            std::fabs(std::fabs(xx - static_cast<double>(t)) - 900) <= error)
            return std::nullopt;
        const std::optional<bool> near = inside ? transitWithin(xx - 1, xx + 1, error) : std::nullopt;
        if (near) {
            if (*near) {
                if (error > 0 && nearWholeSecond(xx + 30, error))
                    return std::nullopt;
                return TruncateTime(xx + 30, t);
            }
        } else if (inside) {
            const Estimate before = estimate(o, xx - 1), after = estimate(o, xx + 1);
            bool atTransit = false;
            if (error > 0) {
                if (!hourClear(before, 0, before.hourError + kHourRate * error) ||
                    !hourClear(after, 0, after.hourError + kHourRate * error))
                    return std::nullopt;
                atTransit = before.hour < 0 && after.hour >= 0;
            } else {
                atTransit = !hourAtLeastZero(o, xx - 1) && hourAtLeastZero(o, xx + 1);
            }
            if (atTransit) {
                if (error > 0 && nearWholeSecond(xx + 30, error))
                    return std::nullopt;
                return TruncateTime(xx + 30, t);
            }
        }
        const std::optional<bool> bracketed =
            transitWithin(static_cast<double>(a), static_cast<double>(b), 0);
        if (bracketed ? *bracketed : !hourAtLeastZero(o, a) && hourAtLeastZero(o, b)) {
            // The first second not before the model's transit.
            if (transitError >= 0 && std::ceil(transit - transitError) == std::ceil(transit + transitError))
                return static_cast<TimeValue>(std::ceil(transit)) - 1 + 30;
            return firstSecondOfTransit(o, a, b) - 1 + 30;
        }
        // Close to a pole the highest Sun need not be at the transit: keep the peak.
        if (error > 0 && std::isfinite(xx) && nearWholeSecond(xx + 30, error))
            return std::nullopt;
        return TruncateTime(xx + 30, t);
    };
    std::optional<TimeValue> noon;
    if (std::isfinite(dx) && dx < 0.5)
        noon = decide(x, dx);
    if (!noon) {
        const double h0 = modelAltitude(o, GregorianToJulian(a));
        const double h1 = modelAltitude(o, GregorianToJulian(t));
        const double h2 = modelAltitude(o, GregorianToJulian(b));
        noon = decide(static_cast<double>(t) + 900 * InterpolMax(h0, h1, h2), 0);
    }
    r.noon = *noon;
    r.status = kSearchFound;
    return r;
}

NoonResult searchNoon(const Place& place, const CityRecord& city, TimeValue day) {
    const std::int64_t localDay = floorDiv(day, 86400);
    NoonEntry& slot =
        memory().noons[(place.hash ^ static_cast<std::uint64_t>(localDay) * 0x9E3779B97F4A7C15ull) >> 54];
    if (slot.localDay == localDay && slot.place == place.key)
        return slot.result;
    const NoonResult r = computeNoon(city, place.observer, day);
    slot.place = place.key;
    slot.localDay = localDay;
    slot.result = r;
    return r;
}

// ---- Rising and setting -------------------------------------------------------------------------

Window& windowOf(const PlaceKey& place, TimeValue start, TimeValue end) {
    Memory& m = memory();
    for (Window& w : m.windows) {
        if (w.epoch != 0 && w.start == start && w.end == end && w.place == place)
            return w;
    }
    Window& w = m.windows[m.nextWindow++ % m.windows.size()];
    w.place = place;
    w.start = start;
    w.end = end;
    w.epoch = m.nextEpoch++;
    w.oneTurn = -1;
    if (m.nextEpoch == 0) {
        // The count went round: no sample may look computed by chance.
        for (Window& other : m.windows) {
            for (Sample& x : other.samples)
                x.epoch = 0;
            other.epoch = other.epoch == 0 ? 0 : 1;
        }
        w.epoch = 1;
        m.nextEpoch = 2;
    }
    return w;
}

// One rising or setting search over its window's samples.
class CrossingSearch {
public:
    CrossingSearch(const Observer& o, Window& w, const Target& g) : o_(o), w_(w), g_(g) {}

    TimeValue timeOf(int k) const { return w_.start - 900 + 1800 * TimeValue{k}; }

    // The crossing in the interval between samples k - 1 and k, as the instant to report (half a
    // minute added for rounding), or -1 when there is none.
    //
    // The crossing is bracketed by the samples, or lies on either side of an extremum within the
    // interval (a dip or a peak shorter than the sampling). An interpolated crossing is kept when
    // it lies within a second of the true one; otherwise the crossing is found by bisection.
    // `fromA` is whether the target is reached at sample k - 1 (the previous interval's `atB`).
    TimeValue crossingIn(int k, bool fromA, bool& atB) {
        const TimeValue a = timeOf(k - 1);
        const TimeValue b = timeOf(k);
        atB = reached(k);
        if (!fromA && atB)
            return bracketed(k, a, b);
        // Reached at the start and not at the end: whichever the extremum, the crossing through
        // it would lie before a start already past the target or after an end short of it.
        if (fromA && !atB)
            return -1;
        // Up to a peak while rising or down into a dip while setting, the crossing lies before
        // the extremum and the target is not reached at the start; down from a peak or up out of
        // a dip, after it, and the target is reached at the end. Which extremum the interval
        // must hold follows.
        const bool before = !fromA;
        const bool maximum = before == g_.rising;
        const bool holds =
            maximum ? hourBelow(k - 1, 0) && !hourBelow(k, 0) : hourAbove(k - 1, 90) && hourBelow(k, -90);
        if (!holds)
            return -1;
        TimeValue e = 0;
        bool reachedAtE = false;
        if (!extremumOnEstimate(a, b, maximum, e, reachedAtE)) {
            e = modelExtremum(a, b, maximum);
            reachedAtE = g_.reached(modelAltitude(o_, GregorianToJulian(e)));
        }
        if (before ? !reachedAtE : reachedAtE)
            return -1;
        return firstSecond(before ? a : e, before ? e : b,
                           [&](TimeValue u) { return reachedAt(o_, g_, u); }) -
               1 + 30;
    }

    bool reachedAtSample(int k) { return reached(k); }

    // Whether, over samples from - 1 ... to about the highest (or lowest) Sun at `centre`, the
    // target lies clear of every altitude the Sun takes: beyond the extreme itself, or short of
    // both ends. There no interval can hold a crossing. The extreme is the stand-in's at the
    // centre; within the hour and a half either side the declination moves it by less than the
    // margin allowed.
    bool targetClearOfExtreme(int from, int to, TimeValue centre, bool highest) {
        const Estimate& first = sample(from - 1).estimate;
        const Estimate& last = sample(to).estimate;
        double sinDecl = 0, cosDecl = 0;
        if (!first.usable || !last.usable ||
            !declinationAt(o_, static_cast<double>(centre), sinDecl, cosDecl))
            return false;
        const double extreme = o_.sinLat * sinDecl + (highest ? 1 : -1) * o_.cosLat * cosDecl;
        const double lo = highest ? std::min(first.c, last.c) : extreme;
        const double hi = highest ? extreme : std::max(first.c, last.c);
        constexpr double margin = 2e-3;
        return g_.cosine > hi + margin + g_.cosineSlack || g_.cosine < lo - margin - g_.cosineSlack;
    }

    // The sample in [from, to] just after the stand-in's Sun crosses the target on its way from
    // (falling) or to the transit at `transit`, or -1. The Sun's declination from the middle of
    // the samples is close enough for a guess.
    int sampleAfterCrossing(TimeValue transit, bool falling, int from, int to) {
        const double middle = static_cast<double>(timeOf((from + to) / 2));
        double sinDecl = 0, cosDecl = 0;
        if (!declinationAt(o_, middle, sinDecl, cosDecl))
            return -1;
        const double b = o_.cosLat * cosDecl;
        const double cosHour = (g_.cosine - o_.sinLat * sinDecl) / b;
        if (!(std::fabs(cosHour) < 1))
            return -1;
        const double hours = std::acos(cosHour) * kRadToDeg / 15.0 * 3600;
        const double crossing = static_cast<double>(transit) + (falling ? hours : -hours);
        const double k = std::floor((crossing - static_cast<double>(timeOf(0))) / 1800) + 1;
        if (!(k >= from && k <= to))
            return -1;
        return static_cast<int>(k);
    }

private:
    Sample& sample(int k) {
        Sample& s = w_.samples[static_cast<std::size_t>(k)];
        if (s.epoch != w_.epoch) {
            s.epoch = w_.epoch;
            s.estimate = estimate(o_, static_cast<double>(timeOf(k)));
            s.altitude = std::numeric_limits<double>::quiet_NaN();
            s.hour = std::numeric_limits<double>::quiet_NaN();
        }
        return s;
    }
    double modelAltitudeAt(int k) {
        Sample& s = sample(k);
        if (std::isnan(s.altitude))
            s.altitude = modelAltitude(o_, GregorianToJulian(timeOf(k)));
        return s.altitude;
    }
    double modelHourAt(int k) {
        Sample& s = sample(k);
        if (std::isnan(s.hour))
            s.hour = modelHour(o_, GregorianToJulian(timeOf(k)));
        return s.hour;
    }
    bool reached(int k) {
        const Estimate& e = sample(k).estimate;
        if (e.usable && g_.clearOf(e.c, e.cosineError))
            return g_.reachedOn(e.c);
        return g_.reached(modelAltitudeAt(k));
    }
    bool hourBelow(int k, double value) {
        const Estimate& e = sample(k).estimate;
        if (hourClear(e, value, e.hourError))
            return e.hour < value;
        return modelHourAt(k) < value;
    }
    bool hourAbove(int k, double value) {
        const Estimate& e = sample(k).estimate;
        if (hourClear(e, value, e.hourError))
            return e.hour > value;
        return modelHourAt(k) > value;
    }

    // The standard bracket: the interpolated crossing, checked, or the bisection.
    TimeValue bracketed(int k, TimeValue a, TimeValue b) {
        const TimeValue m = a + (b - a) / 2;
        const Estimate& ea = sample(k - 1).estimate;
        const Estimate& eb = sample(k).estimate;
        const Estimate em = estimate(o_, static_cast<double>(m));
        if (ea.usable && eb.usable && em.usable) {
            const double ha = altitudeOfCosine(ea.c), hm = altitudeOfCosine(em.c),
                         hb = altitudeOfCosine(eb.c);
            // A target within its slack moves the crossing as much as the same error of all three.
            const double error =
                std::max({altitudeError(ea), altitudeError(em), altitudeError(eb)}) + g_.altitudeSlack;
            double lastStep = 0;
            const double n = invInterpolate(ha, hm, hb, g_.altitude, lastStep);
            // The slope of the parabola at the crossing, in altitude per sample step.
            const double slope = std::fabs((hb - ha) / 2 + (ha - 2 * hm + hb) * n / 2);
            if (lastStep <= 0.00000001 && std::isfinite(n) && slope > 2.5 * error) {
                const double dx = 900 * (1.25 * error / (slope - 1.25 * error) + 4e-8) * 1.01 + 1e-6;
                if (dx < 0.5) {
                    if (const auto r = decideBracketed(a, m, b, static_cast<double>(m) + 900 * n, dx))
                        return *r;
                }
            }
        }
        const double n = InvInterpolate3(modelAltitudeAt(k - 1), modelAltitude(o_, GregorianToJulian(m)),
                                         modelAltitudeAt(k), g_.exactAltitude());
        return *decideBracketed(a, m, b, static_cast<double>(m) + 900 * n, 0);
    }

    // With the crossing x known within dx seconds (0: exactly as the model gives it); nothing when
    // dx leaves the answer open.
    std::optional<TimeValue> decideBracketed(TimeValue a, TimeValue m, TimeValue b, double x, double dx) {
        const double fa = static_cast<double>(a), fb = static_cast<double>(b);
        if (dx > 0 && std::isfinite(x) && (std::fabs(x - fa) <= dx || std::fabs(x - fb) <= dx))
            return std::nullopt;
        if (std::isfinite(x) && x >= fa && x <= fb) {
            bool close = false;
            bool lies = false;
            if (dx > 0) {
                const Estimate before = estimate(o_, x - 1), after = estimate(o_, x + 1);
                close = !before.usable || !after.usable ||
                        !g_.clearOf(before.c, before.cosineError + kCosineRate * dx) ||
                        !g_.clearOf(after.c, after.cosineError + kCosineRate * dx);
                lies = !g_.reachedOn(before.c) && g_.reachedOn(after.c);
            } else {
                lies = !reachedAt(o_, g_, x - 1) && reachedAt(o_, g_, x + 1);
            }
            if (close || (lies && dx > 0 && nearWholeSecond(x + 30, dx)))
                return std::nullopt;
            if (lies)
                return TruncateTime(x + 30, m);
        }
        return firstSecond(a, b, [&](TimeValue u) { return reachedAt(o_, g_, u); }) - 1 + 30;
    }

    // The second at which the altitude turns within [a, b] (at a or b when it does not), on the
    // stand-in, and whether the target is reached there; false when the stand-in cannot tell.
    bool extremumOnEstimate(TimeValue a, TimeValue b, bool maximum, TimeValue& e, bool& reachedThere) {
        bool usable = true;
        auto pastIt = [&](TimeValue u) {
            const Estimate e0 = estimate(o_, static_cast<double>(u)),
                           e1 = estimate(o_, static_cast<double>(u + 1));
            usable = usable && e0.usable && e1.usable;
            const double d = e1.c - e0.c;
            return maximum ? d <= 0 : d >= 0;
        };
        e = pastIt(a) ? a : !pastIt(b - 1) ? b : firstSecond(a, b - 1, pastIt);
        const Estimate there = estimate(o_, static_cast<double>(e));
        // The stand-in's turning second may differ from the model's by a few seconds, where
        // the altitudes differ by less than the stand-in's error again.
        if (!usable || !there.usable || !g_.clearOf(there.c, 4 * there.cosineError))
            return false;
        reachedThere = g_.reachedOn(there.c);
        return true;
    }

    TimeValue modelExtremum(TimeValue a, TimeValue b, bool maximum) {
        auto pastIt = [&](TimeValue u) {
            const double d =
                modelAltitude(o_, GregorianToJulian(u + 1)) - modelAltitude(o_, GregorianToJulian(u));
            return maximum ? d <= 0 : d >= 0;
        };
        if (pastIt(a))
            return a;
        if (!pastIt(b - 1))
            return b;
        return firstSecond(a, b - 1, pastIt);
    }

    const Observer& o_;
    Window& w_;
    Target g_;
};

// The window spans one turn of the Earth between two transits, away from the poles (within 85
// degrees of the equator, where the altitude has one maximum and one minimum a day, within a few
// minutes of the transit and its opposite).
bool oneTurn(const Observer& o, TimeValue start, TimeValue end) {
    return o.cosLat >= 0.087 && std::llabs(end - start - 86400) <= 600 && evenDates(start, end);
}

// The noon of the local day of `day` as GMT, 0 when there is none.
TimeValue noonAsGMT(const Place& place, const CityRecord& city, TimeValue day) {
    const NoonResult r = searchNoon(place, city, day);
    return r.status == kSearchFound ? r.noon : 0;
}

double knownCosineOf(double target) {
    Memory& m = memory();
    for (const auto& [t, c] : m.cosines) {
        if (t == target)
            return c;
    }
    const double c = cosineOf(target);
    m.cosines[m.nextCosine++ % m.cosines.size()] = {target, c};
    return c;
}

void computeCrossing(const Place& place, Target g, const CityRecord& city, TimeValue day, TimeValue& time,
                     SearchStatus& status) {
    status = kSearching;
    const bool rising = g.rising;
    const TimeValue start = noonAsGMT(place, city, rising ? day - 86400 : day);
    const TimeValue end = noonAsGMT(place, city, rising ? day : day + 86400);
    // A window without a noon at either end has nothing to search (with the original unsigned
    // values a missing start ended the search at once, a missing end never ended it).
    if (start != 0 && end != 0 && end - start <= kLongestWindow) {
        const Observer& o = place.observer;
        Window& w = windowOf(place.key, start, end);
        CrossingSearch search(o, w, g);
        // The walk's intervals: k from 1 while its first sample is not past end - 900.
        const std::int64_t intervals = end >= start ? (end - start) / 1800 + 1 : 0;
        // Only crossings between the two noons count: the first and last samples reach a
        // quarter of an hour beyond them, into the neighbouring days.
        auto accept = [&](TimeValue found) {
            if (found < start || found >= end)
                return false;
            time = GMTToLocal(city, found);
            status = kSearchFound;
            return true;
        };
        auto walk = [&](int from, int to) {
            bool reachedBefore = search.reachedAtSample(from - 1);
            for (int k = from; k <= to; ++k) {
                if (accept(search.crossingIn(k, reachedBefore, reachedBefore)))
                    return true;
            }
            return false;
        };
        if (w.oneTurn < 0)
            w.oneTurn = oneTurn(o, start, end) ? 1 : 0;
        if (w.oneTurn == 0) {
            walk(1, static_cast<int>(intervals));
        } else {
            // Between the highest Sun at the start, the lowest about halfway and the highest at
            // the end, the altitude only falls and then only rises: there the target is crossed
            // at most once, where the samples pass it, and only on the side where the Sun moves
            // the searched way. The intervals near the extremes are walked as they are.
            const TimeValue middle = start + (end - start) / 2;
            const int count = static_cast<int>(intervals);
            // The intervals within half an hour of each extreme (interval k spans start - 900 +
            // 1800 (k - 1) to start - 900 + 1800 k), and the runs between them.
            auto firstNear = [&](TimeValue centre) {
                return static_cast<int>(floorDiv(centre - 1800 - (start - 900), 1800));
            };
            auto lastNear = [&](TimeValue centre) {
                return static_cast<int>(floorDiv(centre + 1800 - (start - 900), 1800)) + 1;
            };
            const int firstEnd = std::min(count, lastNear(start));
            const int middleBegin = std::max(firstEnd + 1, firstNear(middle));
            const int middleEnd = std::min(count, std::max(middleBegin - 1, lastNear(middle)));
            const int lastBegin = std::max(middleEnd + 1, firstNear(end));
            // A run of intervals on one side of the lowest Sun: only where the Sun moves the
            // searched way can it hold a crossing, the one where the samples pass the target.
            auto run = [&](int from, int to, bool falling) {
                if (from > to || falling == rising)
                    return false;
                if (search.reachedAtSample(from - 1) || !search.reachedAtSample(to))
                    return false;
                // The first sample past the target: where the stand-in's Sun crosses it (a few
                // samples' bisection only where that guess is not confirmed).
                int first = search.sampleAfterCrossing(falling ? start : end, falling, from, to);
                if (first < 0 || search.reachedAtSample(first - 1) || !search.reachedAtSample(first))
                    first = static_cast<int>(firstSecond(from - 1, to, [&](TimeValue i) {
                        return search.reachedAtSample(static_cast<int>(i));
                    }));
                bool unused = false;
                return accept(search.crossingIn(first, false, unused));
            };
            // The intervals near an extreme, unless the target lies clear of every altitude the
            // Sun takes there.
            auto nearExtreme = [&](int from, int to, TimeValue centre, bool highest) {
                if (from > to)
                    return false;
                if (search.targetClearOfExtreme(from, to, centre, highest))
                    return false;
                return walk(from, to);
            };
            nearExtreme(1, firstEnd, start, true) || run(firstEnd + 1, middleBegin - 1, true) ||
                nearExtreme(middleBegin, middleEnd, middle, false) ||
                run(middleEnd + 1, lastBegin - 1, false) || nearExtreme(lastBegin, count, end, true);
        }
    }
    if (status != kSearchFound)
        status = kSearchNotFound;
}

// A search through the memory of crossings, keyed on the target's altitude (or on the shadow's
// factor for an Asr search, whose target follows from the day).
template <typename MakeTarget>
void rememberedCrossing(bool rising, double key, bool shadow, const CityRecord& city, TimeValue day,
                        TimeValue& time, SearchStatus& status, MakeTarget makeTarget) {
    const Place& place = placeOf(city);
    const std::int64_t localDay = floorDiv(day, 86400);
    std::uint64_t h = mix(place.hash, static_cast<std::uint64_t>(localDay));
    h = mix(h, std::bit_cast<std::uint64_t>(key) * 4 + (shadow ? 2 : 0) + (rising ? 1 : 0));
    CrossingEntry& slot = memory().crossings[(h * 0x9E3779B97F4A7C15ull) >> 53];
    if (slot.localDay == localDay && slot.target == key && slot.rising == rising && slot.shadow == shadow &&
        slot.place == place.key) {
        status = slot.status;
        if (status == kSearchFound)
            time = slot.time;
        return;
    }
    TimeValue t = 0;
    computeCrossing(place, makeTarget(place), city, day, t, status);
    if (status == kSearchFound)
        time = t;
    slot.place = place.key;
    slot.localDay = localDay;
    slot.target = key;
    slot.rising = rising;
    slot.shadow = shadow;
    slot.time = t;
    slot.status = status;
}

void searchCrossing(bool rising, double target, const CityRecord& city, TimeValue day, TimeValue& time,
                    SearchStatus& status) {
    rememberedCrossing(rising, target, false, city, day, time, status, [&](const Place&) {
        Target g;
        g.altitude = target;
        g.cosine = knownCosineOf(target);
        g.rising = rising;
        return g;
    });
}

} // namespace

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
    double lastStep = 0;
    return invInterpolate(y1, y2, y3, y0, lastStep);
}

void FindSunrise(double target, const CityRecord& city, TimeValue day, TimeValue& time,
                 SearchStatus& status) {
    searchCrossing(true, target, city, day, time, status);
}

void FindSunset(double target, const CityRecord& city, TimeValue day, TimeValue& time, SearchStatus& status) {
    searchCrossing(false, target, city, day, time, status);
}

void FindSunnoon(const CityRecord& city, TimeValue day, TimeValue& time, SearchStatus& status) {
    status = kSearching;
    const NoonResult r = searchNoon(placeOf(city), city, day);
    if (r.status == kSearchFound) {
        time = GMTToLocal(city, r.noon);
        status = kSearchFound;
    }
}

TimeValue GetLocalSolarNoonAsGMT(const CityRecord& city, TimeValue day) {
    return noonAsGMT(placeOf(city), city, day);
}

bool FindShadowSetting(double factor, const CityRecord& city, TimeValue noon, TimeValue& time,
                       SearchStatus& status) {
    const Place& place = placeOf(city);
    const Observer& o = place.observer;
    const TimeValue at = LocalToGMT(city, noon) - 30;
    const double jd = GregorianToJulian(at);
    Target g;
    g.rising = false;
    // The stand-in's altitude at noon, and how far the model's may be from it. For a Sun above
    // the horizon and a shadow that lengthens (a factor not below 0) the target moves less than
    // the altitude at noon does.
    const Estimate e = estimate(o, static_cast<double>(at));
    const double h = e.usable ? altitudeOfCosine(e.c) : 0;
    const double error = e.usable ? altitudeError(e) : std::numeric_limits<double>::infinity();
    if (factor >= 0 && error < 1e-3 && h - error > 1e-6) {
        g.altitude = Target::shadowTarget(factor, h);
        g.cosine = cosineOf(g.altitude);
        g.altitudeSlack = error + 1e-9;
        g.cosineSlack = g.altitudeSlack * kDegToRad * 1.01 + 1e-12;
        g.shadowFactor = factor;
        g.noonJd = jd;
        g.observer = &o;
    } else {
        const double h0 = modelAltitude(o, jd);
        if (!(h0 > 0))
            return false;
        g.altitude = Target::shadowTarget(factor, h0);
        g.cosine = knownCosineOf(g.altitude);
    }
    rememberedCrossing(false, factor, true, city, noon, time, status, [&](const Place&) { return g; });
    return true;
}

} // namespace salatrix
