/*
 * Checks the daily prayer times end to end. It checks fixed Mecca tables under each rule set,
 * agreement with an independent closed-form solar calculation and with ephemeris times at hard
 * corners, and the high-latitude and polar substitutes. It also checks the time-remaining helper,
 * and that the daily table, built from shared searches, equals the rules called one by one. Going
 * by the cases below, the first PrayerRules field chooses the Fajr and Isha twilight, the second
 * the high-latitude rule and the third the Asr shadow factor.
 */
#include "prayer/astro/prayertimes.h"
#include "prayer/astro/sun.h"
#include "prayer/astro/tests/testcities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace salatrix;
using salatrix::testing::at;
using salatrix::testing::city;
using salatrix::testing::mecca;

namespace {

// Formats a local time value as HH:MM, dropping the seconds, so the tables compare only to the
// minute.
std::string hhmm(TimeValue t) {
    const DateTimeRec d = SecondsToDate(t);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", d.hour, d.minute);
    return buf;
}

// Runs the daily table without the next Fajr and returns the six times from Fajr to Isha as text;
// the loop relies on kFajr to kIsha being consecutive indices.
std::vector<std::string> dayTexts(const CityRecord& c, TimeValue day, const PrayerRules& rules) {
    PrayerTimes p;
    Islam_DailyPrayerTimes(c, day, p, false, rules);
    std::vector<std::string> out;
    for (int i = kFajr; i <= kIsha; ++i)
        out.push_back(hhmm(p[i]));
    return out;
}

} // namespace

TEST(PrayerTimes, MeccaUnderEachRule) {
    const TimeValue day = at(2005, 3, 21, 10);
    using V = std::vector<std::string>;
    EXPECT_EQ(dayTexts(mecca(), day, {1, 1, 1}), (V{"05:23", "06:24", "12:28", "15:53", "18:32", "19:33"}));
    // Changing the first rule field moves only Fajr and Isha (05:23 to 05:10, 19:33 to 19:46);
    // changing the third, below, moves only Asr, from 15:53 to 16:50.
    EXPECT_EQ(dayTexts(mecca(), day, {2, 1, 1}), (V{"05:10", "06:24", "12:28", "15:53", "18:32", "19:46"}));
    EXPECT_EQ(dayTexts(mecca(), day, {1, 1, 2}), (V{"05:23", "06:24", "12:28", "16:50", "18:32", "19:33"}));
}

TEST(PrayerTimes, EveryTimeIsInWholeMinutesAndTheNextFajrOnlyOnRequest) {
    PrayerTimes p;
    Islam_DailyPrayerTimes(mecca(), at(2005, 3, 21), p, false, {});
    // Without the request the next-Fajr slot stays 0.
    EXPECT_EQ(p[kNextFajr], 0);
    for (int i = kFajr; i <= kIsha; ++i)
        EXPECT_EQ(p[i] % 60, 0);
    Islam_DailyPrayerTimes(mecca(), at(2005, 3, 21), p, true, {});
    // The table holds TimeResolution(..., 1) of each single-rule result, which the modulo checks
    // above show to be a whole minute; the next Fajr is the following day's Fajr computed alone.
    EXPECT_EQ(p[kNextFajr], TimeResolution(Islam_Calculate_Fajr(mecca(), at(2005, 3, 22), {}), 1));
    EXPECT_EQ(hhmm(p[kNextFajr]), "05:22");
}

