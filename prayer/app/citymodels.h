// The item models of Salatrix's lists: the atlas list over an atlas engine's query result, the
// favourites, and a qibla window's month table; and the drag data a city travels in between
// lists and city boxes (the 100-byte record under a MIME type of our own).
#pragma once

#include "prayer/app/monthtable.h"
#include "prayer/astro/cityrecord.h"
#include "prayer/atlas/atlasengine.h"
#include "prayer/atlas/favorites.h"

#include <QAbstractTableModel>
#include <QMimeData>
#include <optional>
#include <vector>

namespace salatrix {

constexpr char kCityMimeType[] = "application/x-salatrix-city";
constexpr char kCitySourceMimeType[] = "application/x-salatrix-city-source";

// Where a dragged city comes from.
enum class CityDragSource { AtlasList = 1, Favorites = 2, CityBox = 3 };

QMimeData* cityMimeData(const CityRecord& city, CityDragSource source);
std::optional<CityRecord> cityFromMimeData(const QMimeData* mime);
std::optional<CityDragSource> citySourceOf(const QMimeData* mime);

// A city's name and country as the lists show them.
QString cityNameText(const CityRecord& city);
QString countryNameText(const CityRecord& city);
// GetLocationName as Unicode text.
QString locationText(const CityRecord& city, bool withCountry);

// The rows of a city list, each a city: city and country columns, dragged out as that city.
class CityListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    virtual CityRecord city(int row) const = 0;
    // Shows the list again after its cities changed.
    void refresh();

protected:
    CityListModel(CityDragSource source, QObject* parent) : QAbstractTableModel(parent), source_(source) {}

private:
    CityDragSource source_;
};

// The rows of an atlas engine's current query result: city and country. Sorting by a column
// switches the engine's sort field.
class AtlasListModel : public CityListModel {
    Q_OBJECT
public:
    explicit AtlasListModel(AtlasEngine* engine, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;

    AtlasEngine* engine() const { return engine_; }
    // The wide index position of a row, and back (-1 when the position is not shown).
    std::size_t position(int row) const { return engine_->queryFirst() + static_cast<std::size_t>(row); }
    int rowOf(std::size_t position) const;
    CityRecord city(int row) const override { return engine_->DB_ReadWideIndexedRecord(position(row)); }
    // Runs the query for the typed text and shows its result.
    void search(const QString& text);

private:
    AtlasEngine* engine_;
};

// The favourites list: city and country, sorted by the clicked column; takes dropped cities
// while there is room (never its own).
class FavoritesModel : public CityListModel {
    Q_OBJECT
public:
    explicit FavoritesModel(Favorites* favorites, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order) override;

    Favorites* favorites() const { return favorites_; }
    void setFavorites(Favorites* favorites);
    // Adds a city (false when the list is full); the row of the added city, or -1.
    int add(const CityRecord& city);
    void remove(int row);
    CityRecord city(int row) const override { return favorites_->items()[static_cast<std::size_t>(row)]; }

Q_SIGNALS:
    void favoritesChanged();
    void sortFieldChosen(salatrix::SortField field);

private:
    Favorites* favorites_;
};

// A qibla window's month table: the day label and the six times.
class MonthTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<MonthTableRow>& rows() const { return rows_; }
    void setRows(std::vector<MonthTableRow> rows);

private:
    std::vector<MonthTableRow> rows_;
};

} // namespace salatrix
