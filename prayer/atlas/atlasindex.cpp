/*
 * Reads, writes and builds the master atlas's companion index file. buildAtlasIndexes sorts record
 * numbers by city and by country with DB_CityCompare. encodeAtlasIndexes writes them big-endian
 * after a 28-byte header. decodeAtlasIndexes reads them back only after checking the header, the
 * record count, that each array is a permutation of 1..m and, for version 2, the zone section.
 * readCreationStamp and readIndexedCount read only the header, so stamps or counts can be compared
 * without decoding the arrays.
 */
#include "prayer/atlas/atlasindex.h"

#include "prayer/astro/macroman.h"

#include <algorithm>
#include <cstring>

namespace salatrix {

namespace {

// Writes the most significant byte first; each char cast keeps only the low eight bits of its
// shift, so 0x01020304 appends 01 02 03 04.
void putU32(QByteArray& out, std::uint32_t v) {
    out.append(static_cast<char>(v >> 24));
    out.append(static_cast<char>(v >> 16));
    out.append(static_cast<char>(v >> 8));
    out.append(static_cast<char>(v));
}

// Callers must already know four bytes exist at `at`; reading through unsigned char keeps bytes
// above 0x7F from sign-extending.
std::uint32_t getU32(const QByteArray& d, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(d.constData()) + at;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// True when v has no zero, nothing above count and no repeat. Since the decoder gives v exactly
// count entries, that makes it a permutation of 1..count. For count 3, {2,3,1} passes and {2,2,1}
// fails at the second 2.
bool isOrdering(const std::vector<std::uint32_t>& v, std::uint32_t count) {
    std::vector<bool> seen(count + 1, false);
    for (std::uint32_t n : v) {
        if (n == 0 || n > count || seen[n])
            return false;
        seen[n] = true;
    }
    return true;
}

} // namespace

// Any field other than Country sorts by city first. Only a tie on the primary field, such as two
// cities with the same name, falls through to the other field.
int DB_CityCompare(const CityRecord& a, const CityRecord& b, SortField field) {
    const bool byCity = field != SortField::Country;
    const int c = compareMacRomanFolded(byCity ? a.cityField() : a.countryField(),
                                        byCity ? b.cityField() : b.countryField());
    if (c != 0)
        return c;
    return compareMacRomanFolded(byCity ? a.countryField() : a.cityField(),
                                 byCity ? b.countryField() : b.cityField());
}

QByteArray encodeAtlasIndexes(const AtlasIndexes& indexes) {
    // The 28-byte header holds eight bytes of magic, the version (always written as 2), the
    // seconds as high then low word, the nanoseconds and the record count.
    QByteArray out(kIndexMagic, 8);
    putU32(out, 2);
    const auto secs = static_cast<std::uint64_t>(indexes.created.seconds);
    putU32(out, static_cast<std::uint32_t>(secs >> 32));
    putU32(out, static_cast<std::uint32_t>(secs));
    putU32(out, indexes.created.nanoseconds);
    putU32(out, static_cast<std::uint32_t>(indexes.byCity.size()));
    for (std::uint32_t n : indexes.byCity)
        putU32(out, n);
    for (std::uint32_t n : indexes.byCountry)
        putU32(out, n);
    // Zones are written only when every record has an entry, the name count fits in 16 bits and
    // each name fits its one-byte length; otherwise the name count is written as 0.
    const bool zones = indexes.zoneOfRecord.size() == indexes.byCity.size() &&
                       indexes.zoneNames.size() <= 0xFFFF &&
                       std::all_of(indexes.zoneNames.begin(), indexes.zoneNames.end(),
                                   [](const std::string& n) { return n.size() <= 255; });
    putU32(out, zones ? static_cast<std::uint32_t>(indexes.zoneNames.size()) : 0);
    if (zones) {
        for (const std::string& name : indexes.zoneNames) {
            out.append(static_cast<char>(name.size()));
            out.append(name.data(), static_cast<qsizetype>(name.size()));
        }
    }
    // The m two-byte zone numbers follow in every case, as zeros when zones were dropped, because
    // the decoder requires exactly 2*m bytes after the names. For m = 3 and one seven-byte name,
    // the file is 28 + 24 + 4 + 8 + 6 = 70 bytes.
    for (std::size_t i = 0; i < indexes.byCity.size(); ++i) {
        const std::uint16_t z = zones ? indexes.zoneOfRecord[i] : 0;
        out.append(static_cast<char>(z >> 8));
        out.append(static_cast<char>(z));
    }
    return out;
}

namespace {

// A zone name as the time-zone database spells them: "Europe/London", "America/Port-au-Prince",
// "Etc/GMT+5".
bool plausibleZoneName(const QByteArray& name) {
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
              c == '_' || c == '-' || c == '+'))
            return false;
    }
    return true;
}