// An independent check: the well-known closed-form prayer-time formulas (one equation of time
// and declination for the day, hour angles from spherical trigonometry) agree with the searches
// within two minutes wherever both apply.
namespace {
// Wraps degrees into [0, 360): −10 gives 350 and 370 gives 10.
double fixAngle(double a) {
    return a - 360 * std::floor(a / 360);
}
// Returns local clock hours after midnight for an event `angle` degrees below the horizon, before
// or after noon; asr switches to the shadow altitude for `factor`, and angle 0 without asr returns
// the noon itself.
double closedForm(double lat, double lon, double zone, int y, int m, int d, double angle, bool before,
                  bool asr, int factor) {
    const double r = 3.14159265358979323846 / 180;
    // Julian day at local noon.
    int yy = y, mm = m;
    if (mm <= 2) {
        yy -= 1;
        mm += 12;
    }
    const double a = std::floor(yy / 100.0);
    const double b = 2 - a + std::floor(a / 4);
    // The Julian day of 0h UT on the date, with the Gregorian century correction b, plus half a
    // day for noon and minus lon/360 for the local mean noon: at longitude 90 east that is a
    // quarter day earlier.
    const double jd =
        std::floor(365.25 * (yy + 4716)) + std::floor(30.6001 * (mm + 1)) + d + b - 1524.5 + 0.5 - lon / 360;
    const double dd = jd - 2451545.0;
    // g is the Sun's mean anomaly, q its mean longitude and l its ecliptic longitude, in degrees;
    // e is the obliquity, and ra the right ascension in hours folded into [0, 24).
    const double g = fixAngle(357.529 + 0.98560028 * dd);
    const double q = fixAngle(280.459 + 0.98564736 * dd);
    const double l = fixAngle(q + 1.915 * std::sin(g * r) + 0.020 * std::sin(2 * g * r));
    const double e = 23.439 - 0.00000036 * dd;
    double ra = std::atan2(std::cos(e * r) * std::sin(l * r), std::cos(l * r)) / r / 15;
    ra = ra - 24 * std::floor(ra / 24);
    // The equation of time in hours is the mean longitude in hours less the right ascension; the
    // noon line folds it into ±12 hours, so a wrap of ra near 0 or 24 cannot shift noon by a day.
    const double eqt = q / 15 - ra;
    const double decl = std::asin(std::sin(e * r) * std::sin(l * r)) / r;
    // For the first place, zone 3 and longitude 39°49' east give 12 + 3 − 2.654 = 12.346 hours
    // before the equation of time is taken off.
    const double noon = 12 + zone - lon / 15 - (eqt - 24 * std::round(eqt / 24));
    double alt = -angle;
    if (asr)
        alt = std::atan(1 / (factor + std::tan(std::fabs(lat - decl) * r))) / r;
    // The hour angle in hours from the altitude relation; acos has no real value when the Sun
    // never reaches alt, and every place below lies within 41 degrees of the equator, where each
    // event here occurs on these dates.
    const double t = std::acos((std::sin(alt * r) - std::sin(lat * r) * std::sin(decl * r)) /
                               (std::cos(lat * r) * std::cos(decl * r))) /
                     r / 15;
    if (angle == 0 && !asr)
        return noon;
    return before ? noon - t : noon + t;
}
} // namespace

TEST(PrayerTimes, AgreeWithTheClosedFormulas) {
    struct Place {
        int latD, latM;
        bool south;
        int lonD, lonM;
        bool west;
        double zone;
    };
    // Zones are in hours; the fourth place is latitude 0, longitude 0, zone 0.
    const Place places[] = {{21, 25, false, 39, 49, false, 3}, {33, 52, true, 151, 12, false, 10},
                            {40, 43, false, 74, 0, true, -5},  {-0, 0, false, 0, 0, false, 0},
                            {3, 8, false, 101, 41, false, 8},  {41, 1, false, 28, 58, false, 2}};
    const int dates[][3] = {{2005, 3, 21}, {2024, 1, 10}, {2026, 7, 1}, {2031, 11, 5}};
    for (const Place& p : places) {
        const CityRecord c =
            city(p.latD, p.latM, 0, p.south, p.lonD, p.lonM, 0, p.west, static_cast<int>(p.zone * 3600));
        const double lat = (p.south ? -1 : 1) * (p.latD + p.latM / 60.0);
        const double lon = (p.west ? -1 : 1) * (p.lonD + p.lonM / 60.0);
        for (const auto& d : dates) {
            PrayerTimes t;
            // Rules {2, 1, 1} give the 18-degree twilight and Asr factor 1, matching the closed
            // forms below for Fajr, sunrise at 0.8333 degrees below the horizon, noon, Asr, sunset
            // and Isha.
            Islam_DailyPrayerTimes(c, at(d[0], d[1], d[2]), t, false, {2, 1, 1});
            const double expected[6] = {
                closedForm(lat, lon, p.zone, d[0], d[1], d[2], 18, true, false, 1),
                closedForm(lat, lon, p.zone, d[0], d[1], d[2], 0.833333333333333, true, false, 1),
                closedForm(lat, lon, p.zone, d[0], d[1], d[2], 0, false, false, 1),
                closedForm(lat, lon, p.zone, d[0], d[1], d[2], 0, false, true, 1),
                closedForm(lat, lon, p.zone, d[0], d[1], d[2], 0.833333333333333, false, false, 1),
                closedForm(lat, lon, p.zone, d[0], d[1], d[2], 18, false, false, 1),
            };
            for (int i = 0; i < 6; ++i) {
                // Hours after the local midnight; index i follows the order of expected (Fajr,
                // Shuruq, Zohr, Asr, Maghrib, Isha), and the two-minute band also covers the
                // table's whole-minute rounding.
                const double got = static_cast<double>(t[i] - at(d[0], d[1], d[2])) / 3600.0;
                EXPECT_NEAR(got, expected[i], 2.0 / 60) << "place " << lat << "," << lon << " date " << d[0]
                                                        << "-" << d[1] << "-" << d[2] << " prayer " << i;
            }
        }
    }
}

