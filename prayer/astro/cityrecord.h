// The 100-byte city record: every place Salatrix knows (atlas entries, the home city, the adhan
// city, favourites, the city of each qibla window) is one of these, byte for byte as the atlas
// files hold it. Integers are big-endian; names are Mac Roman, padded with spaces or NULs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace salatrix {

struct CityRecord {
    static constexpr std::size_t kSize = 100;
    static constexpr std::size_t kNameWidth = 32;
    static constexpr std::size_t kCodeWidth = 4;

    // Field offsets.
    static constexpr std::size_t kCityName = 0;
    static constexpr std::size_t kCountryName = 32;
    static constexpr std::size_t kLatitude = 64;
    static constexpr std::size_t kLongitude = 68;
    static constexpr std::size_t kGmtOffset = 72;
    static constexpr std::size_t kDstCode1 = 76;
    static constexpr std::size_t kDstCode2 = 80;
    static constexpr std::size_t kDstStart = 84;
    static constexpr std::size_t kDstEnd = 88;
    static constexpr std::size_t kDstShift = 92;
    static constexpr std::size_t kWeatherCode = 96;

    std::array<std::uint8_t, kSize> bytes{};

    // Raw fields, padding included.
    std::string_view cityField() const { return field(kCityName, kNameWidth); }
    std::string_view countryField() const { return field(kCountryName, kNameWidth); }
    std::string_view dstCode1() const { return field(kDstCode1, kCodeWidth); }
    std::string_view dstCode2() const { return field(kDstCode2, kCodeWidth); }
    std::string_view weatherCode() const { return field(kWeatherCode, kCodeWidth); }

    // Copies text (Mac Roman) into a field, cut to its width and padded with NULs.
    void setCityName(std::string_view macRoman) { setField(kCityName, kNameWidth, macRoman); }
    void setCountryName(std::string_view macRoman) { setField(kCountryName, kNameWidth, macRoman); }
    void setDstCode1(std::string_view text) { setField(kDstCode1, kCodeWidth, text); }
    void setDstCode2(std::string_view text) { setField(kDstCode2, kCodeWidth, text); }
    void setWeatherCode(std::string_view text) { setField(kWeatherCode, kCodeWidth, text); }

    std::uint32_t latitude() const { return u32(kLatitude); }
    std::uint32_t longitude() const { return u32(kLongitude); }
    std::int32_t gmtOffset() const { return static_cast<std::int32_t>(u32(kGmtOffset)); }
    std::uint32_t dstStart() const { return u32(kDstStart); }
    std::uint32_t dstEnd() const { return u32(kDstEnd); }
    std::int32_t dstShift() const { return static_cast<std::int32_t>(u32(kDstShift)); }

    void setLatitude(std::uint32_t packed) { setU32(kLatitude, packed); }
    void setLongitude(std::uint32_t packed) { setU32(kLongitude, packed); }
    void setGmtOffset(std::int32_t seconds) { setU32(kGmtOffset, static_cast<std::uint32_t>(seconds)); }
    void setDstStart(std::uint32_t rule) { setU32(kDstStart, rule); }
    void setDstEnd(std::uint32_t rule) { setU32(kDstEnd, rule); }
    void setDstShift(std::int32_t seconds) { setU32(kDstShift, static_cast<std::uint32_t>(seconds)); }

    // The record as 100 bytes, and back from at most 100 (a shorter input is zero-padded).
    std::string toBytes() const { return std::string(reinterpret_cast<const char*>(bytes.data()), kSize); }
    static CityRecord fromBytes(std::string_view data);

    bool operator==(const CityRecord&) const = default;

private:
    std::string_view field(std::size_t offset, std::size_t width) const {
        return {reinterpret_cast<const char*>(bytes.data()) + offset, width};
    }
    void setField(std::size_t offset, std::size_t width, std::string_view text);
    std::uint32_t u32(std::size_t offset) const {
        return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
               (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
    }
    void setU32(std::size_t offset, std::uint32_t v) {
        bytes[offset] = static_cast<std::uint8_t>(v >> 24);
        bytes[offset + 1] = static_cast<std::uint8_t>(v >> 16);
        bytes[offset + 2] = static_cast<std::uint8_t>(v >> 8);
        bytes[offset + 3] = static_cast<std::uint8_t>(v);
    }
};

// A packed angle: bit 31 set for south or west, degrees in bits 16-23, minutes in bits 8-15,
// seconds in bits 0-7.
struct PackedAngle {
    int degrees = 0;
    int minutes = 0;
    int seconds = 0;
    bool negative = false; // south or west
};
std::uint32_t PackAngle(const PackedAngle& a); // seconds + 256*minutes + 65536*degrees, bit 31
PackedAngle UnpackAngle(std::uint32_t packed);
double PackedAngleToDegrees(std::uint32_t packed);

struct Coordinates {
    double latitude = 0;  // degrees, north positive
    double longitude = 0; // degrees, east positive
};
Coordinates TranslateCoordinates(const CityRecord& city);

// Field width less its trailing spaces and NUL bytes.
std::size_t FindFieldLength(std::string_view field);
void InitCityValues(CityRecord& city);
// The trimmed city name (Mac Roman), with ", " and the country when asked for, the country is
// not empty and it differs from the city name ignoring case and accents.
std::string GetLocationName(const CityRecord& city, bool withCountry);

} // namespace salatrix
