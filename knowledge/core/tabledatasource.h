// What the tables of the windows ask their data sources (the browse table's posts, the bookmarks
// sheet's bookmarks): how many rows there are, and a cell's value by its column's identifier.
#pragma once

#include <QAbstractTableModel>
#include <QString>

namespace lorestash {

class TableDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    virtual qsizetype getCollectionSize() const = 0;
    // The cell by column identifier; "Unknown Identifier!" for any other column.
    virtual QVariant objectValue(const QString& column, qsizetype row) const = 0;

    int rowCount(const QModelIndex& parent = {}) const override;
};

} // namespace lorestash
