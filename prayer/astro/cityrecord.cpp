/*
 * Implements CityRecord's byte-level setters and the helpers that turn its packed angles and
 * padded Mac Roman names into usable values. Setters write straight into the fixed 100-byte array.
 * Readers trim the padding and decode the angles, and GetLocationName uses the accent- and
 * case-folding comparison from macroman to decide whether to add the country.
 */
#include "prayer/astro/cityrecord.h"

#include "prayer/astro/macroman.h"

#include <algorithm>

namespace salatrix {

CityRecord CityRecord::fromBytes(std::string_view data) {
    CityRecord r;
    // Input longer than 100 bytes is cut off. With shorter input, the rest stays zero from the
    // default-initialised array.
    const std::size_t n = std::min(data.size(), kSize);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(data.data()), n, r.bytes.begin());
    return r;
}

void CityRecord::setField(std::size_t offset, std::size_t width, std::string_view text) {
    const std::size_t n = std::min(text.size(), width);
    // The whole width is cleared first, so a shorter new name leaves no bytes of the old one. A
    // name exactly as long as the width ends with no NUL.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), width, std::uint8_t{0});
    std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), n,
                bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// 40°43′0″N packs to 0x00282B00 and 74°0′0″W to 0x804A0000. Each part must lie in 0 to 255 for
// UnpackAngle to return it unchanged.
std::uint32_t PackAngle(const PackedAngle& a) {
    std::uint32_t v = static_cast<std::uint32_t>(a.seconds) + 256u * static_cast<std::uint32_t>(a.minutes) +
                      65536u * static_cast<std::uint32_t>(a.degrees);
    if (a.negative)
        v |= 0x80000000u;
    return v;
}

PackedAngle UnpackAngle(std::uint32_t packed) {
    PackedAngle a;
    a.negative = (packed & 0x80000000u) != 0;
    a.degrees = static_cast<int>((packed >> 16) & 0xFF);
    a.minutes = static_cast<int>((packed >> 8) & 0xFF);
    a.seconds = static_cast<int>(packed & 0xFF);
    return a;
}

double PackedAngleToDegrees(std::uint32_t packed) {
    const PackedAngle a = UnpackAngle(packed);
    // 40°43′ becomes 40 + 43/60 ≈ 40.7167. The sign applies to the whole sum.
    const double v = a.degrees + a.minutes / 60.0 + a.seconds / 3600.0;
    return a.negative ? -v : v;
}

Coordinates TranslateCoordinates(const CityRecord& city) {
    return {PackedAngleToDegrees(city.latitude()), PackedAngleToDegrees(city.longitude())};
}

std::size_t FindFieldLength(std::string_view field) {
    std::size_t n = field.size();
    // "Mecca" followed by 27 NULs gives 5; a field that is all padding gives 0. Spaces or NULs
    // inside the name are kept.
    while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0'))
        --n;
    return n;
}

void InitCityValues(CityRecord& city) {
    city.bytes.fill(0);
}

std::string GetLocationName(const CityRecord& city, bool withCountry) {
    std::string_view name = city.cityField().substr(0, FindFieldLength(city.cityField()));
    std::string_view country = city.countryField().substr(0, FindFieldLength(city.countryField()));
    std::string out(name);
    // The comparison ignores case and accents, so a country that repeats the city name is not
    // appended.
    if (withCountry && !country.empty() && compareMacRomanFolded(name, country) != 0) {
        out += ", ";
        out += country;
    }
    return out;
}

} // namespace salatrix
