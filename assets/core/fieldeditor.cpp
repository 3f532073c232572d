#include "assets/core/fieldeditor.h"

#include "assets/core/pictures.h"
#include "assets/core/treewalks.h"
#include "platform/services.h"

namespace tallymere {

namespace {

platform::CalendarDate now() {
    return platform::CalendarDate(platform::Services::clock().now());
}

platform::Alert closeAlert(const QString& title, const QString& message) {
    platform::Alert a;
    a.title = title;
    a.message = message;
    a.buttons = {QStringLiteral("Close")};
    return a;
}

} // namespace

// --- Field table ---------------------------------------------------------------------------

const QStringList& EditorTableDatasource::columnIdentifiers() {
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
    tableInfo_ = currentNode_ ? fieldsOf(*currentNode_) : std::vector<AssetField::Ptr>{};
    endResetModel();
}

void EditorTableDatasource::convertTableInfoToCurrentNode() {
    if (currentNode_ && !tableInfo_.empty())
        setFields(*currentNode_, tableInfo_);
}

int EditorTableDatasource::rowCount(const QModelIndex& parent) const {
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
        const Value carried = code == QLatin1String("STRING")    ? old.fieldStringValue()
                              : code == QLatin1String("CALDATE") ? old.fieldDateValue()
                                                                 : old.fieldNumberValue();
        slot = AssetField::fieldWithData(old.fieldName(), carried, code);
        break;
    }
    }
    convertTableInfoToCurrentNode();
    Q_EMIT dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(2));
    return true;
}

// --- Standard fields ------------------------------------------------------------------------

StandardFieldEnabling enablingForMethod(const QString& method) {
    const bool specified = method == QLatin1String("Specified % Per Yr");
    return {methodUsesConvention(method), specified, specified};
}

StandardFieldControls displayAssetInEditor(ZVNode& a) {
    StandardFieldControls c;
    const platform::CalendarDate today = now();
    const QString stored = methodOf(a);
    c.method = currentMethodName(stored);
    if (c.method != stored)
        a.setObject(Value(c.method.toStdString()), key::assetDepreciationMethod);
    c.initialValue = floatOf(a, key::assetInitialValue);
    c.commencementDate = dateOf(a, key::assetCommencementDate).value_or(today);
    c.disposalDate = dateOf(a, key::assetDisposalDate).value_or(today);
    c.life = floatOf(a, key::assetDepreciationLife);
    c.disposed = boolOf(a, key::assetDisposed);
    c.halfFirst = boolOf(a, key::assetDepreciationHalfFirst);
    c.salvageValue = floatOf(a, key::assetSalvageValue);
    const Value conv = a.objectForKey(key::assetDepreciationConvention);
    if (conv.type() == Value::Type::String)
        c.convention = QString::fromStdString(conv.toString());
    c.rate = floatOf(a, key::assetDepreciationRate);
    c.currentValue = floatOf(a, key::assetCurrentValue);
    return c;
}

StandardFieldEnabling assetStandardFieldChanged(AssetDocument& doc, ZVNode& a, StandardFieldControls& c) {
    a.setObject(floatValue(c.initialValue), key::assetInitialValue);
    a.setObject(dateValue(c.commencementDate), key::assetCommencementDate);
    a.setObject(dateValue(c.disposalDate), key::assetDisposalDate);
    a.setObject(floatValue(c.life), key::assetDepreciationLife);
    a.setObject(Value(c.disposed), key::assetDisposed);
    a.setObject(Value(c.method.toStdString()), key::assetDepreciationMethod);

    if (a.objectForKey(key::assetSalvageValue).isNull()) {
        platform::Services::log().write(
            QStringLiteral("Asset found without core field: assetSalvageValue. Field added."));
        if (c.salvageValue <= 0)
            c.salvageValue = 0;
        doc.markChanged();
    }
    a.setObject(floatValue(c.salvageValue), key::assetSalvageValue);

    if (a.objectForKey(key::assetDepreciationConvention).isNull()) {
        platform::Services::log().write(
            QStringLiteral("Asset found without core field: assetDepreciationConvention. Field added."));
        if (!c.convention)
            c.convention = QStringLiteral("None");
        doc.markChanged();
    }
    if (c.convention)
        a.setObject(Value(c.convention->toStdString()), key::assetDepreciationConvention);

    const StandardFieldEnabling enabling = enablingForMethod(c.method);
    if (c.rate) {
        a.setObject(floatValue(*c.rate), key::assetDepreciationRate);
        a.setObject(Value(c.halfFirst), key::assetDepreciationHalfFirst);
    } else {
        a.setObject(floatValue(0), key::assetDepreciationRate);
    }

    if (c.method == QLatin1String("None"))
        c.currentValue = c.initialValue;
    else {
        DepreciationTerms terms;
        terms.initialValue = c.initialValue;
        terms.salvageValue = c.salvageValue;
        terms.life = c.life;
        terms.rate = c.rate.value_or(0);
        terms.method = c.method;
        terms.convention = c.convention.value_or(QStringLiteral("None"));
        terms.halfFirst = c.halfFirst;
        terms.disposed = c.disposed;
        terms.commencementDate = c.commencementDate;
        terms.disposalDate = c.disposalDate;
        c.currentValue = currentValueThisYear(terms, now());
    }
    a.setObject(floatValue(c.currentValue), key::assetCurrentValue);
    Q_EMIT doc.inventoryChanged();
    return enabling;
}

