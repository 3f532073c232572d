/*
 * Converts between a CityRecord and the flat values of the city editing sheet, and checks a sheet
 * before it is saved. Atlas_ECSetSheetValues unpacks a record's names, angles, offset and daylight
 * saving rules. Atlas_ECGetSheetValues packs them back into a record. Atlas_ECCheckSheetValues
 * does that packing so CityRecordProblem can judge the result.
 */
#include "prayer/atlas/citysheet.h"

#include "prayer/astro/timevalue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace salatrix {

namespace {
std::string trimmed(std::string_view field) {
    return std::string(field.substr(0, FindFieldLength(field)));
}
} // namespace

// "+5:30" gives 5*3600 + 30*60 = 19800, and "-3:00" gives -10800. Parsing stops at the first
// character that is not a digit or the one colon, and anything after it is ignored.
int parseGmtOffset(const std::string& text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        i = 1;
    int hours = 0;
    int minutes = 0;
    // Bounded digits keep a pasted number from overflowing.
    for (int digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (++digits <= 4)
            hours = hours * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == ':') {
        ++i;
        for (int digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            if (++digits <= 4)
                minutes = minutes * 10 + (text[i] - '0');
    }
    const int v = hours * 3600 + minutes * 60;
    return negative ? -v : v;
}

std::string formatGmtOffset(int seconds) {
    const long long a = std::llabs(static_cast<long long>(seconds));
    char buf[32];
    // Only the sign character carries the sign, so -19800 prints as "-5:30"; leftover seconds
    // under a minute are dropped.
    std::snprintf(buf, sizeof buf, "%c%lld:%02lld", seconds < 0 ? '-' : '+', a / 3600, (a % 3600) / 60);
    return buf;
}

std::uint32_t encodeSheetRule(const CitySheetRule& r) {
    const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
    // A fixed date leaves the low three bits 0, then packs day, month, hour and minute at
    // multipliers 8, 512, 8192 and 262144.
    if (r.kind == 1)
        return u(r.day) * 8 + u(r.month) * 512 + u(r.hour) * 8192 + u(r.minute) * 262144;
    // n is the week (1 first up to 5 last) and weekday runs 1..7: kind 3 gives n 1 and weekday 1,
    // and kind 31 gives n 5 and weekday 1. The low bit 1 marks a weekday rule and day - 1 goes at
    // 2^24, so kind 3 in March, day 1, at 2:00 encodes to 17993.
    const int n = (r.kind + 4) / 7;
    const int weekday = r.kind - 7 * n + 5;
    return 1 + u(n) * 8 + u(weekday) * 64 + u(r.month) * 512 + u(r.hour) * 8192 + u(r.minute) * 262144 +
           u(r.day - 1) * 16777216;
}

CitySheetRule decodeSheetRule(std::uint32_t word) {
    const DSTRule d = DSTRule::decode(word);
    CitySheetRule r;
    r.month = d.month;
    r.hour = d.hour;
    r.minute = d.minute;
    if (d.kind == 0) {
        r.kind = 1;
        r.day = d.dayOfMonth;
    } else {
        // Reverses the encoder's split of kind into week and weekday: weekday 1 with n 3 gives
        // kind 17.
        r.kind = d.weekday + 7 * d.n - 5;
        r.day = d.lowerBound + 1;
    }
    return r;
}

CitySheetValues Atlas_ECSetSheetDefaultValues() {
    return CitySheetValues{};
}

CitySheetValues Atlas_ECSetSheetValues(const CityRecord& city) {
    CitySheetValues v;
    v.cityName = trimmed(city.cityField());
    v.countryName = trimmed(city.countryField());
    const PackedAngle lat = UnpackAngle(city.latitude());
    const PackedAngle lon = UnpackAngle(city.longitude());
    v.latDegrees = lat.degrees;
    v.latMinutes = lat.minutes;
    v.latSeconds = lat.seconds;
    v.south = lat.negative;
    v.lonDegrees = lon.degrees;
    v.lonMinutes = lon.minutes;
    v.lonSeconds = lon.seconds;
    v.west = lon.negative;
    v.gmtOffset = formatGmtOffset(city.gmtOffset());
    v.weatherCode = trimmed(city.weatherCode());
    v.daylightSaving = city.dstShift() != 0;
    v.dstCode1 = trimmed(city.dstCode1());
    v.dstCode2 = trimmed(city.dstCode2());
    v.start = decodeSheetRule(city.dstStart());
    v.end = decodeSheetRule(city.dstEnd());
    return v;
}

CityRecord Atlas_ECGetSheetValues(const CitySheetValues& v) {
    CityRecord r;
    InitCityValues(r);
    r.setCityName(v.cityName);
    r.setCountryName(v.countryName);
    r.setLatitude(PackAngle({v.latDegrees, v.latMinutes, v.latSeconds, v.south}));
    r.setLongitude(PackAngle({v.lonDegrees, v.lonMinutes, v.lonSeconds, v.west}));
    r.setGmtOffset(parseGmtOffset(v.gmtOffset));
    r.setWeatherCode(v.weatherCode);
    // Any nonzero shift read from a record shows as daylight saving on, and saving always writes
    // it back as exactly one hour.
    r.setDstShift(v.daylightSaving ? 3600 : 0);
    r.setDstCode1(v.dstCode1);
    r.setDstCode2(v.dstCode2);
    r.setDstStart(encodeSheetRule(v.start));
    r.setDstEnd(encodeSheetRule(v.end));
    return r;
}

std::string Atlas_ECCheckSheetValues(const CitySheetValues& v) {
    // The minutes alone: what follows the colon, read as an offset of no hours.
    const std::size_t colon = v.gmtOffset.find(':');
    std::string minutes = "0";
    if (colon != std::string::npos)
        minutes.append(v.gmtOffset, colon, std::string::npos);
    if (parseGmtOffset(minutes) > 59 * 60)
        return "This city cannot be saved: the minutes of its GMT offset lie beyond 59.";
    // An empty reason means the values can be saved, and it is returned unchanged.
    const std::string why = CityRecordProblem(Atlas_ECGetSheetValues(v));
    if (why.empty())
        return why;
    std::string message = "This city cannot be saved: ";
    message.append(why).append(".");
    return message;
}

void Atlas_ECSetSheetGPSValues(double latitude, double longitude, CitySheetValues& v) {
    // Each step truncates: 12.5125 gives 12 degrees, then 30.75 becomes 30 minutes, then 45
    // seconds. The sign goes only into the hemisphere flags.
    auto split = [](double x, int& d, int& m, int& s) {
        const double a = std::fabs(x);
        d = static_cast<int>(std::trunc(a));
        m = static_cast<int>(std::trunc(60 * (a - d)));
        s = static_cast<int>(std::trunc(60 * (60 * (a - d) - m)));
    };
    split(latitude, v.latDegrees, v.latMinutes, v.latSeconds);
    split(longitude, v.lonDegrees, v.lonMinutes, v.lonSeconds);
    v.south = latitude < 0;
    v.west = longitude < 0;
}

} // namespace salatrix
