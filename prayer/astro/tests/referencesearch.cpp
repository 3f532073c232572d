#include "prayer/astro/tests/referencesearch.h"

#include <algorithm>
#include <cmath>

namespace salatrix::reference {

namespace {

constexpr TimeValue kLongestWindow = 4 * 86400;

struct NoonResult {
    TimeValue noon;
    SearchStatus status;
};

double altitudeAt(TimeValue gmt, double lat, double lon) {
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
// at lo and holds at hi, and changes once in between. The searches under test bisect; this one
// walks, so the two do not share a fault: forward in steps of 64 seconds to the first step that
// reaches, then back second by second.
template <typename Predicate>
TimeValue firstSecond(TimeValue lo, TimeValue hi, Predicate reached) {
    constexpr TimeValue kStep = 64;
    TimeValue before = lo;
    while (before + kStep < hi && !reached(before + kStep))
        before += kStep;
    TimeValue first = std::min(before + kStep, hi);
    while (first - 1 > before && reached(first - 1))
        --first;
    return first;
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
    NoonResult r{0, kSearching};
    if (end - start > kLongestWindow || end < start) {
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
    return r;
}

enum class Crossing { Rising, Setting };

// The instant of the altitude's extremum in [a, b] (a maximum when `maximum`): the first second
// at which it stops rising (falling, for a minimum), or b when it never does.
TimeValue extremumIn(TimeValue a, TimeValue b, bool maximum, double lat, double lon) {
    auto turned = [&](TimeValue u) {
        const double step = altitudeAt(u + 1, lat, lon) - altitudeAt(u, lat, lon);
        return maximum ? step <= 0 : step >= 0;
    };
    return turned(a) ? a : firstSecond(a, b, [&](TimeValue u) { return u == b || turned(u); });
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
    const TimeValue start =
        reference::GetLocalSolarNoonAsGMT(city, kind == Crossing::Rising ? day - 86400 : day);
    const TimeValue end =
        reference::GetLocalSolarNoonAsGMT(city, kind == Crossing::Rising ? day : day + 86400);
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

} // namespace salatrix::reference
