// The walks over an inventory's tree: counting assets, adding up their values and collecting
// their user-defined fields by name and math code, and the changes made to the fields of every
// asset at once. Free functions over nodes: each walks the assets under the node it is given
// (every depth, the node itself excluded; an asset has none under it).
//
// Sums of single-precision values are kept exactly (ExactSum) and rounded to single precision
// once, when the total is read, so a total does not depend on the order its values were added
// in: a walk and the kept totals of InventoryTotals always agree to the last bit.
#pragma once

#include "assets/core/assetnode.h"

#include <cstdint>
#include <map>
#include <vector>

namespace tallymere {

// --- Exact sums ------------------------------------------------------------------------------

// A sum of single-precision numbers in fixed point (steps of 2^-32, 128 bits), with the values
// that are not finite counted aside. Adding and taking away are exact, so any order of them
// gives the same total. Values beyond +-2^94 (far beyond any inventory) count as +-2^94.
class ExactSum {
public:
    void add(float v) { apply(v, 1); }
    void remove(float v) { apply(v, -1); }
    void add(const ExactSum& o);
    void remove(const ExactSum& o);
    // The total rounded to single precision: NaN when a NaN was added (or both infinities),
    // an infinity when one was.
    float value() const;
    bool operator==(const ExactSum&) const = default;

private:
    __extension__ typedef __int128 Fixed;
    void apply(float v, int sign);
    Fixed fixed_ = 0;
    std::int64_t nan_ = 0;
    std::int64_t positiveInfinity_ = 0;
    std::int64_t negativeInfinity_ = 0;
};

// A user-defined field's name with its total (field summary record): a single-precision number
// for the float codes, an unsigned or a signed 32-bit integer for "UINT" and "INT".
struct FieldSummary {
    QString fieldName;
    Value total;
    bool operator==(const FieldSummary&) const = default;
};

// The running total of one field name and math code: 32-bit integer sums wrap as the machine
// integers they were (unsigned arithmetic keeps the wrap defined for both kinds).
struct FieldTotal {
    std::uint32_t integer = 0;
    ExactSum real;
    // A value of the number slot, read as the code's kind: a 32-bit integer or a float.
    void add(MathCode code, const Value& number, int sign) {
        add(code, static_cast<std::uint32_t>(number.toInteger()), static_cast<float>(number.toReal()), sign);
    }
    void add(MathCode code, std::uint32_t asInteger, float asFloat, int sign);
    Value total(MathCode code) const;
    bool operator==(const FieldTotal&) const = default;
};

// --- Walks -----------------------------------------------------------------------------------

// Calls f(ZVNode&) for every asset under node, depth first in outline order. An explicit stack:
// the walk's depth is the tree's, which the program does not choose.
template <class F>
void forEachLeaf(const ZVNode& node, F&& f) {
    std::vector<ZVNode*> stack;
    for (auto it = node.children().rbegin(); it != node.children().rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        ZVNode* n = stack.back();
        stack.pop_back();
        if (n->isLeaf())
            f(*n);
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it)
            stack.push_back(it->get());
    }
}

std::uint32_t totalLeafNodesUnderNode(const ZVNode& node);
std::uint32_t totalCurrentLeafNodesUnderNode(const ZVNode& node);
float totalCurrentLeafNodesValueUnderNode(const ZVNode& node);
float totalDisposedLeafNodesValueUnderNode(const ZVNode& node);
float totalLeafNodesInitialValueUnderNode(const ZVNode& node, bool disposed);
// The number of user-defined fields of exactly that name (two on one asset count twice).
std::uint32_t totalLeafNodesWithFieldName(const ZVNode& node, const QString& name);
bool fieldNameExists(const ZVNode& node, const QString& name);
Nodes everyLeafNodeUnder(const ZVNode& node);

// The field names and pairs in use, each once, sorted (names by exact comparison, pairs by
// name, then code); sortedFieldNames orders them without regard to case, as menus show them.
QStringList listOfAllUniqueFieldNames(const ZVNode& node);
QStringList sortedFieldNames(const ZVNode& node);
std::vector<FieldPair> listOfAllUniqueFieldNamesAndMathCodesUnderNode(const ZVNode& node);

// The math-code family: the names of the fields of a code, the sum of one name, and every name
// of the code with its total (sorted by name).
QStringList fieldNamesUnderNode(MathCode code, const ZVNode& node);
Value sumFieldNamed(MathCode code, const QString& name, const ZVNode& node);
std::vector<FieldSummary> listOfAllFieldsWithTotalsUnderNode(MathCode code, const ZVNode& node);

// --- Changes to the fields of every asset ----------------------------------------------------
// Each answers the assets it changed, so the kept totals can follow.

// Removes every field of exactly that name.
std::vector<ZVNode*> deleteFromAllLeafNodesFieldsWithName(ZVNode& node, const QString& name);
// Puts the field in the place of every field of that name (position kept).
std::vector<ZVNode*> editFromAllLeafNodesFieldsWithName(ZVNode& node, const QString& name,
                                                        const AssetField::Ptr& field);
// Appends one field (shared by all) to every asset.
std::vector<ZVNode*> addFieldToAllLeafNodes(ZVNode& node, const QString& name, const Value& value,
                                            const QString& code);

} // namespace tallymere
