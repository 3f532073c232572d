/*
 * Implements the entry readers and node makers declared in the header. Every reader goes through
 * entryOf, which looks the key up in the node's data and returns one shared static null Value when
 * it is absent, so the typed readers fall back on whatever that null converts to. fieldsOf and
 * setFields translate between the "assetFields" array and AssetField pointers, and
 * createBlankAssetNode fills in the standard entries before attaching its fields through
 * setFields.
 */
#include "assets/core/assetnode.h"

namespace tallymere {

const Value& entryOf(const ZVNode& node, const std::string& k) {
    // A function-local static lets the function return a reference even for a missing key; it
    // lives for the whole program.
    static const Value none;
    const auto& data = node.nodeData();
    const auto it = data.find(k);
    return it == data.end() ? none : it->second;
}

float floatOf(const ZVNode& node, const std::string& k) {
    return static_cast<float>(entryOf(node, k).toReal());
}

bool boolOf(const ZVNode& node, const std::string& k) {
    return entryOf(node, k).toBool();
}

QString textOf(const ZVNode& node, const std::string& k) {
    return QString::fromStdString(entryOf(node, k).toString());
}

std::optional<platform::CalendarDate> dateOf(const ZVNode& node, const std::string& k) {
    const Value& v = entryOf(node, k);
    // Only an entry typed as a date counts: any other type, not just a missing entry, gives
    // nullopt.
    if (v.type() != Value::Type::Date)
        return std::nullopt;
    return toCalendarDate(v);
}

QString methodOf(const ZVNode& node) {
    const Value& v = entryOf(node, key::assetDepreciationMethod);
    // A non-string entry also reads as "None", which methodKind in the depreciation code maps to
    // no depreciation.
    return v.type() == Value::Type::String ? QString::fromStdString(v.toString()) : QStringLiteral("None");
}

QString conventionOf(const ZVNode& node) {
    const Value& v = entryOf(node, key::assetDepreciationConvention);
    return v.type() == Value::Type::String ? QString::fromStdString(v.toString()) : QStringLiteral("None");
}

std::vector<AssetField::Ptr> fieldsOf(const ZVNode& node) {
    std::vector<AssetField::Ptr> out;
    // Items that are not AssetField objects are skipped, so the result can be shorter than the
    // stored array.
    for (const Value& item : entryOf(node, key::assetFields).toArray())
        if (auto f = item.toObjectOf<AssetField>())
            out.push_back(std::move(f));
    return out;
}

void setFields(ZVNode& node, const std::vector<AssetField::Ptr>& fields) {
    Value::Array list;
    list.reserve(fields.size());
    for (const auto& f : fields)
        list.emplace_back(std::static_pointer_cast<platform::Archivable>(f));
    // The new list replaces the whole entry and is stored with the class name "NSMutableArray".
    node.setObject(Value(std::move(list)).setClassName("NSMutableArray"), key::assetFields);
}

NodePtr createBlankGroupNode() {
    ZVNode::Data data;
    data[key::itemName] = Value("New Group");
    // The false leaf flag is what makes this node a group rather than an asset.
    return ZVNode::nodeWithData(std::move(data), false);
}

NodePtr createBlankAssetNode(const Value& image, const platform::CalendarDate& now,
                             const std::vector<FieldPair>& existingFields) {
    ZVNode::Data data;
    data[key::itemName] = Value("New Asset");
    data[key::assetImage] = image;
    data[key::assetImageTwo] = image;
    data[key::assetImageThree] = image;
    data[key::assetInitialValue] = floatValue(0);
    data[key::assetCurrentValue] = floatValue(0);
    data[key::assetDisposed] = Value(false);
    data[key::assetDisposalDate] = dateValue(now);
    data[key::assetCommencementDate] = dateValue(now);
    data[key::assetDepreciationLife] = floatValue(4);
    data[key::assetDepreciationRate] = floatValue(0);
    data[key::assetDepreciationMethod] = Value("None");
    data[key::assetDepreciationHalfFirst] = Value(false);
    data[key::assetSalvageValue] = floatValue(0);
    auto node = ZVNode::nodeWithData(std::move(data), true);
    std::vector<AssetField::Ptr> fields;
    fields.reserve(existingFields.size());
    for (const FieldPair& p : existingFields)
        fields.push_back(AssetField::fieldWithData(p.fieldName, Value(), p.fieldMathCode));
    setFields(*node, fields);
    return node;
}

} // namespace tallymere