// The zone section of a version 2 file from `at`; false when it is not whole.
bool decodeZones(const QByteArray& data, qsizetype at, std::uint32_t m, AtlasIndexes& r) {
    if (data.size() - at < 4)
        return false;
    const std::uint32_t z = getU32(data, at);
    at += 4;
    if (z > 0xFFFF)
        return false;
    for (std::uint32_t i = 0; i < z; ++i) {
        if (at >= data.size())
            return false;
        const auto length = static_cast<unsigned char>(data[at++]);
        if (data.size() - at < length)
            return false;
        const QByteArray name = data.mid(at, length);
        if (!plausibleZoneName(name))
            return false;
        r.zoneNames.push_back(name.toStdString());
        at += length;
    }
    // Nothing may follow the record zones: after the names, exactly two bytes per record must
    // remain.
    if (data.size() - at != 2 * static_cast<qsizetype>(m))
        return false;
    // A zero name count means no zones, so the record zone bytes are not read and zoneOfRecord
    // stays empty.
    if (z == 0) {
        r.zoneNames.clear();
        return true;
    }
    r.zoneOfRecord.resize(m);
    for (std::uint32_t i = 0; i < m; ++i) {
        const auto* p =
            reinterpret_cast<const unsigned char*>(data.constData()) + at + 2 * static_cast<qsizetype>(i);
        const std::uint16_t k = static_cast<std::uint16_t>(p[0] << 8 | p[1]);
        // Zone numbers count from 1, so k equal to z names the last zone and only values above z
        // fail.
        if (k > z)
            return false;
        r.zoneOfRecord[i] = k;
    }
    return true;
}

} // namespace

std::optional<CreationStamp> readCreationStamp(const QByteArray& data) {
    // Fewer than 28 bytes, other magic, or a version outside 1..2 gives nullopt, which also guards
    // the fixed offsets read here and by the callers.
    if (data.size() < static_cast<qsizetype>(kIndexHeaderSize) ||
        std::memcmp(data.constData(), kIndexMagic, 8) != 0 || getU32(data, 8) < 1 || getU32(data, 8) > 2)
        return std::nullopt;
    CreationStamp s;
    // The two unsigned halves are joined into 64 bits and then read as signed, so negative seconds
    // round-trip.
    s.seconds = static_cast<std::int64_t>((std::uint64_t{getU32(data, 12)} << 32) | getU32(data, 16));
    s.nanoseconds = getU32(data, 20);
    return s;
}

std::optional<std::uint32_t> readIndexedCount(const QByteArray& data) {
    if (!readCreationStamp(data))
        return std::nullopt;
    return getU32(data, 24);
}

std::optional<AtlasIndexes> decodeAtlasIndexes(const QByteArray& data, std::uint32_t recordCount) {
    const auto stamp = readCreationStamp(data);
    if (!stamp)
        return std::nullopt;
    const std::uint32_t m = getU32(data, 24);
    // Computed in 64 bits so that 8*m cannot overflow for a huge count; for m = 3 the orders end
    // at 28 + 24 = 52.
    const std::uint64_t orders = kIndexHeaderSize + 8 * static_cast<std::uint64_t>(m);
    const bool zoned = getU32(data, 8) == 2;
    // A version 1 file must end right after the orders; version 2 needs at least that much, and
    // decodeZones checks the rest.
    if (m != recordCount || static_cast<std::uint64_t>(data.size()) < orders ||
        (!zoned && static_cast<std::uint64_t>(data.size()) != orders))
        return std::nullopt;
    AtlasIndexes r;
    r.created = *stamp;
    r.byCity.resize(m);
    r.byCountry.resize(m);
    for (std::uint32_t i = 0; i < m; ++i) {
        r.byCity[i] = getU32(data, static_cast<qsizetype>(kIndexHeaderSize + 4 * std::size_t{i}));
        r.byCountry[i] = getU32(data, static_cast<qsizetype>(kIndexHeaderSize + 4 * (std::size_t{m} + i)));
    }
    if (!isOrdering(r.byCity, m) || !isOrdering(r.byCountry, m))
        return std::nullopt;
    if (zoned && !decodeZones(data, static_cast<qsizetype>(orders), m, r))
        return std::nullopt;
    return r;
}

AtlasIndexes buildAtlasIndexes(const QByteArray& atlasData, CreationStamp created) {
    // Trailing bytes that do not form a whole record are ignored.
    const auto count =
        static_cast<std::uint32_t>(atlasData.size() / static_cast<qsizetype>(CityRecord::kSize));
    std::vector<CityRecord> records(count);
    for (std::uint32_t i = 0; i < count; ++i)
        records[i] = CityRecord::fromBytes(
            std::string_view(atlasData.constData() + static_cast<qsizetype>(i) * 100, CityRecord::kSize));
    AtlasIndexes r;
    r.created = created;
    // Record numbers count from 1, hence a - 1 and b - 1 in the comparator. stable_sort keeps
    // equal records in file order in both indexes.
    for (std::uint32_t i = 1; i <= count; ++i)
        r.byCity.push_back(i);
    r.byCountry = r.byCity;
    auto sortBy = [&](std::vector<std::uint32_t>& v, SortField f) {
        std::stable_sort(v.begin(), v.end(), [&](std::uint32_t a, std::uint32_t b) {
            return DB_CityCompare(records[a - 1], records[b - 1], f) < 0;
        });
    };
    sortBy(r.byCity, SortField::City);
    sortBy(r.byCountry, SortField::Country);
    return r;
}

} // namespace salatrix
