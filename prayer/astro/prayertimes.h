// The day's prayer times of a city from the solar searches, under the juristic rule for Asr and
// the twilight and high-latitude rules for Fajr and Isha.
#pragma once

#include "prayer/astro/cityrecord.h"
#include "prayer/astro/timevalue.h"

#include <array>

namespace salatrix {

enum PrayerIndex { kFajr = 0, kShuruq, kZohr, kAsr, kMaghrib, kIsha, kNextFajr };

// Seven local time values in whole minutes: Fajr, Shuruq, Zohr, Asr, Maghrib, Isha and (only on
// request) the next day's Fajr. A time no rule could find is 0.
struct PrayerTimes {
    std::array<TimeValue, 7> times{};
    TimeValue operator[](int i) const { return times[static_cast<std::size_t>(i)]; }
};

// The rule preferences, read at each calculation.
struct PrayerRules {
    int lowLatRule = 1;  // 1: twilight at 15 degrees below the horizon; else 18
    int highLatRule = 1; // 1: proportional to latitude 45; 2: 90 minutes; else sunrise/sunset
    int asrRule = 1;     // the shadow factor, 1 or 2
};

constexpr double kHorizonTarget = -0.833333333333333;
constexpr double kTwilightThresholdLatitude = 48;
constexpr double kSunThresholdLatitude = 66.5;

// The city with its latitude replaced by degrees:minutes on the same side of the equator (the
// record's sign flag stays as it was).
CityRecord SubstituteCity(const CityRecord& city, int degrees, int minutes);

TimeValue Islam_Calculate_Fajr(const CityRecord& city, TimeValue day, const PrayerRules& rules);
TimeValue Islam_Calculate_Shuruq(const CityRecord& city, TimeValue day, const PrayerRules& rules);
TimeValue Islam_Calculate_Zohr(const CityRecord& city, TimeValue day, const PrayerRules& rules);
TimeValue Islam_Calculate_Asr(const CityRecord& city, TimeValue day, const PrayerRules& rules);
TimeValue Islam_Calculate_Maghrib(const CityRecord& city, TimeValue day, const PrayerRules& rules);
TimeValue Islam_Calculate_Isha(const CityRecord& city, TimeValue day, const PrayerRules& rules);

void Islam_DailyPrayerTimes(const CityRecord& city, TimeValue day, PrayerTimes& times, bool withNextFajr,
                            const PrayerRules& rules);

// Seconds from now (local) to the next prayer, sunrise skipped; after Isha to the next Fajr.
TimeValue Islam_GetTimeRemaining(TimeValue now, const PrayerTimes& times);

} // namespace salatrix