TEST(PrayerTimes, TwilightThresholdLatitudeIs48Degrees) {
    // Up to 48 degrees the twilight search answers directly. Just past 48 the search still
    // finds the twilight in June (the Sun gets 18.5 degrees low), so the rule keeps it; from
    // about 48.6 degrees it does not, and the high-latitude rule takes over.
    const TimeValue day = at(2005, 6, 21);
    // With a second rule field of 2, a place whose twilight search fails gets Fajr 5400 s (90
    // minutes) before sunrise and Isha 90 minutes after sunset.
    const PrayerRules rules{2, 2, 1};
    for (const CityRecord& c :
         {city(48, 0, 0, false, 0, 0, 0, false), city(48, 0, 1, false, 0, 0, 0, false)}) {
        TimeValue fajr = 0, isha = 0;
        SearchStatus status = kSearching;
        FindSunrise(-18, c, day, fajr, status);
        ASSERT_EQ(status, kSearchFound);
        FindSunset(-18, c, day, isha, status);
        ASSERT_EQ(status, kSearchFound);
        EXPECT_EQ(Islam_Calculate_Fajr(c, day, rules), fajr);
        EXPECT_EQ(Islam_Calculate_Isha(c, day, rules), isha);
    }
    const CityRecord past = city(48, 40, 0, false, 0, 0, 0, false);
    EXPECT_EQ(Islam_Calculate_Fajr(past, day, rules), Islam_Calculate_Shuruq(past, day, rules) - 5400);
    EXPECT_EQ(Islam_Calculate_Isha(past, day, rules), Islam_Calculate_Maghrib(past, day, rules) + 5400);
}

TEST(PrayerTimes, HighLatitudeRulesAt60North) {
    const CityRecord c = city(60, 0, 0, false, 10, 45, 0, false, 3600);
    const TimeValue day = at(2005, 6, 25);
    const TimeValue sunrise = Islam_Calculate_Shuruq(c, day, {});
    const TimeValue sunset = Islam_Calculate_Maghrib(c, day, {});
    EXPECT_EQ(Islam_Calculate_Fajr(c, day, {2, 2, 1}), sunrise - 5400);
    EXPECT_EQ(Islam_Calculate_Isha(c, day, {2, 2, 1}), sunset + 5400);
    // Second field 3 collapses Fajr onto sunrise and Isha onto sunset; field 1, below, scales from
    // latitude 45.
    EXPECT_EQ(Islam_Calculate_Fajr(c, day, {2, 3, 1}), sunrise);
    EXPECT_EQ(Islam_Calculate_Isha(c, day, {2, 3, 1}), sunset);
    // Proportional to latitude 45: within the night, after the midpoint of the short night for
    // Fajr... and well before the sunrise.
    const TimeValue fajr = Islam_Calculate_Fajr(c, day, {2, 1, 1});
    const TimeValue isha = Islam_Calculate_Isha(c, day, {2, 1, 1});
    EXPECT_LT(fajr, sunrise - 30 * 60);
    EXPECT_GT(fajr, sunrise - 4 * 3600);
    EXPECT_GT(isha, sunset + 30 * 60);
    EXPECT_LT(isha, sunset + 4 * 3600);
    // The same proportion computed by hand from the searches.
    TimeValue p = 0, p45 = 0, f45 = 0, r45 = 0;
    SearchStatus s = kSearching;
    // The city moved to 45°0': the night here runs from the previous day's sunset p to sunrise,
    // and at 45 degrees from p45 to r45, with twilight from f45.
    const CityRecord c45 = SubstituteCity(c, 45, 0);
    FindSunset(kHorizonTarget, c, day - 86400, p, s);
    FindSunset(kHorizonTarget, c45, day - 86400, p45, s);
    FindSunrise(-18, c45, day, f45, s);
    FindSunrise(kHorizonTarget, c45, day, r45, s);
    // Fajr falls before sunrise by this night's length times the share of the 45-degree night that
    // its twilight takes: an 8-hour night there with a 2-hour twilight, and a 5-hour night here,
    // put Fajr 1.25 hours before sunrise, truncated to the second.
    const double expected = std::trunc(static_cast<double>(sunrise) -
                                       static_cast<double>(sunrise - p) /
                                           (static_cast<double>(r45 - p45) / static_cast<double>(r45 - f45)));
    EXPECT_EQ(fajr, static_cast<TimeValue>(expected));
}

