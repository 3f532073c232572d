/*
 * Presents the user-defined fields of one asset node as a flat three-column table of name, value
 * text and math code. setCurrentNode copies the node's fields into tableInfo_. setData replaces
 * one field there, writes the whole list back to the node, and then signals the changed row and
 * fieldsChanged. Value text is formatted and parsed with fieldDateFormat_ and today's date.
 */
#include "assets/core/fieldtable.h"

#include "platform/services.h"

namespace tallymere {

namespace {

platform::CalendarDate now() {
    return platform::CalendarDate(platform::Services::clock().now());
}

} // namespace

// --- Field table ---------------------------------------------------------------------------

const QStringList& EditorTableDatasource::columnIdentifiers() {
    // Built once on the first call, in the same column order that data() uses.
    static const QStringList ids = {QStringLiteral("fieldName"), QStringLiteral("fieldValue"),
                                    QStringLiteral("fieldMathCode")};
    return ids;
}

void EditorTableDatasource::setCurrentNode(const NodePtr& node) {
    currentNode_ = node;
    convertCurrentNodeToTableInfo();
}

void EditorTableDatasource::convertCurrentNodeToTableInfo() {
    beginResetModel();
    // Without a node the table is empty; the reset makes every view reread all rows.
    tableInfo_ = currentNode_ ? fieldsOf(*currentNode_) : std::vector<AssetField::Ptr>{};
    endResetModel();
}

void EditorTableDatasource::convertTableInfoToCurrentNode() {
    // An empty table is not written back, so the node keeps the fields it had.
    if (currentNode_ && !tableInfo_.empty())
        setFields(*currentNode_, tableInfo_);
}

int EditorTableDatasource::rowCount(const QModelIndex& parent) const {
    // The table is flat, so a valid parent never has rows.
    return parent.isValid() ? 0 : static_cast<int>(tableInfo_.size());
}

int EditorTableDatasource::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant EditorTableDatasource::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const AssetField& f = *tableInfo_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case 0:
        return f.fieldName();
    case 1:
        // Display and edit text are the same, so an edit starts from the text shown.
        return tableText(f, fieldDateFormat_, now());
    default:
        return f.fieldMathCode();
    }
}

QVariant EditorTableDatasource::headerData(int section, Qt::Orientation orientation, int role) const {
    static const QStringList titles = {QStringLiteral("Name"), QStringLiteral("Value"),
                                       QStringLiteral("Type")};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 3)
        return titles[section];
    return {};
}

Qt::ItemFlags EditorTableDatasource::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool EditorTableDatasource::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount())
        return false;
    auto& slot = tableInfo_[static_cast<std::size_t>(index.row())];
    const AssetField& old = *slot;
    switch (index.column()) {
    case 0:
        slot = AssetField::fieldWithData(value.toString(), old.value(), old.fieldMathCode());
        break;
    case 1:
        slot = AssetField::fieldWithData(
            old.fieldName(), parseFieldText(old.fieldMathCode(), value.toString(), fieldDateFormat_, now()),
            old.fieldMathCode());
        break;
    default: {
        const QString code = value.toString();
        // Changing the code carries the value across in the matching form: "STRING" takes the
        // string value, "CALDATE" the date value, and any other code the number value.
        const Value carried = code == QLatin1String("STRING")    ? old.fieldStringValue()
                              : code == QLatin1String("CALDATE") ? old.fieldDateValue()
                                                                 : old.fieldNumberValue();
        slot = AssetField::fieldWithData(old.fieldName(), carried, code);
        break;
    }
    }
    convertTableInfoToCurrentNode();
    // The whole row is signalled because a new code can also change the value text.
    Q_EMIT dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(2));
    if (currentNode_)
        Q_EMIT fieldsChanged(currentNode_.get());
    return true;
}

} // namespace tallymere
