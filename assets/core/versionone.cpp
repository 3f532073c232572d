/*
 * Reads version-1 archives and turns them into the current node tree. Assets codes its members by
 * position through the members() table, and valueCount() stops OldAssets early. Conversion runs
 * from convertOldAssetsArrayToRootNode, which buckets the records by group description and builds
 * one asset node per record with nodeForAsset. That node's user-defined fields come from
 * dictForAsset, and group IDs are looked up with gropuIDForGroupDescription.
 */
#include "assets/core/versionone.h"

#include "assets/core/pictures.h"
#include "platform/services.h"

#include <map>

namespace tallymere {

namespace {

// These registrations are constructed during static initialisation, before main runs; each one
// pairs a class with its className.
const platform::RegisterArchivable<Assets> registeredAssets(Assets::className);
const platform::RegisterArchivable<OldAssets> registeredOldAssets(OldAssets::className);
const platform::RegisterArchivable<AssetGroups> registeredGroups(AssetGroups::className);

// Any non-string value, including a missing one, reads as empty text, so records without a
// description all fall under the empty name.
QString text(const Value& v) {
    if (v.type() == Value::Type::String)
        return QString::fromStdString(v.toString());
    return {};
}

Value dateOrNow(const Value& v, const platform::CalendarDate& now) {
    // A missing or non-date value is replaced by the conversion time passed in.
    return v.type() == Value::Type::Date ? Value(v.toDate()) : dateValue(now);
}

} // namespace

const std::vector<Value Assets::*>& Assets::members() {
    // The order here is the coding order. Values have no keys, so moving an entry would read every
    // later value into the wrong member. An OldAssets codes only the first 23 entries, which end
    // at assetImage.
    static const std::vector<Value Assets::*> m = {&Assets::assetID,
                                                   &Assets::assetMake,
                                                   &Assets::assetModel,
                                                   &Assets::assetSerial,
                                                   &Assets::assetSize,
                                                   &Assets::assetColor,
                                                   &Assets::assetWeight,
                                                   &Assets::assetWeightType,
                                                   &Assets::assetManufactureDate,
                                                   &Assets::assetPurchaseDate,
                                                   &Assets::assetPurchasePrice,
                                                   &Assets::assetDisposalDate,
                                                   &Assets::assetDisposalPrice,
                                                   &Assets::assetCurrentValue,
                                                   &Assets::assetLocation,
                                                   &Assets::assetCustomA,
                                                   &Assets::assetCustomB,
                                                   &Assets::assetGroupDescription,
                                                   &Assets::assetDescription,
                                                   &Assets::assetNote,
                                                   &Assets::assetQty,
                                                   &Assets::assetSold,
                                                   &Assets::assetImage,
                                                   &Assets::assetGroupID,
                                                   &Assets::assetFields,
                                                   &Assets::itemName,
                                                   &Assets::iconRep};
    return m;
}

void Assets::encodeWithCoder(platform::KeyedArchiver& coder) const {
    const auto& all = members();
    // valueCount() is virtual: 27 for Assets and 23 for OldAssets, which never writes assetGroupID
    // or anything after it.
    for (int i = 0; i < valueCount(); ++i)
        coder.encodeObject(this->*all[static_cast<std::size_t>(i)]);
}

void Assets::initWithCoder(platform::KeyedUnarchiver& coder) {
    const auto& all = members();
    // Decoding mirrors the encoding's order and count; the members that OldAssets skips keep their
    // defaults, with assetFields as an empty array.
    for (int i = 0; i < valueCount(); ++i)
        this->*all[static_cast<std::size_t>(i)] = coder.decodeObject();
}

void AssetGroups::encodeWithCoder(platform::KeyedArchiver& coder) const {
    // Three unkeyed values, read back in the same order by initWithCoder.
    coder.encodeObject(groupID);
    coder.encodeObject(groupDescription);
    coder.encodeObject(parentGroupID);
}

void AssetGroups::initWithCoder(platform::KeyedUnarchiver& coder) {
    groupID = coder.decodeObject();
    groupDescription = coder.decodeObject();
    parentGroupID = coder.decodeObject();
}

// --- Conversion ------------------------------------------------------------------------------

std::int64_t gropuIDForGroupDescription(const QString& description, const GroupRecords& groups) {
    // Linear scan: with duplicate descriptions the first record's ID is used, and no match gives
    // 0.
    for (const auto& g : groups)
        if (text(g->groupDescription) == description)
            return g->groupID.toInteger();
    return 0;
}

std::vector<AssetField::Ptr> dictForAsset(const Assets& r, const GroupRecords& groups,
                                          const platform::CalendarDate& now) {
    auto str = [](const char* name, const Value& v) {
        // Each text field is stored as a STRING field; record values that are not strings become
        // empty strings.
        return AssetField::fieldWithData(QString::fromLatin1(name), Value(text(v).toStdString()),
                                         QStringLiteral("STRING"));
    };
    // The group ID is looked up from the record's description, not read from assetGroupID, which
    // OldAssets records never decode.
    const std::int64_t groupID = gropuIDForGroupDescription(text(r.assetGroupDescription), groups);
    // The fields come in this fixed order. The group ID is narrowed to 32 bits and stored as UINT,
    // so -1 becomes 4294967295, and the quantity is clamped to int and stored as INT.
    return {
        str("Make", r.assetMake),
        str("Model", r.assetModel),
        str("Serial", r.assetSerial),
        str("Size", r.assetSize),
        str("Color", r.assetColor),
        str("Weight", r.assetWeight),
        str("WeightType", r.assetWeightType),
        AssetField::fieldWithData(QStringLiteral("ManufactureDate"), dateOrNow(r.assetManufactureDate, now),
                                  QStringLiteral("CALDATE")),
        str("Location", r.assetLocation),
        AssetField::fieldWithData(QStringLiteral("GroupID"),
                                  Value(static_cast<std::int64_t>(static_cast<std::uint32_t>(groupID))),
                                  QStringLiteral("UINT")),
        AssetField::fieldWithData(QStringLiteral("Qty"),
                                  Value(static_cast<std::int64_t>(clampToInt(r.assetQty.toReal()))),
                                  QStringLiteral("INT")),
        str("Description", r.assetDescription),
        str("Note", r.assetNote),
        str("CustomA", r.assetCustomA),
        str("CustomB", r.assetCustomB),
    };
}

NodePtr nodeForAsset(const Assets& r, const GroupRecords& groups, const Value& clearImage,
                     const platform::CalendarDate& now) {
    auto node = ZVNode::nodeWithData({}, true);
    setFields(*node, dictForAsset(r, groups, now));
    // Only a non-empty data value counts as a picture. Anything else gets the clear image, which
    // the second and third pictures always get.
    if (r.assetImage.type() == Value::Type::Data && !r.assetImage.toData().empty()) {
        platform::Services::log().write(QStringLiteral("inserting asset image..."));
        node->setObject(r.assetImage, key::assetImage);
    } else {
        node->setObject(clearImage, key::assetImage);
    }
    node->setObject(clearImage, key::assetImageTwo);
    node->setObject(clearImage, key::assetImageThree);
    // The model text becomes the asset's name.
    node->setObject(Value(text(r.assetModel).toStdString()), key::itemName);
    // Prices are narrowed to single precision, the precision every stored number uses.
    node->setObject(floatValue(static_cast<float>(r.assetPurchasePrice.toReal())), key::assetInitialValue);
    node->setObject(floatValue(static_cast<float>(r.assetCurrentValue.toReal())), key::assetCurrentValue);
    node->setObject(dateOrNow(r.assetPurchaseDate, now), key::assetCommencementDate);
    node->setObject(dateOrNow(r.assetDisposalDate, now), key::assetDisposalDate);
    node->setObject(Value(r.assetSold.toBool()), key::assetDisposed);
    // Depreciation starts from fixed defaults: a life of 4, zero rate and salvage, and "None" for
    // both method and convention.
    node->setObject(floatValue(4), key::assetDepreciationLife);
    node->setObject(floatValue(0), key::assetDepreciationRate);
    node->setObject(Value("None"), key::assetDepreciationMethod);
    node->setObject(Value("None"), key::assetDepreciationConvention);
    node->setObject(Value(false), key::assetDepreciationHalfFirst);
    node->setObject(floatValue(0), key::assetSalvageValue);
    const Value& id = r.assetID;
    // A string ID is kept as it is, a numeric one becomes its plain decimal text (the integer 12
    // gives "12"), and anything else gives "0".
    node->setNodeID(id.type() == Value::Type::String ? id.toString()
                    : id.isNumber()                  ? plainNumber(id).toStdString()
                                                     : std::string("0"));
    return node;
}

NodePtr convertOldAssetsArrayToRootNode(const AssetRecords& assets, const GroupRecords& groups,
                                        const platform::CalendarDate& now) {
    auto root = ZVNode::create();
    // If either list is empty, the root has no children.
    if (assets.empty() || groups.empty())
        return root;
    // The records of each group description, in file order, so that the conversion stays
    // linear in the size of the file.
    std::map<QString, std::vector<const Assets*>> byGroup;
    // Records keep file order within each bucket. A description that no group record carries stays
    // in the map but is never read, so its assets are dropped.
    for (const auto& a : assets)
        byGroup[text(a->assetGroupDescription)].push_back(a.get());
    // The clear picture is built once and shared by every converted asset.
    const Value clear = imageValue(builtinImage(QStringLiteral("Clear100")));
    for (const auto& g : groups) {
        const QString name = text(g->groupDescription);
        Nodes members;
        // Two group records with the same description each get their own, separate nodes for the
        // same records.
        auto it = byGroup.find(name);
        if (it != byGroup.end())
            for (const Assets* a : it->second)
                members.push_back(nodeForAsset(*a, groups, clear, now));
        ZVNode::Data data;
        data[key::itemName] = Value(name.toStdString());
        auto group = ZVNode::nodeWithData(std::move(data), false);
        // insertChildren at 0 keeps the members in list order, but inserting each group at 0
        // reverses the groups: with group records A, B, C the root ends up holding C, B, A.
        group->insertChildren(members, 0);
        root->insertChild(group, 0);
    }
    return root;
}

} // namespace tallymere
