// Version-1 documents: flat lists of asset records (Assets, OldAssets) and group records
// (AssetGroups), read only to be converted into a tree of one level of groups.
#pragma once

#include "assets/core/assetnode.h"

#include <memory>
#include <vector>

namespace tallymere {

// An asset of a version-1 document. Coded without keys, in the order of its members; OldAssets
// is the same record with the first 23 values only.
class Assets : public platform::Archivable {
public:
    static constexpr const char* className = "Assets";
    Value assetID, assetMake, assetModel, assetSerial, assetSize, assetColor, assetWeight, assetWeightType,
        assetManufactureDate, assetPurchaseDate, assetPurchasePrice, assetDisposalDate, assetDisposalPrice,
        assetCurrentValue, assetLocation, assetCustomA, assetCustomB, assetGroupDescription, assetDescription,
        assetNote, assetQty, assetSold, assetImage, assetGroupID, assetFields{Value::Array{}}, itemName,
        iconRep;

    // Every member, in coding order.
    static const std::vector<Value Assets::*>& members();

    std::string archiveClassName() const override { return className; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    void initWithCoder(platform::KeyedUnarchiver& coder) override;

protected:
    virtual int valueCount() const { return 27; }
};

class OldAssets : public Assets {
public:
    static constexpr const char* className = "OldAssets";
    std::string archiveClassName() const override { return className; }

protected:
    int valueCount() const override { return 23; }
};

class AssetGroups : public platform::Archivable {
public:
    static constexpr const char* className = "AssetGroups";
    Value groupID, groupDescription, parentGroupID;

    std::string archiveClassName() const override { return className; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    void initWithCoder(platform::KeyedUnarchiver& coder) override;
};

using AssetRecords = std::vector<std::shared_ptr<Assets>>;
using GroupRecords = std::vector<std::shared_ptr<AssetGroups>>;

// A new root holding one group per group record (the groups in reverse order of the list, each
// with the assets of its description in list order); empty when either list is. Assets whose
// group description names no group are left out.
NodePtr convertOldAssetsArrayToRootNode(const AssetRecords& assets, const GroupRecords& groups,
                                        const platform::CalendarDate& now);
// The asset node of one record; clearImage fills the pictures the record lacks.
NodePtr nodeForAsset(const Assets& record, const GroupRecords& groups, const Value& clearImage,
                     const platform::CalendarDate& now);
// The fifteen user-defined fields of a converted asset.
std::vector<AssetField::Ptr> dictForAsset(const Assets& record, const GroupRecords& groups,
                                          const platform::CalendarDate& now);
// The groupID of the first group record of that description; 0 when there is none.
std::int64_t gropuIDForGroupDescription(const QString& description, const GroupRecords& groups);

} // namespace tallymere