void assetImageViewChanged(ZVNode& a, std::array<Value, 3>& wells) {
    for (Value& well : wells)
        if (!holdsImage(well))
            well = imageValue(builtinImage(QStringLiteral("Clear100")));
    a.setObject(wells[0], key::assetImage);
    a.setObject(wells[1], key::assetImageTwo);
    a.setObject(wells[2], key::assetImageThree);
}

// --- Global field tools ----------------------------------------------------------------------

std::optional<platform::Alert> checkNewFieldName(const ZVNode& root, const QString& name,
                                                 const QString& exceptName) {
    const QString title = QStringLiteral("Invalid Field Name");
    if (name.isEmpty())
        return closeAlert(
            title, QStringLiteral("The field name cannot be blank. Please choose a new, and unique name."));
    if (name.size() > maxFieldNameLength)
        return closeAlert(title,
                          QStringLiteral("The field name cannot be longer than %1 characters. Please shorten "
                                         "the name.")
                              .arg(maxFieldNameLength));
    if (name != exceptName && fieldNameExists(root, name))
        return closeAlert(
            title, QStringLiteral("The field name is already in use. Please choose a new, and unique name."));
    return std::nullopt;
}

bool globalFieldAdd(AssetDocument& doc, const QString& name, const QString& mathCode) {
    if (auto alert = checkNewFieldName(*doc.rootNode(), name)) {
        platform::Services::alerts().runAlert(*alert);
        return false;
    }
    if (totalLeafNodesUnderNode(*doc.rootNode()) == 0) {
        platform::Services::alerts().runAlert(
            closeAlert(QStringLiteral("No Assets"),
                       QStringLiteral("Please add an asset before attempting to assign fields.")));
        return false;
    }
    addFieldToAllLeafNodes(*doc.rootNode(), name, defaultFieldValue(mathCode, now()), mathCode);
    doc.markChanged();
    Q_EMIT doc.inventoryChanged();
    return true;
}

bool globalFieldEdit(AssetDocument& doc, const QString& oldName, const QString& newName, const Value& value,
                     const QString& mathCode) {
    if (auto alert = checkNewFieldName(*doc.rootNode(), newName, oldName)) {
        platform::Services::alerts().runAlert(*alert);
        return false;
    }
    platform::Alert ask;
    ask.title = QStringLiteral("Edit All Named Fields");
    ask.message =
        QStringLiteral("You are about to modify %1 fields, this action cannot be undone. If you wish to "
                       "proceed, click Edit. Otherwise you may cancel.")
            .arg(totalLeafNodesWithFieldName(*doc.rootNode(), oldName));
    ask.buttons = {QStringLiteral("Edit"), QStringLiteral("Cancel")};
    if (platform::Services::alerts().runAlert(ask) != 0)
        return false;
    editFromAllLeafNodesFieldsWithName(*doc.rootNode(), oldName,
                                       AssetField::fieldWithData(newName, value, mathCode));
    doc.markChanged();
    Q_EMIT doc.inventoryChanged();
    return true;
}

bool globalFieldDelete(AssetDocument& doc, const QString& name) {
    if (name.isEmpty())
        return false;
    platform::Alert ask;
    ask.title = QStringLiteral("Delete All Named Fields");
    ask.message =
        QStringLiteral("You are about to remove %1 fields, this action cannot be undone. If you wish to "
                       "proceed, click Delete. Otherwise you may cancel.")
            .arg(totalLeafNodesWithFieldName(*doc.rootNode(), name));
    ask.buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
    if (platform::Services::alerts().runAlert(ask) != 0)
        return false;
    deleteFromAllLeafNodesFieldsWithName(*doc.rootNode(), name);
    doc.markChanged();
    Q_EMIT doc.inventoryChanged();
    return true;
}

ValueInput valueInputForCode(const QString& code) {
    if (code == QLatin1String("STRING"))
        return ValueInput::String;
    if (code == QLatin1String("CALDATE"))
        return ValueInput::Date;
    if (code == QLatin1String("BOOL"))
        return ValueInput::YesNo;
    if (code == QLatin1String("INT") || code == QLatin1String("UINT"))
        return ValueInput::Integer;
    if (code == QLatin1String("CURRENCY"))
        return ValueInput::Currency;
    return ValueInput::Float;
}

} // namespace tallymere
