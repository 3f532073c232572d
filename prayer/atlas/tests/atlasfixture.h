// Small atlases for the tests: records from names and coordinates, and their raw file bytes.
#pragma once

#include "prayer/astro/cityrecord.h"
#include "prayer/astro/macroman.h"
#include "prayer/atlas/atlasindex.h"

#include <QByteArray>
#include <vector>

namespace salatrix::testing {

// Coordinates are decimal degrees, converted to whole degrees and whole minutes with the seconds
// dropped. A negative value sets the sign flag and packs its magnitude, so 51.5 becomes 51°30' and
// -0.12 becomes 0°7' west. Names go from UTF-8 to MacRoman, the atlas's own encoding.
inline CityRecord cityRecord(const char* city, const char* country, double lat = 0, double lon = 0,
                             const char* wx = "") {
    CityRecord r;
    r.setCityName(utf8ToMacRoman(city));
    r.setCountryName(utf8ToMacRoman(country));
    auto pack = [](double v) {
        const double a = v < 0 ? -v : v;
        const int d = static_cast<int>(a);
        const int m = static_cast<int>((a - d) * 60);
        return PackAngle({d, m, 0, v < 0});
    };
    r.setLatitude(pack(lat));
    r.setLongitude(pack(lon));
    r.setWeatherCode(wx);
    return r;
}

// Concatenates each record's bytes in the order given. An empty vector yields an empty array,
// which the tests pass as an empty user atlas.
inline QByteArray atlasBytes(const std::vector<CityRecord>& records) {
    QByteArray out;
    for (const CityRecord& r : records) {
        const std::string b = r.toBytes();
        out.append(b.data(), static_cast<qsizetype>(b.size()));
    }
    return out;
}

inline std::vector<CityRecord> sampleMaster() {
    return {
        cityRecord("Newcastle", "Australia", -32.9, 151.8, "YWLM"),
        cityRecord("London", "United Kingdom", 51.5, -0.12, "EGLL"),
        cityRecord("New York City", "United States", 40.7, -74.0, "KJFK"),
        cityRecord("Nouméa", "New Caledonia", -22.3, 166.4),
        cityRecord("Auckland", "New Zealand", -36.8, 174.7, "NZAA"),
        cityRecord("Paris", "France", 48.85, 2.35),
        cityRecord("Newark", "United States", 40.73, -74.17),
        cityRecord("Zürich", "Switzerland", 47.37, 8.54),
        cityRecord("Zwolle", "Netherlands", 52.5, 6.1),
    };
}

// Builds the companion index file for exactly these master bytes. Tests pass different stamps so
// that one copy counts as newer than another.
inline QByteArray sampleIndex(const QByteArray& master, std::int64_t stamp = 1000) {
    return encodeAtlasIndexes(buildAtlasIndexes(master, CreationStamp{stamp, 0}));
}

} // namespace salatrix::testing
