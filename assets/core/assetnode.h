// What the nodes of an inventory carry. A document is one tree of ZVNode: an invisible root,
// groups (leaf flag false, only "itemName") and assets (leaf flag true, the standard entries
// below plus a list of user-defined fields). This header holds the entry names, the readers that
// give a missing entry its neutral value, and the makers of new groups and assets.
#pragma once

#include "assets/core/assetfield.h"
#include "coreframe/zvnode.h"

#include <string>
#include <typeinfo>
#include <vector>

namespace tallymere {

using NodePtr = ZVNode::Ptr;
using Nodes = ZVNode::Children;

// Entry names of an asset's data, made once: every look-up uses one of these.
namespace key {
inline const std::string itemName = "itemName";
inline const std::string assetImage = "assetImage";
inline const std::string assetImageTwo = "assetImageTwo";
inline const std::string assetImageThree = "assetImageThree";
inline const std::string assetFields = "assetFields";
inline const std::string assetInitialValue = "assetInitialValue";
inline const std::string assetCurrentValue = "assetCurrentValue";
inline const std::string assetDisposed = "assetDisposed";
inline const std::string assetDisposalDate = "assetDisposalDate";
inline const std::string assetCommencementDate = "assetCommencementDate";
inline const std::string assetDepreciationLife = "assetDepreciationLife";
inline const std::string assetDepreciationRate = "assetDepreciationRate";
inline const std::string assetDepreciationMethod = "assetDepreciationMethod";
inline const std::string assetDepreciationConvention = "assetDepreciationConvention";
inline const std::string assetDepreciationHalfFirst = "assetDepreciationHalfFirst";
inline const std::string assetSalvageValue = "assetSalvageValue";
} // namespace key

// --- Reading entries ------------------------------------------------------------------------

// The value stored under a key, without a copy; a null value when absent.
const Value& entryOf(const ZVNode& node, const std::string& key);
float floatOf(const ZVNode& node, const std::string& key);  // missing: 0
bool boolOf(const ZVNode& node, const std::string& key);    // missing: false
QString textOf(const ZVNode& node, const std::string& key); // missing: empty
std::optional<platform::CalendarDate> dateOf(const ZVNode& node, const std::string& key);
QString methodOf(const ZVNode& node);     // missing: "None"
QString conventionOf(const ZVNode& node); // missing: "None"

// --- User-defined fields of an asset --------------------------------------------------------

std::vector<AssetField::Ptr> fieldsOf(const ZVNode& node);
// Calls f with each field of a list of fields (an asset's "assetFields" entry), in order,
// without building a list.
template <class F>
void forEachFieldIn(const Value& list, F&& f) {
    // Nothing derives from AssetField: comparing the type is enough and much cheaper than a
    // cast that searches the hierarchy.
    for (const Value& item : list.toArray())
        if (const platform::Archivable* object = item.objectPointer())
            if (typeid(*object) == typeid(AssetField))
                f(static_cast<const AssetField&>(*object));
}
template <class F>
void forEachField(const ZVNode& node, F&& f) {
    forEachFieldIn(entryOf(node, key::assetFields), std::forward<F>(f));
}
void setFields(ZVNode& node, const std::vector<AssetField::Ptr>& fields);

// A field's name with its math code.
struct FieldPair {
    QString fieldName;
    QString fieldMathCode;
    bool operator==(const FieldPair&) const = default;
    auto operator<=>(const FieldPair& o) const {
        if (auto c = fieldName.compare(o.fieldName); c != 0)
            return c <=> 0;
        return fieldMathCode.compare(o.fieldMathCode) <=> 0;
    }
};

// --- New nodes ------------------------------------------------------------------------------

// A new group named "New Group".
NodePtr createBlankGroupNode();
// A new asset with the standard entries of a new asset (dated now), the picture in its three
// entries and one empty field per (name, math code) pair given.
NodePtr createBlankAssetNode(const Value& image, const platform::CalendarDate& now,
                             const std::vector<FieldPair>& existingFields = {});

} // namespace tallymere
