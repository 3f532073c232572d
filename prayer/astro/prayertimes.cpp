/*
 * Derives a day's prayer times from the solar searches. Shuruq and Maghrib are horizon crossings
 * and Zohr is the local noon. Asr is when the shadow has grown by the rule's factor after that
 * noon, and Fajr and Isha are crossings of the twilight angle. When a search fails, it is repeated
 * once for the same city moved to 65 degrees 30 minutes of latitude: Asr at any latitude, Shuruq
 * and Maghrib beyond 66.5 degrees, and Fajr and Isha only when the Sun itself neither rises nor
 * sets. Islam_DailyPrayerTimes gathers the results into PrayerTimes, which Islam_GetTimeRemaining
 * reads.
 */
#include "prayer/astro/prayertimes.h"

#include "prayer/astro/sun.h"

#include <cmath>

namespace salatrix {

namespace {

// The substitute latitudes are 65 degrees 30 minutes for failed searches and 45 degrees (minutes
// 0) for the proportional twilight rule.
constexpr int kSubstituteHighDegrees = 65;
constexpr int kSubstituteHighMinutes = 30;
constexpr int kSubstituteMidDegrees = 45;

// Absolute, so each threshold holds alike north and south of the equator.
double absoluteLatitude(const CityRecord& city) {
    return std::fabs(TranslateCoordinates(city).latitude);
}

// A lowLatRule of 1 gives 15 degrees below the horizon; every other value gives 18.
double twilightAngle(const PrayerRules& rules) {
    return rules.lowLatRule == 1 ? -15.0 : -18.0;
}

// A rule computed for a substitute city never substitutes again: at 65.5 degrees the Sun can
// still fail to reach an Asr shadow around the December solstice, and another substitution
// would never end. Such a failure gives 0, as a failed search in a direct branch does.
struct Depth {
    bool substituted = false;
};

TimeValue shuruqOrMaghrib(bool rising, const CityRecord& city, TimeValue day, Depth depth) {
    TimeValue t = 0;
    SearchStatus status = kSearching;
    if (rising)
        FindSunrise(kHorizonTarget, city, day, t, status);
    else
        FindSunset(kHorizonTarget, city, day, t, status);
    // At or within 66.5 degrees the direct result stands whether found or not; a failed search
    // leaves t at 0.
    if (absoluteLatitude(city) <= kSunThresholdLatitude)
        return t;
    if (status != kSearchNotFound)
        return t;
    if (depth.substituted)
        return 0;
    // For example, a city at 70 degrees north whose Sun stays up in June gets the sunset of
    // latitude 65 degrees 30 minutes, with its own longitude and clock.
    return shuruqOrMaghrib(rising, SubstituteCity(city, kSubstituteHighDegrees, kSubstituteHighMinutes), day,
                           Depth{true});
}

TimeValue asr(const CityRecord& city, TimeValue day, const PrayerRules& rules, Depth depth) {
    TimeValue noon = 0;
    SearchStatus status = kSearching;
    FindSunnoon(city, day, noon, status);
    // The noon carries half a minute for rounding to the nearest minute; the noon shadow is the
    // one at the transit itself (with the Sun nearly overhead half a minute moves it visibly).
    TimeValue t = 0;
    // FindShadowSetting answers false when the Sun is not above the horizon at noon; that, or a
    // failed search, leads to the single retry.
    if (FindShadowSetting(rules.asrRule, city, noon, t, status) && status != kSearchNotFound)
        return t;
    if (depth.substituted)
        return 0;
    return asr(SubstituteCity(city, kSubstituteHighDegrees, kSubstituteHighMinutes), day, rules, Depth{true});
}

TimeValue twilight(bool fajr, const CityRecord& city, TimeValue day, const PrayerRules& rules, Depth depth) {
    const double a = twilightAngle(rules);
    TimeValue t = 0;
    SearchStatus status = kSearching;
    if (fajr)
        FindSunrise(a, city, day, t, status);
    else
        FindSunset(a, city, day, t, status);
    // Within 48 degrees the direct twilight result stands, even when it is 0.
    if (absoluteLatitude(city) <= kTwilightThresholdLatitude)
        return t;
    if (status != kSearchNotFound)
        return t;

    TimeValue sun = 0; // the real sunrise (Fajr) or sunset (Isha)
    if (fajr)
        FindSunrise(kHorizonTarget, city, day, sun, status);
    else
        FindSunset(kHorizonTarget, city, day, sun, status);
    // With no sunrise (Fajr) or sunset (Isha) either, the whole computation, high-latitude rule
    // included, is repeated once at 65 degrees 30 minutes.
    if (status == kSearchNotFound) {
        if (depth.substituted)
            return 0;
        return twilight(fajr, SubstituteCity(city, kSubstituteHighDegrees, kSubstituteHighMinutes), day,
                        rules, Depth{true});
    }

    switch (rules.highLatRule) {
    case 1: {
        // Fajr keeps the share of the night that twilight takes at latitude 45; the statuses of
        // these searches are not examined.
        const CityRecord s = SubstituteCity(city, kSubstituteMidDegrees, 0);
        if (fajr) {
            // p is the previous evening's sunset here; p45, f45 and r45 are the previous sunset,
            // the dawn and the sunrise at latitude 45.
            TimeValue p = 0, p45 = 0, f45 = 0, r45 = 0;
            FindSunset(kHorizonTarget, city, day - 86400, p, status);
            FindSunset(kHorizonTarget, s, day - 86400, p45, status);
            FindSunrise(a, s, day, f45, status);
            FindSunrise(kHorizonTarget, s, day, r45, status);
            const double r = static_cast<double>(sun);
            const double night = static_cast<double>(sun - p);
            // This is the night at 45 degrees over its twilight. For example, a 10-hour night with
            // 2 hours of twilight gives 5, so a 6-hour night here puts Fajr 72 minutes before
            // sunrise. A non-finite result falls back to sunrise.
            const double ratio = static_cast<double>(r45 - p45) / static_cast<double>(r45 - f45);
            return TruncateTime(r - night / ratio, sun);
        }
        TimeValue n = 0, s45 = 0, i45 = 0, n45 = 0;
        FindSunrise(kHorizonTarget, city, day + 86400, n, status);
        FindSunset(kHorizonTarget, s, day, s45, status);
        FindSunset(a, s, day, i45, status);
        FindSunrise(kHorizonTarget, s, day + 86400, n45, status);
        const double m = static_cast<double>(sun);
        const double night = static_cast<double>(n - sun);
        // Isha uses the same share after sunset: the night here runs to the next sunrise, and the
        // ratio is the 45-degree night over the time from its sunset to its Isha.
        const double ratio = static_cast<double>(n45 - s45) / static_cast<double>(i45 - s45);
        return TruncateTime(m + night / ratio, sun);
    }
    case 2:
        // A fixed 90 minutes before sunrise or after sunset.
        return fajr ? sun - 5400 : sun + 5400;
    default:
        return sun;
    }
}

} // namespace

// Only the degrees, minutes and seconds of the packed latitude change; longitude, offsets and
// every other field are copied unchanged.
CityRecord SubstituteCity(const CityRecord& city, int degrees, int minutes) {
    CityRecord s = city;
    PackedAngle a = UnpackAngle(city.latitude());
    a.degrees = degrees;
    a.minutes = minutes;
    a.seconds = 0;
    s.setLatitude(PackAngle(a));
    return s;
}

TimeValue Islam_Calculate_Fajr(const CityRecord& city, TimeValue day, const PrayerRules& rules) {
    return twilight(true, city, day, rules, Depth{});
}

TimeValue Islam_Calculate_Shuruq(const CityRecord& city, TimeValue day, const PrayerRules&) {
    return shuruqOrMaghrib(true, city, day, Depth{});
}

TimeValue Islam_Calculate_Zohr(const CityRecord& city, TimeValue day, const PrayerRules&) {
    TimeValue t = 0;
    SearchStatus status = kSearching;
    FindSunnoon(city, day, t, status);
    return t;
}

TimeValue Islam_Calculate_Asr(const CityRecord& city, TimeValue day, const PrayerRules& rules) {
    return asr(city, day, rules, Depth{});
}

TimeValue Islam_Calculate_Maghrib(const CityRecord& city, TimeValue day, const PrayerRules&) {
    return shuruqOrMaghrib(false, city, day, Depth{});
}

TimeValue Islam_Calculate_Isha(const CityRecord& city, TimeValue day, const PrayerRules& rules) {
    return twilight(false, city, day, rules, Depth{});
}

void Islam_DailyPrayerTimes(const CityRecord& city, TimeValue day, PrayerTimes& times, bool withNextFajr,
                            const PrayerRules& rules) {
    // Zohr and Asr both ask for the same noon, which the solar searches keep per city and day, so
    // it is computed once.
    times.times[kFajr] = TimeResolution(Islam_Calculate_Fajr(city, day, rules), 1);
    times.times[kShuruq] = TimeResolution(Islam_Calculate_Shuruq(city, day, rules), 1);
    times.times[kZohr] = TimeResolution(Islam_Calculate_Zohr(city, day, rules), 1);
    times.times[kAsr] = TimeResolution(Islam_Calculate_Asr(city, day, rules), 1);
    times.times[kMaghrib] = TimeResolution(Islam_Calculate_Maghrib(city, day, rules), 1);
    times.times[kIsha] = TimeResolution(Islam_Calculate_Isha(city, day, rules), 1);
    // Without the request kNextFajr keeps whatever it held, and that is the value
    // Islam_GetTimeRemaining uses after Isha.
    if (withNextFajr)
        times.times[kNextFajr] = TimeResolution(Islam_Calculate_Fajr(city, day + 86400, rules), 1);
}

// Answers the first prayer still ahead, in order, skipping Shuruq; a prayer at 0 is passed over
// for any positive now. For example, with Asr at 15:30 and now at 14:00 the answer is 5400
// seconds.
TimeValue Islam_GetTimeRemaining(TimeValue now, const PrayerTimes& times) {
    if (now < times[kFajr])
        return times[kFajr] - now;
    if (now < times[kZohr])
        return times[kZohr] - now;
    if (now < times[kAsr])
        return times[kAsr] - now;
    if (now < times[kMaghrib])
        return times[kMaghrib] - now;
    if (now < times[kIsha])
        return times[kIsha] - now;
    return times[kNextFajr] - now;
}

} // namespace salatrix
