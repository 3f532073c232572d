/*
 * Filters and dresses the outline's rows over the data source. A row stays when its name text
 * contains the trimmed filter text in any case, or its node ID contains it as typed. The name
 * column's icon role becomes a drawn icon, and the info column is right-aligned. Renames and drops
 * go to their handlers when set, given data source indexes rather than this proxy's; otherwise the
 * base class handles them.
 */
#include "assets/ui/outlinefilter.h"

#include "assets/core/outlinedatasource.h"
#include "assets/ui/icons.h"

#include <QGuiApplication>

namespace tallymere {

OutlineFilterModel::OutlineFilterModel(OutlineDatasource* source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source) {
    setSourceModel(source);
    // A group is shown when anything below it matches, so a match is never hidden in a
    // group that does not.
    setRecursiveFilteringEnabled(true);
    setDynamicSortFilter(true);
}

void OutlineFilterModel::setFilterText(const QString& text) {
    const QString trimmed = text.trimmed();
    // Text that differs only in outer spaces leaves the filter as it is and skips a refilter of
    // the tree.
    if (trimmed == filter_)
        return;
    filter_ = trimmed;
    invalidateRowsFilter();
}

bool OutlineFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (filter_.isEmpty())
        return true;
    const QModelIndex index = source_->index(sourceRow, 0, sourceParent);
    const ZVNode* node = source_->nodeForIndex(index);
    // While a filter is set, a row whose index has no node is hidden.
    if (!node)
        return false;
    return OutlineDatasource::nameText(*node).contains(filter_, Qt::CaseInsensitive) ||
           QString::fromStdString(node->nodeID()).contains(filter_);
}

QVariant OutlineFilterModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::DecorationRole && index.column() == OutlineDatasource::ItemNameColumn) {
        const QString icon = QSortFilterProxyModel::data(index, OutlineDatasource::IconNameRole).toString();
        if (!icon.isEmpty())
            return outlineIcon(icon, qApp ? qApp->devicePixelRatio() : 1.0);
    }
    if (role == Qt::TextAlignmentRole && index.column() == OutlineDatasource::InfoColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return QSortFilterProxyModel::data(index, role);
}

bool OutlineFilterModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (renameHandler && role == Qt::EditRole && index.column() == OutlineDatasource::ItemNameColumn)
        return renameHandler(mapToSource(index), value);
    return QSortFilterProxyModel::setData(index, value, role);
}

bool OutlineFilterModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                      const QModelIndex& parent) {
    if (!dropHandler)
        return QSortFilterProxyModel::dropMimeData(data, action, row, column, parent);
    // The drop's place in the data source: as the base class maps it.
    int sourceRow = -1;
    QModelIndex sourceParent;
    // Row and column -1 mean a drop on the item itself, so the source row stays -1.
    if (row == -1 && column == -1) {
        sourceParent = mapToSource(parent);
    } else if (row >= rowCount(parent)) {
        sourceParent = mapToSource(parent);
        sourceRow = source_->rowCount(sourceParent);
    } else {
        // Column -1 is clamped to 0, and the drop lands before the source row that the shown row
        // maps to.
        const QModelIndex source = mapToSource(index(row, std::max(column, 0), parent));
        sourceRow = source.row();
        sourceParent = source.parent();
    }
    return dropHandler(data, action, sourceRow, sourceParent);
}

} // namespace tallymere
