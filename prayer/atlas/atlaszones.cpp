#include "prayer/atlas/atlaszones.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

namespace salatrix {

namespace {

// A hash of the whole record, eight bytes at a time (a multiply-xorshift mix): copies of a record
// are byte for byte the same. Every record of the atlas is hashed for the look-up table: a byte at
// a time was the larger part of making it.
std::uint64_t recordKey(const std::uint8_t* bytes) {
    auto mix = [](std::uint64_t h, std::uint64_t word) {
        h ^= word;
        h *= 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    };
    std::uint64_t h = 14695981039346656037ull;
    std::size_t i = 0;
    for (; i + 8 <= CityRecord::kSize; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = mix(h, word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes + i, CityRecord::kSize - i);
    return mix(h, tail);
}

QDateTime utc(TimeValue t) {
    return QDateTime::fromSecsSinceEpoch(t - kUnixEpochOffset, QTimeZone::utc());
}

TimeValue timeValue(const QDateTime& d) {
    return d.toSecsSinceEpoch() + kUnixEpochOffset;
}

ZoneOffset offsetOf(const QTimeZone::OffsetData& d) {
    // Morocco's hour back through Ramadan is written as a negative daylight saving time; only
    // clocks put forward count as summer time.
    return {d.offsetFromUtc, d.daylightTimeOffset > 0};
}

} // namespace

void SystemTimeZone::load(TimeValue from, TimeValue to, ZoneOffset& initial,
                          std::vector<Transition>& changes) const {
    initial = offsetOf(zone_.offsetData(utc(from)));
    for (const QTimeZone::OffsetData& d : zone_.transitions(utc(from), utc(to))) {
        const TimeValue at = timeValue(d.atUtc);
        if (at > from && at < to)
            changes.push_back({at, offsetOf(d)});
    }
}

namespace {
// Look-ups by a pass over the records before the table is made: enough for a start (the home
// city, the city of the call to prayer, the windows' cities), few enough to stay cheap.
constexpr int kScansBeforeTable = 8;

std::weak_ptr<const AtlasZones> installedZones;
} // namespace

AtlasZones::AtlasZones(const QByteArray& master, const AtlasIndexes& indexes,
                       std::shared_ptr<const void> keepAlive)
    : keepAlive_(std::move(keepAlive)) {
    const std::size_t count = static_cast<std::size_t>(master.size()) / CityRecord::kSize;
    if (indexes.zoneOfRecord.size() != count) {
        tableMade_ = true;
        return;
    }
    master_ = master;
    zoneOfRecord_ = indexes.zoneOfRecord;
    for (const std::string& n : indexes.zoneNames)
        names_.push_back(QByteArray::fromStdString(n));
    zones_.resize(names_.size());
    looked_.resize(names_.size());
}

void AtlasZones::makeTable() const {
    if (tableMade_)
        return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(master_.constData());
    entries_.reserve(zoneOfRecord_.size());
    for (std::size_t i = 0; i < zoneOfRecord_.size(); ++i) {
        const std::uint16_t z = zoneOfRecord_[i];
        if (z != 0 && z <= names_.size())
            entries_.push_back({recordKey(bytes + i * CityRecord::kSize), z});
    }
    // Equal records keep the first one's zone.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    master_.clear();
    keepAlive_.reset();
    zoneOfRecord_ = {};
    tableMade_ = true;
}

void AtlasZones::prepare() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    makeTable();
}

std::size_t AtlasZones::cityCount() const {
    prepare();
    return entries_.size();
}

std::uint16_t AtlasZones::scanFor(const CityRecord& city) const {
    const char* bytes = master_.constData();
    for (std::size_t i = 0; i < zoneOfRecord_.size(); ++i) {
        const std::uint16_t z = zoneOfRecord_[i];
        if (z != 0 && z <= names_.size() &&
            std::memcmp(bytes + i * CityRecord::kSize, city.bytes.data(), CityRecord::kSize) == 0)
            return z;
    }
    return 0;
}

const LegalTimeZone* AtlasZones::zoneNumbered(std::size_t z) const {
    if (!looked_[z]) {
        looked_[z] = true;
        QTimeZone zone(names_[z]);
        if (zone.isValid())
            zones_[z] = std::make_unique<SystemTimeZone>(std::move(zone));
    }
    return zones_[z].get();
}

const LegalTimeZone* AtlasZones::zoneOf(const CityRecord& city) const {
    if (!tableMade_) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!tableMade_ && scans_ < kScansBeforeTable) {
            ++scans_;
            const std::uint16_t z = scanFor(city);
            return z == 0 ? nullptr : zoneNumbered(z - 1u);
        }
        makeTable();
    }
    const std::uint64_t key = recordKey(city.bytes.data());
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const Entry& e, std::uint64_t k) { return e.key < k; });
    if (it == entries_.end() || it->key != key)
        return nullptr;
    const std::lock_guard<std::mutex> lock(mutex_);
    return zoneNumbered(it->zone - 1u);
}

void installAtlasZones(const QByteArray& master, const AtlasIndexes& indexes,
                       std::shared_ptr<const void> keepAlive) {
    // The atlas in use is known by its creation stamp, its size and its zones.
    struct Installed {
        CreationStamp created;
        qsizetype size = -1;
        std::size_t zones = 0;
        std::size_t zoned = 0;
    };
    static Installed installed;
    const std::size_t zoned = static_cast<std::size_t>(std::count_if(
        indexes.zoneOfRecord.begin(), indexes.zoneOfRecord.end(), [](std::uint16_t z) { return z != 0; }));
    if (installed.size == master.size() && !(installed.created < indexes.created) &&
        !(indexes.created < installed.created) && installed.zones == indexes.zoneNames.size() &&
        installed.zoned == zoned) {
        prepareAtlasZones();
        return;
    }
    installed = {indexes.created, master.size(), indexes.zoneNames.size(), zoned};
    if (zoned == 0) {
        installedZones.reset();
        SetLegalTimeDirectory(nullptr);
        return;
    }
    auto zones = std::make_shared<AtlasZones>(master, indexes, std::move(keepAlive));
    installedZones = zones;
    SetLegalTimeDirectory(std::move(zones));
}

void prepareAtlasZones() {
    if (const std::shared_ptr<const AtlasZones> zones = installedZones.lock())
        zones->prepare();
}

} // namespace salatrix
