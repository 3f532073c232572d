// The outline's view of the asset tree: OutlineDatasource behind a filter that shows only the
// groups and assets whose name or identifier contains the typed text (with the groups that lead
// to them), the icons of the icon-and-text cell, and the document window's hand in renames and
// drops, which it records for undo.
#pragma once

#include <QSortFilterProxyModel>
#include <functional>

namespace tallymere {

class OutlineDatasource;

class OutlineFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit OutlineFilterModel(OutlineDatasource* source, QObject* parent = nullptr);

    OutlineDatasource* datasource() const { return source_; }
    const QString& filterText() const { return filter_; }
    void setFilterText(const QString& text);

    // How the window carries out a rename and a drop, given in the data source's indexes; unset,
    // the data source does them itself.
    std::function<bool(const QModelIndex& sourceIndex, const QVariant& value)> renameHandler;
    std::function<bool(const QMimeData* data, Qt::DropAction action, int row,
                       const QModelIndex& sourceParent)>
        dropHandler;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    OutlineDatasource* source_;
    QString filter_;
};

} // namespace tallymere
