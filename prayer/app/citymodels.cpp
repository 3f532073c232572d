/*
 * Packs city records into drag data and serves city lists to Qt views. CityListModel gives every
 * list its two columns, text and drag, while subclasses supply the rows and city(row).
 * AtlasListModel's rows are a window onto the engine's current query range, so search and sort
 * reset the model around each engine change; FavoritesModel edits the Favorites object it points
 * at and signals the changes; MonthTableModel only shows the rows handed to it.
 */
#include "prayer/app/citymodels.h"

#include "prayer/app/texts.h"

namespace salatrix {

namespace {

QString trimmedField(std::string_view field) {
    return fromMacRoman(field.substr(0, FindFieldLength(field)));
}

QByteArray recordBytes(const CityRecord& city) {
    const std::string b = city.toBytes();
    return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
}

} // namespace

QMimeData* cityMimeData(const CityRecord& city, CityDragSource source) {
    // The caller owns the returned object.
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kCityMimeType), recordBytes(city));
    // The source travels as decimal text, which citySourceOf reads back.
    mime->setData(QLatin1String(kCitySourceMimeType), QByteArray::number(static_cast<int>(source)));
    // Other programs get the name as text.
    mime->setText(locationText(city, true));
    return mime;
}

std::optional<CityRecord> cityFromMimeData(const QMimeData* mime) {
    if (!mime || !mime->hasFormat(QLatin1String(kCityMimeType)))
        return std::nullopt;
    const QByteArray b = mime->data(QLatin1String(kCityMimeType));
    // Data of any other length is refused even under our own type, never padded or cut.
    if (b.size() != static_cast<qsizetype>(CityRecord::kSize))
        return std::nullopt;
    return CityRecord::fromBytes(std::string_view(b.constData(), CityRecord::kSize));
}

std::optional<CityDragSource> citySourceOf(const QMimeData* mime) {
    if (!mime || !mime->hasFormat(QLatin1String(kCitySourceMimeType)))
        return std::nullopt;
    const int v = mime->data(QLatin1String(kCitySourceMimeType)).toInt();
    // Non-numeric text reads as 0 and is refused like any value outside the three sources.
    if (v < 1 || v > 3)
        return std::nullopt;
    return static_cast<CityDragSource>(v);
}

QString cityNameText(const CityRecord& city) {
    return trimmedField(city.cityField());
}

QString countryNameText(const CityRecord& city) {
    return trimmedField(city.countryField());
}

QString locationText(const CityRecord& city, bool withCountry) {
    return fromMacRoman(GetLocationName(city, withCountry));
}

// --- City lists ----------------------------------------------------------------------------------

int CityListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant CityListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const CityRecord c = city(index.row());
    // Display and tooltip give the same text; column 0 is the city, any other column the country.
    return index.column() == 0 ? cityNameText(c) : countryNameText(c);
}

QVariant CityListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("City") : QStringLiteral("Country");
}

QStringList CityListModel::mimeTypes() const {
    return {QLatin1String(kCityMimeType)};
}

QMimeData* CityListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty())
        return nullptr;
    // A row selection yields one index per column; only the first index's row is dragged.
    return cityMimeData(city(indexes.first().row()), source_);
}

void CityListModel::refresh() {
    // An empty reset makes views re-read every row, for changes made to the cities without the
    // model.
    beginResetModel();
    endResetModel();
}

// --- Atlas list ----------------------------------------------------------------------------------

AtlasListModel::AtlasListModel(AtlasEngine* engine, QObject* parent)
    : CityListModel(CityDragSource::AtlasList, parent), engine_(engine) {}

int AtlasListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(engine_->queryCount());
}

Qt::ItemFlags AtlasListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                           : Qt::NoItemFlags;
}

void AtlasListModel::sort(int column, Qt::SortOrder) {
    // Column 1 sorts by country, any other column by city; the order argument is ignored.
    const SortField field = column == 1 ? SortField::Country : SortField::City;
    // Re-sorting by the current field would leave the rows as they are, so the reset is skipped.
    if (field == engine_->sortField())
        return;
    beginResetModel();
    engine_->setSortField(field);
    endResetModel();
}

int AtlasListModel::rowOf(std::size_t position) const {
    if (engine_->queryCount() == 0 || position < engine_->queryFirst() || position > engine_->queryLast())
        return -1;
    // Example: with queryFirst 120, position 125 is row 5.
    return static_cast<int>(position - engine_->queryFirst());
}

void AtlasListModel::search(const QString& text) {
    beginResetModel();
    // The typed text is converted to Mac Roman before the query; the reset brackets the change of
    // query range.
    engine_->DB_Query(toMacRoman(text));
    endResetModel();
}

// --- Favourites ----------------------------------------------------------------------------------

FavoritesModel::FavoritesModel(Favorites* favorites, QObject* parent)
    : CityListModel(CityDragSource::Favorites, parent), favorites_(favorites) {}

void FavoritesModel::setFavorites(Favorites* favorites) {
    beginResetModel();
    favorites_ = favorites;
    endResetModel();
}

int FavoritesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(favorites_->count());
}

Qt::ItemFlags FavoritesModel::flags(const QModelIndex& index) const {
    // The area outside the rows accepts drops, so a city can be dropped onto the list as a whole.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

bool FavoritesModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                     const QModelIndex&) const {
    // A full list takes no more, and moving within the list would only duplicate a city.
    return favorites_->canAdd() && cityFromMimeData(data) && citySourceOf(data) != CityDragSource::Favorites;
}

bool FavoritesModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                  const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // The drop row and column are ignored; Atlas_FavoritesAddItem decides where the city lands.
    return add(*cityFromMimeData(data)) >= 0;
}

void FavoritesModel::sort(int column, Qt::SortOrder) {
    const SortField field = column == 1 ? SortField::Country : SortField::City;
    // Unlike the atlas list, this resets even when the field is unchanged, then announces the
    // field through sortFieldChosen.
    beginResetModel();
    favorites_->setSortField(field);
    endResetModel();
    Q_EMIT sortFieldChosen(field);
}

int FavoritesModel::add(const CityRecord& city) {
    // The whole model resets because the new city's row is known only after it is added.
    beginResetModel();
    const bool added = favorites_->Atlas_FavoritesAddItem(city);
    endResetModel();
    if (!added)
        return -1;
    Q_EMIT favoritesChanged();
    // Equal cities keep their order, so the new one is the last of its equals.
    int row = -1;
    // Scanning to the end keeps the last equal record as the answer.
    for (std::size_t i = 0; i < favorites_->count(); ++i)
        if (favorites_->items()[i] == city)
            row = static_cast<int>(i);
    return row;
}

void FavoritesModel::remove(int row) {
    // Out-of-range rows are ignored, and no signal is emitted.
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    favorites_->Atlas_FavoritesRemoveItem(static_cast<std::size_t>(row));
    endRemoveRows();
    Q_EMIT favoritesChanged();
}

// --- Month table ---------------------------------------------------------------------------------

int MonthTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MonthTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 7;
}

QVariant MonthTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    const MonthTableRow& r = rows_[static_cast<std::size_t>(index.row())];
    // Columns 1 to 6 index the times from 0; value() gives a default value rather than reading
    // past a short list.
    return index.column() == 0 ? r.label : r.times.value(index.column() - 1);
}

QVariant MonthTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Headers after the date name the prayers from index 0.
    return section == 0 ? QStringLiteral("Date") : texts::prayerName(section - 1);
}

void MonthTableModel::setRows(std::vector<MonthTableRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

} // namespace salatrix
