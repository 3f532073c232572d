// Cities built from degrees, minutes and seconds for the solar and prayer tests.
#pragma once

#include "prayer/astro/cityrecord.h"
#include "prayer/astro/timevalue.h"

namespace salatrix::testing {

inline CityRecord city(int latD, int latM, int latS, bool south, int lonD, int lonM, int lonS, bool west,
                       int gmtOffsetSeconds = 0) {
    CityRecord c;
    c.setLatitude(PackAngle({latD, latM, latS, south}));
    c.setLongitude(PackAngle({lonD, lonM, lonS, west}));
    c.setGmtOffset(gmtOffsetSeconds);
    return c;
}

// Mecca, Saudi Arabia, as the atlas has it.
inline CityRecord mecca() {
    CityRecord c = city(21, 25, 24, false, 39, 49, 24, false, 3 * 3600);
    c.setCityName("Mecca");
    c.setCountryName("Saudi Arabia");
    return c;
}

inline TimeValue at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    DateTimeRec r;
    r.year = y;
    r.month = mo;
    r.day = d;
    r.hour = h;
    r.minute = mi;
    r.second = s;
    return DateToSeconds(r);
}

} // namespace salatrix::testing