TEST(PrayerTimes, SouthernWinterMirrorsTheNorthernOne) {
    // 60 south in December takes the high-latitude path as 60 north does in June.
    const CityRecord south = city(60, 0, 0, true, 0, 0, 0, false);
    const CityRecord north = city(60, 0, 0, false, 0, 0, 0, false);
    const PrayerRules rules{2, 2, 1};
    const TimeValue dec = at(2005, 12, 21);
    const TimeValue jun = at(2005, 6, 21);
    // 60 south in December and 60 north in June both fall back to sunrise minus 90 minutes.
    EXPECT_EQ(Islam_Calculate_Fajr(south, dec, rules), Islam_Calculate_Shuruq(south, dec, rules) - 5400);
    EXPECT_EQ(Islam_Calculate_Fajr(north, jun, rules), Islam_Calculate_Shuruq(north, jun, rules) - 5400);
    // The substitute keeps the southern hemisphere.
    EXPECT_LT(TranslateCoordinates(SubstituteCity(south, 65, 30)).latitude, -65.49);
}

TEST(PrayerTimes, PolarNightTakesTheTimesOf65Point5) {
    const CityRecord c70 = city(70, 0, 0, false, 18, 57, 0, false, 3600);
    const CityRecord c65 = city(65, 30, 0, false, 18, 57, 0, false, 3600);
    const TimeValue day = at(2005, 12, 10);
    // On 10 December at 70 north the sunrise and sunset are those of 65°30' at the same longitude
    // and zone, and not 0.
    EXPECT_EQ(Islam_Calculate_Shuruq(c70, day, {}), Islam_Calculate_Shuruq(c65, day, {}));
    EXPECT_EQ(Islam_Calculate_Maghrib(c70, day, {}), Islam_Calculate_Maghrib(c65, day, {}));
    EXPECT_NE(Islam_Calculate_Shuruq(c70, day, {}), 0);
    // Asr on 25 November at 70 north also comes from 65°30'.
    EXPECT_EQ(Islam_Calculate_Asr(c70, at(2005, 11, 25), {}), Islam_Calculate_Asr(c65, at(2005, 11, 25), {}));
    EXPECT_NE(Islam_Calculate_Asr(c70, at(2005, 11, 25), {}), 0);
}

TEST(PrayerTimes, AsrAtTheSubstituteLatitudeAroundTheDecemberSolstice) {
    // At 65.5 degrees the Sun's noon altitude at the solstice is a degree, and the Asr shadow
    // is reached some ten minutes after noon; 70 degrees (no Sun at noon) takes that time.
    const CityRecord c70 = city(70, 0, 0, false, 18, 57, 0, false, 3600);
    const CityRecord c65 = city(65, 30, 0, false, 18, 57, 0, false, 3600);
    const TimeValue day = at(2005, 12, 21);
    const TimeValue asr = Islam_Calculate_Asr(c65, day, {});
    const TimeValue zohr = Islam_Calculate_Zohr(c65, day, {});
    EXPECT_GT(asr, zohr + 5 * 60);
    EXPECT_LT(asr, zohr + 15 * 60);
    EXPECT_EQ(Islam_Calculate_Asr(c70, day, {}), asr);
    PrayerTimes p;
    Islam_DailyPrayerTimes(c70, day, p, true, {});
    // The daily table at 70 north holds the same Asr, rounded by TimeResolution.
    EXPECT_EQ(p[kAsr], TimeResolution(asr, 1));
}

