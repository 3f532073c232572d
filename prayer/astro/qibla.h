// The direction of prayer (the initial great-circle course to the Kaaba) and distances on the
// Earth's ellipsoid.
#pragma once

#include "prayer/astro/cityrecord.h"

#include <string>

namespace salatrix {

constexpr double kKaabaLatitude = 21.4233;
constexpr double kKaabaLongitude = 39.8233;

// Distance units: 0 statute miles, 1 kilometres, 2 nautical miles; any other code kilometres.
enum DistanceUnit { kMiles = 0, kKilometres = 1, kNauticalMiles = 2 };

double DirectionOfMecca(const CityRecord& city);
double Heading(double lat1, double lon1, double lat2, double lon2);
double Distance(double lat1, double lon1, double lat2, double lon2, int unit);
// x multiplied by itself n times; 1 for n <= 0.
double Power(double x, int n);

// The number part of the qibla text: the direction rounded to whole degrees, left-padded with
// "0" to three characters ("038" for 37.6).
std::string QiblaDegreesText(double direction);
// The compass picture for a direction: 1000, 1010, ... 1360, the 10-degree step nearest to the
// direction truncated to whole degrees.
int QiblaPictureNumber(double direction);

} // namespace salatrix
