// The favourites: at most 30 cities, kept sorted by the favourites list's sort column.
#pragma once

#include "prayer/astro/cityrecord.h"
#include "prayer/atlas/atlasindex.h"

#include <QByteArray>
#include <vector>

namespace salatrix {

class Favorites {
public:
    static constexpr std::size_t kLimit = 30;

    const std::vector<CityRecord>& items() const { return items_; }
    std::size_t count() const { return items_.size(); }
    bool canAdd() const { return items_.size() < kLimit; }

    // Adds a city and re-sorts; false (and nothing changes) when the list is full.
    bool Atlas_FavoritesAddItem(const CityRecord& city);
    void Atlas_FavoritesRemoveItem(std::size_t index); // from 0
    // A bubble sort by DB_CityCompare under the sort field, swapping neighbours while any pair is
    // out of order, so equal cities keep their order.
    void Atlas_FavoritesSortItems();

    SortField sortField() const { return sortField_; }
    void setSortField(SortField field);

    // The "CustomList" preference: n x 100 bytes. Reading takes whole records only, at most 30.
    QByteArray toData() const;
    void setData(const QByteArray& data);

private:
    std::vector<CityRecord> items_;
    SortField sortField_ = SortField::City;
};

// The position in the current query result (from 1) of the city nearest to `from` that has a
// weather station code; 0 when none has one. Ties keep the first.
class AtlasEngine;
std::size_t Atlas_FindNearestWxStation(const AtlasEngine& engine, const CityRecord& from);
// The position in the current query result of the city nearest to a point; 0 for an empty result.
std::size_t GPSy_FindClosestCity(const AtlasEngine& engine, double latitude, double longitude);

} // namespace salatrix