// Where the sampled searches go wrong, the times against the ephemeris (python3-ephem, local
// time to the second): Asr near the polar circle in winter, noon with the Sun nearly overhead,
// and a twilight shorter than the sampling. Each time carries half a minute for rounding.
TEST(PrayerTimes, CornersAgreeWithTheEphemeris) {
    struct Case {
        const char* what;
        CityRecord place;
        TimeValue day;
        TimeValue (*rule)(const CityRecord&, TimeValue, const PrayerRules&);
        TimeValue ephemeris;
        int tolerance; // seconds the two solar models may differ by there
    };
    const CityRecord fairbanks = city(64, 50, 16, false, 147, 42, 59, true, -9 * 3600);
    const CityRecord oulu = city(65, 0, 44, false, 25, 27, 54, false, 2 * 3600);
    const CityRecord north65 = city(65, 0, 0, false, 0, 0, 0, false);
    const CityRecord quito = city(0, 13, 0, true, 78, 31, 0, true, -5 * 3600);
    const CityRecord dip = city(51, 31, 12, false, 0, 0, 0, false); // the Sun 15.04 degrees low at midnight
    const Case cases[] = {
        {"Fairbanks Asr", fairbanks, at(2025, 12, 20), Islam_Calculate_Asr, at(2025, 12, 20, 13, 4, 8), 5},
        {"Fairbanks Asr", fairbanks, at(2025, 12, 5), Islam_Calculate_Asr, at(2025, 12, 5, 13, 5, 10), 5},
        {"Fairbanks Zohr", fairbanks, at(2025, 12, 20), Islam_Calculate_Zohr, at(2025, 12, 20, 12, 48, 45),
         3},
        {"Oulu Asr", oulu, at(2025, 12, 21), Islam_Calculate_Asr, at(2025, 12, 21, 12, 30, 10), 5},
        {"65 N Asr", north65, at(2005, 12, 21), Islam_Calculate_Asr, at(2005, 12, 21, 12, 12, 7), 5},
        {"65 N Asr", north65, at(2005, 12, 10), Islam_Calculate_Asr, at(2005, 12, 10, 12, 11, 0), 5},
        {"Mecca Zohr", mecca(), at(2024, 5, 28), Islam_Calculate_Zohr, at(2024, 5, 28, 12, 18, 2), 3},
        {"Mecca Zohr", mecca(), at(2024, 7, 15), Islam_Calculate_Zohr, at(2024, 7, 15, 12, 26, 46), 3},
        {"Mecca Asr", mecca(), at(2024, 5, 28), Islam_Calculate_Asr, at(2024, 5, 28, 15, 32, 39), 5},
        {"Quito Zohr", quito, at(2024, 3, 20), Islam_Calculate_Zohr, at(2024, 3, 20, 12, 21, 19), 3},
        {"Quito Zohr", quito, at(2024, 9, 22), Islam_Calculate_Zohr, at(2024, 9, 22, 12, 6, 31), 3},
        {"short twilight Fajr", dip, at(2024, 6, 21), Islam_Calculate_Fajr, at(2024, 6, 21, 0, 13, 31), 60},
        {"short twilight Isha", dip, at(2024, 6, 21), Islam_Calculate_Isha, at(2024, 6, 21, 23, 49, 46), 60},
    };
    for (const Case& c : cases) {
        // Removing the half minute that the rules add leaves a time comparable with the ephemeris
        // to the second; the short-twilight cases allow a full minute.
        const TimeValue t = c.rule(c.place, c.day, {}) - 30;
        EXPECT_LE(std::llabs(t - c.ephemeris), c.tolerance)
            << c.what << " " << SecondsToDate(c.day).month << "/" << SecondsToDate(c.day).day << ": off by "
            << t - c.ephemeris << " s";
    }
}

