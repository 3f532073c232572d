// The solar model: where the Sun stands at an instant, and for a city and a day the instants at
// which its altitude rises or falls through a target (sampled every 30 minutes, refined by a
// three-point interpolation, checked, and bisected where the interpolation misses) and the
// instant of its transit (the highest Sun, sampled every 15 minutes), each to the second.
//
// The searches remember, on each thread, the Sun's course through the days they have looked at
// (shared by every city), and each place's noons, crossings and samples: a day's six prayer
// times, a month table and the next day's searches reuse them. The answers are those of the
// searches evaluated with the solar model at every step.
#pragma once

#include "prayer/astro/cityrecord.h"
#include "prayer/astro/timevalue.h"

#include <cstdint>

namespace salatrix {

struct SunPosition {
    double rightAscension = 0;    // radians, [0, 2*pi)
    double declination = 0;       // degrees
    double apparentLongitude = 0; // radians
    double subSolarLongitude = 0; // degrees east, (-180, 180]
};

// Every search writes its status: 2 while searching, 0 found, 1 a rising or setting not found.
// The noon search leaves 2 when it finds no maximum.
using SearchStatus = std::int16_t;
constexpr SearchStatus kSearchFound = 0;
constexpr SearchStatus kSearchNotFound = 1;
constexpr SearchStatus kSearching = 2;

constexpr double kDegToRad = 0.0174532925199433;
constexpr double kRadToDeg = 57.2957795130823;

void SunLocation(double jd, SunPosition& position);
double Kepler(double meanAnomalyDegrees, double eccentricity);
double SunAngleToHorizon(double jd, double latitudeRadians, double longitudeRadians);

// day is any local time value within the wanted local day; time receives a local time value and
// is written only when the event is found.
void FindSunrise(double target, const CityRecord& city, TimeValue day, TimeValue& time, SearchStatus& status);
void FindSunset(double target, const CityRecord& city, TimeValue day, TimeValue& time, SearchStatus& status);
void FindSunnoon(const CityRecord& city, TimeValue day, TimeValue& time, SearchStatus& status);
// The Asr search: the Sun setting, after the local noon `noon` (as FindSunnoon gives it, with
// its half minute), through the altitude at which a shadow is `factor` times the thing's height
// longer than the shadow at noon (the Sun's altitude h0 half a minute before `noon`: the target
// is 90 - atan(factor + tan(90 - h0)), in degrees). False, with no search made, when the Sun is
// not above the horizon then.
bool FindShadowSetting(double factor, const CityRecord& city, TimeValue noon, TimeValue& time,
                       SearchStatus& status);
// The same noon as a GMT time value; 0 when no maximum was found.
TimeValue GetLocalSolarNoonAsGMT(const CityRecord& city, TimeValue day);

double InterpolMax(double y1, double y2, double y3);
// Truncates a computed instant to whole seconds; a value that is not a finite number (only a
// degenerate interpolation gives one) becomes the fallback instead of undefined behaviour.
TimeValue TruncateTime(double seconds, TimeValue fallback);
double InvInterpolate3(double y1, double y2, double y3, double y0);

} // namespace salatrix
