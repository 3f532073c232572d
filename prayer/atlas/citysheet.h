// The city sheet's values and their packing into a city record: angles as degrees, minutes and
// seconds with a hemisphere, the GMT offset as signed "h:mm" text, and the daylight saving rules
// as a kind pop-up value (1 a fixed date; 3-9 the first Sunday ... Saturday, 10-16 the second,
// 17-23 the third, 24-30 the fourth, 31-37 the last), a month, a day and a time of day.
#pragma once

#include "prayer/astro/cityrecord.h"

#include <string>

namespace salatrix {

struct CitySheetRule {
    int kind = 1;
    int month = 1;
    int day = 1; // the fixed date, or one more than the lower bound of a first-weekday rule
    int hour = 0;
    int minute = 0;
    bool operator==(const CitySheetRule&) const = default;
};

struct CitySheetValues {
    std::string cityName;    // Mac Roman
    std::string countryName; // Mac Roman
    int latDegrees = 0, latMinutes = 0, latSeconds = 0;
    bool south = false;
    int lonDegrees = 0, lonMinutes = 0, lonSeconds = 0;
    bool west = false;
    std::string gmtOffset = "+0:00";
    std::string weatherCode;
    bool daylightSaving = false;
    std::string dstCode1, dstCode2;
    CitySheetRule start, end;
    bool operator==(const CitySheetValues&) const = default;
};

CitySheetValues Atlas_ECSetSheetDefaultValues();
CitySheetValues Atlas_ECSetSheetValues(const CityRecord& city);
CityRecord Atlas_ECGetSheetValues(const CitySheetValues& values);
// Why the sheet's values cannot be saved as a city, or empty when they can: coordinates out of
// range, a GMT offset beyond 14 hours either way (or minutes past 59), or with daylight saving
// time a rule on a day past the end of its month (30 February, 31 April).
std::string Atlas_ECCheckSheetValues(const CitySheetValues& values);
// Fills the coordinates from a GPS position in degrees.
void Atlas_ECSetSheetGPSValues(double latitude, double longitude, CitySheetValues& values);

// Seconds from "+5:30", "-3:00", "4": hours and minutes after the sign, negated for "-".
int parseGmtOffset(const std::string& text);
std::string formatGmtOffset(int seconds);
std::uint32_t encodeSheetRule(const CitySheetRule& rule);
CitySheetRule decodeSheetRule(std::uint32_t word);
// The day pop-up shows for the fixed date and the first-weekday kinds, its label only for the latter.
inline bool sheetRuleShowsDay(int kind) {
    return kind < 10;
}
inline bool sheetRuleShowsDayLabel(int kind) {
    return kind >= 3 && kind <= 9;
}

} // namespace salatrix