TEST(PrayerTimes, AsrWithFactorTwoIsLater) {
    const CityRecord c = city(51, 30, 0, false, 0, 7, 12, true);
    // Three seasons at 51°30' north; factor 2 must come later on each.
    for (TimeValue day : {at(2005, 1, 15), at(2005, 6, 15), at(2005, 9, 30)})
        EXPECT_GT(Islam_Calculate_Asr(c, day, {1, 1, 2}), Islam_Calculate_Asr(c, day, {1, 1, 1}));
}

TEST(PrayerTimes, TimeRemainingSkipsSunrise) {
    PrayerTimes p;
    Islam_DailyPrayerTimes(mecca(), at(2005, 3, 21), p, true, {});
    // One minute before Fajr 60 s remain; after Fajr the count runs to Zohr, so Shuruq is skipped;
    // at exactly Asr it runs to Maghrib, so a prayer's own instant counts as begun; after Isha it
    // runs to the table's next Fajr.
    EXPECT_EQ(Islam_GetTimeRemaining(p[kFajr] - 60, p), 60);
    EXPECT_EQ(Islam_GetTimeRemaining(p[kFajr] + 60, p), p[kZohr] - p[kFajr] - 60);
    EXPECT_EQ(Islam_GetTimeRemaining(p[kAsr], p), p[kMaghrib] - p[kAsr]);
    EXPECT_EQ(Islam_GetTimeRemaining(p[kIsha] + 120, p), p[kNextFajr] - p[kIsha] - 120);
}

TEST(PrayerTimes, SharedSearchesGiveTheSameTimes) {
    // A day computed with its searches shared equals the rules computed one by one, whatever
    // the searches remember from the days computed before (forwards or backwards).
    const CityRecord cities[] = {mecca(), city(51, 30, 0, false, 0, 7, 12, true),
                                 city(69, 40, 0, false, 18, 57, 0, false, 3600),
                                 city(33, 52, 0, true, 151, 12, 0, false, 36000)};
    for (const CityRecord& c : cities) {
        for (const PrayerRules& rules : {PrayerRules{1, 1, 1}, PrayerRules{2, 2, 2}}) {
            std::vector<PrayerTimes> expected;
            // Every eleventh day of 2026, from day 0 to day 363: 34 days.
            for (int day = 0; day < 366; day += 11) {
                const TimeValue d = at(2026, 1, 1) + day * 86400;
                PrayerTimes p;
                p.times = {Islam_Calculate_Fajr(c, d, rules),        Islam_Calculate_Shuruq(c, d, rules),
                           Islam_Calculate_Zohr(c, d, rules),        Islam_Calculate_Asr(c, d, rules),
                           Islam_Calculate_Maghrib(c, d, rules),     Islam_Calculate_Isha(c, d, rules),
                           Islam_Calculate_Fajr(c, d + 86400, rules)};
                // The single calls are unrounded, so they pass through the same TimeResolution as
                // the daily table before the comparison.
                for (auto& t : p.times)
                    t = TimeResolution(t, 1);
                expected.push_back(p);
            }
            // The same days run forwards, then backwards, so what the searches remember from later
            // days must not change an earlier day's result.
            for (bool backwards : {false, true}) {
                for (std::size_t n = 0; n < expected.size(); ++n) {
                    const std::size_t i = backwards ? expected.size() - 1 - n : n;
                    const int day = static_cast<int>(i) * 11;
                    PrayerTimes p;
                    Islam_DailyPrayerTimes(c, at(2026, 1, 1) + day * 86400, p, true, rules);
                    EXPECT_EQ(p.times, expected[i].times) << "day " << day;
                }
            }
        }
    }
}

TEST(PrayerTimes, NonsenseRecordsEndQuickly) {
    // A damaged record (offsets and a daylight shift of decades, rules out of range) can stretch
    // the search windows over years; such windows are not searched.
    CityRecord c = city(89, 59, 59, false, 179, 59, 59, true, -2147483647 - 1);
    c.setDstShift(2147483647);
    c.setDstStart(0xFFFFFFFFu);
    c.setDstEnd(0x12345678u);
    PrayerTimes p;
    // The call must return, and every slot, the next Fajr included, must still be a whole minute.
    Islam_DailyPrayerTimes(c, at(2026, 6, 1), p, true, {2, 1, 2});
    for (int i = kFajr; i <= kNextFajr; ++i)
        EXPECT_EQ(p[i] % 60, 0);
}
