// The user-defined fields of one asset as a table model: the field table of the editor, with
// the display and edit rules of each math code.
#pragma once

#include "assets/core/assetnode.h"

#include <QAbstractTableModel>

namespace tallymere {

class EditorTableDatasource : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Column identifiers: "fieldName", "fieldValue", "fieldMathCode".
    static const QStringList& columnIdentifiers();

    // The date format of the "CALDATE" values shown and typed (the preference "FieldDateFormat").
    const QString& fieldDateFormat() const { return fieldDateFormat_; }
    void setFieldDateFormat(const QString& format) { fieldDateFormat_ = format; }

    const NodePtr& currentNode() const { return currentNode_; }
    void setCurrentNode(const NodePtr& node); // reloads the rows from the node's fields
    const std::vector<AssetField::Ptr>& tableInfo() const { return tableInfo_; }
    void convertCurrentNodeToTableInfo();
    void convertTableInfoToCurrentNode();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Every edit builds a new field in the place of the old one and writes the rows back.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // The fields of the asset were changed through the table.
    void fieldsChanged(const ZVNode* asset);

private:
    QString fieldDateFormat_ = QStringLiteral("%d %b %Y");
    NodePtr currentNode_;
    std::vector<AssetField::Ptr> tableInfo_;
};

} // namespace tallymere
