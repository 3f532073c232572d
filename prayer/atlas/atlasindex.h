// The master atlas's two sort indexes, kept in a companion file beside it ("Salatrix Main
// Atlas.indx"): the record numbers of the master atlas in city order and in country order, and
// the atlas's creation stamp, which decides whether the copy the program ships replaces the
// user's copy.
//
// Layout, integers big-endian:
//   0  8 bytes  "SLTXINDX"
//   8  u32      format version (1)
//  12  i64      creation, seconds since 1970-01-01 UTC
//  20  u32      creation, nanoseconds
//  24  u32      record count m
//  28  m x u32  record numbers (from 1) in city order
//      m x u32  record numbers in country order
// and from format version 2 on, the time zone of each record (its IANA name, by which the
// system's time-zone database knows it):
//      u32      zone name count z
//      z x      u8 length, then the name's bytes (ASCII)
//      m x u16  the zone of each record: 0 none, k the k-th name
#pragma once

#include "prayer/astro/cityrecord.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace salatrix {

// 'City' and 'Cnty', the two sort fields, as their four-character codes.
enum class SortField : std::uint32_t { City = 0x43697479, Country = 0x436E7479 };

// Orders two records: the primary name fields (city names under City, country names under
// Country) whole, padding included, ignoring case and accents; equal ones by the other field.
int DB_CityCompare(const CityRecord& a, const CityRecord& b, SortField field);

struct CreationStamp {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    bool operator<(const CreationStamp& o) const {
        return seconds != o.seconds ? seconds < o.seconds : nanoseconds < o.nanoseconds;
    }
};

struct AtlasIndexes {
    CreationStamp created;
    std::vector<std::uint32_t> byCity;
    std::vector<std::uint32_t> byCountry;
    // The zone of each record, or empty when no record's zone is known.
    std::vector<std::string> zoneNames;
    std::vector<std::uint16_t> zoneOfRecord; // 0 none, k zoneNames[k - 1]
};

constexpr char kIndexMagic[] = "SLTXINDX";
constexpr std::size_t kIndexHeaderSize = 28;

QByteArray encodeAtlasIndexes(const AtlasIndexes& indexes);
// The indexes of a companion file, when it is whole and both arrays are orderings of the
// records 1..recordCount; nullopt otherwise.
std::optional<AtlasIndexes> decodeAtlasIndexes(const QByteArray& data, std::uint32_t recordCount);
// Only the creation stamp (for the refresh test), when the header is readable.
std::optional<CreationStamp> readCreationStamp(const QByteArray& data);
// The number of records the indexes were made for, when the header is readable.
std::optional<std::uint32_t> readIndexedCount(const QByteArray& data);

// Sorts the records of an atlas (its raw bytes) both ways; equal records keep file order.
AtlasIndexes buildAtlasIndexes(const QByteArray& atlasData, CreationStamp created);

} // namespace salatrix
