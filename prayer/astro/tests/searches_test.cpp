#include "prayer/astro/prayertimes.h"
#include "prayer/astro/sun.h"
#include "prayer/astro/tests/referencesearch.h"
#include "prayer/astro/tests/testcities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace salatrix;
using salatrix::testing::at;

namespace {

CityRecord place(double lat, double lon, int offsetSeconds) {
    auto pack = [](double v) {
        const long total = std::lround(std::fabs(v) * 3600);
        return PackAngle({static_cast<int>(total / 3600), static_cast<int>(total % 3600 / 60),
                          static_cast<int>(total % 60), v < 0});
    };
    CityRecord c;
    c.setLatitude(pack(lat));
    c.setLongitude(pack(lon));
    c.setGmtOffset(offsetSeconds);
    return c;
}

struct Outcome {
    TimeValue time = -1;
    SearchStatus status = kSearching;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "status " << o.status << " time " << o.time;
}

} // namespace

// The searches, with all they remember and the stand-in they decide on, against the same
// searches evaluated plainly with the solar model: the same second, every time. Places from pole
// to pole (the polar circles and the tropics closely), with and without daylight saving, days of
// every season and of far centuries, and every target the prayer rules use.
TEST(SunSearches, AnswerExactlyAsTheModelEvaluatedThroughout) {
    std::mt19937 random(20260101);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> latitudes = {0,     21.4233, -21.4233, 23.44, -23.44, 48, 51.52, 60,
                                     64.84, 65.5,    66.5,     -66.5, 67.2,   70, 80,    89.9};
    for (int i = 0; i < 14; ++i)
        latitudes.push_back(unit(random) * 180 - 90);
    std::vector<TimeValue> days = {at(2005, 3, 21), at(2005, 6, 21),  at(2005, 12, 21), at(2024, 5, 28),
                                   at(2026, 3, 29), at(2026, 10, 25), at(1700, 2, 28),  at(2100, 2, 28),
                                   at(3000, 9, 1),  at(9999, 12, 30), at(1582, 10, 15), at(600, 3, 1)};
    for (int i = 0; i < 16; ++i)
        days.push_back(at(2026, 1, 1) + static_cast<TimeValue>(unit(random) * 365) * 86400);
    int compared = 0;
    for (const double lat : latitudes) {
        const double lon = unit(random) * 360 - 180;
        // The legal time near the meridian's own, or far from it; some with daylight saving.
        const int offset = static_cast<int>(std::lround(lon / 15 + (unit(random) < 0.2 ? 3 : 0))) * 3600;
        CityRecord c = place(lat, lon, std::clamp(offset, -kLargestGmtOffset, kLargestGmtOffset));
        if (unit(random) < 0.4) {
            c.setDstShift(3600);
            c.setDstStart(DSTRule::nthWeekday(5, 1, 3, 1).encode());
            c.setDstEnd(DSTRule::nthWeekday(5, 1, 10, 2).encode());
        }
        for (const TimeValue d : days) {
            const TimeValue day = d + static_cast<TimeValue>(unit(random) * 86399);
            Outcome fast, plain;
            FindSunnoon(c, day, fast.time, fast.status);
            reference::FindSunnoon(c, day, plain.time, plain.status);
            EXPECT_EQ(fast, plain) << "noon at " << lat << "," << lon << " day " << d;
            EXPECT_EQ(GetLocalSolarNoonAsGMT(c, day), reference::GetLocalSolarNoonAsGMT(c, day));
            std::vector<double> targets = {kHorizonTarget, -15, -18, 89};
            if (plain.status == kSearchFound) {
                const Coordinates k = TranslateCoordinates(c);
                const double h0 = SunAngleToHorizon(GregorianToJulian(LocalToGMT(c, plain.time) - 30),
                                                    k.latitude * kDegToRad, k.longitude * kDegToRad);
                for (int factor : {1, 2})
                    targets.push_back(90 - kRadToDeg * std::atan(factor + std::tan(kDegToRad * (90 - h0))));
                // The Asr search takes its target from the stand-in's noon altitude until a
                // decision needs the model's: the same second as the search for the exact target.
                for (int factor : {1, 2, 3}) {
                    Outcome f, p;
                    const bool searched = FindShadowSetting(factor, c, plain.time, f.time, f.status);
                    EXPECT_EQ(searched, h0 > 0) << "noon altitude " << h0;
                    if (searched) {
                        const double target =
                            90 - kRadToDeg * std::atan(factor + std::tan(kDegToRad * (90 - h0)));
                        reference::FindSunset(target, c, plain.time, p.time, p.status);
                        EXPECT_EQ(f, p)
                            << "shadow factor " << factor << " at " << lat << "," << lon << " day " << d;
                        ++compared;
                    }
                }
            }
            for (const double target : targets) {
                for (bool rising : {true, false}) {
                    Outcome f, p;
                    (rising ? FindSunrise : FindSunset)(target, c, day, f.time, f.status);
                    (rising ? reference::FindSunrise : reference::FindSunset)(target, c, day, p.time,
                                                                              p.status);
                    EXPECT_EQ(f, p) << (rising ? "rising" : "setting") << " through " << target << " at "
                                    << lat << "," << lon << " day " << d;
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 5000);
}
