/*
 * Keeps the user's favourite cities sorted by the chosen field and converts them to and from a run
 * of record bytes. It also finds the atlas query record nearest a point, optionally only among
 * records that have a weather code.
 */
#include "prayer/atlas/favorites.h"

#include "prayer/astro/qibla.h"
#include "prayer/atlas/atlasengine.h"

#include <utility>

namespace salatrix {

bool Favorites::Atlas_FavoritesAddItem(const CityRecord& city) {
    if (!canAdd())
        return false;
    items_.push_back(city);
    Atlas_FavoritesSortItems();
    return true;
}

void Favorites::Atlas_FavoritesRemoveItem(std::size_t index) {
    if (index < items_.size())
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Favorites::Atlas_FavoritesSortItems() {
    // A bubble sort: only strictly greater neighbours swap, so equal cities keep their order, and
    // it stops after a pass with no swap.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (std::size_t i = 1; i < items_.size(); ++i) {
            if (DB_CityCompare(items_[i - 1], items_[i], sortField_) > 0) {
                std::swap(items_[i - 1], items_[i]);
                swapped = true;
            }
        }
    }
}

void Favorites::setSortField(SortField field) {
    sortField_ = field;
    Atlas_FavoritesSortItems();
}

QByteArray Favorites::toData() const {
    QByteArray out;
    for (const CityRecord& c : items_) {
        const std::string b = c.toBytes();
        out.append(b.data(), static_cast<qsizetype>(b.size()));
    }
    return out;
}

void Favorites::setData(const QByteArray& data) {
    items_.clear();
    // Only whole 100-byte blocks are read, at most kLimit of them; a partial tail is ignored.
    for (qsizetype at = 0; at + 100 <= data.size() && items_.size() < kLimit; at += 100)
        items_.push_back(CityRecord::fromBytes(std::string_view(data.constData() + at, CityRecord::kSize)));
    Atlas_FavoritesSortItems();
}

namespace {
std::size_t nearest(const AtlasEngine& engine, double lat, double lon, bool needStation) {
    // best stays 0 when the query is empty or no record qualifies. The strict < keeps the first of
    // equally near records.
    std::size_t best = 0;
    double bestKm = 30000;
    if (engine.queryCount() == 0)
        return 0;
    // queryLast is inclusive, so the last query record is checked too.
    for (std::size_t p = engine.queryFirst(); p <= engine.queryLast(); ++p) {
        const CityRecord c = engine.DB_ReadWideIndexedRecord(p);
        // When a station is needed, a record with an empty weather code is skipped.
        if (needStation && FindFieldLength(c.weatherCode()) == 0)
            continue;
        const Coordinates k = TranslateCoordinates(c);
        const double d = Distance(lat, lon, k.latitude, k.longitude, kKilometres);
        if (d < bestKm) {
            bestKm = d;
            best = p;
        }
    }
    return best;
}
} // namespace

std::size_t Atlas_FindNearestWxStation(const AtlasEngine& engine, const CityRecord& from) {
    const Coordinates c = TranslateCoordinates(from);
    return nearest(engine, c.latitude, c.longitude, true);
}

std::size_t GPSy_FindClosestCity(const AtlasEngine& engine, double latitude, double longitude) {
    return nearest(engine, latitude, longitude, false);
}

} // namespace salatrix
