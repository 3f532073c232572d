// The figures of an inventory kept up to date instead of walked for at every change: every group
// keeps the totals of the assets under it (counts, values, the depreciation methods, the
// commencement years and the user-defined fields by name and math code), and a change to one
// asset is applied along the path from that asset to the root. The whole tree is walked once,
// when a document is opened (rebuild).
//
// The totals follow the tree only as far as they are told: whoever changes an asset's entries
// or fields tells assetChanged(), whoever inserts or removes a node tells nodeInserted() or
// nodeRemoved(). OutlineDatasource and AssetDocument do this for every change they make; code
// that changes nodes directly (an undo stack) calls AssetDocument::assetChanged() and the
// OutlineDatasource's tree edits.
//
// Every figure equals what the walks of treewalks.h answer for the same tree: the sums are exact
// (ExactSum) and the lists sorted, so the order of changes never shows.
#pragma once

#include "assets/core/treewalks.h"

#include <QTimeZone>
#include <array>
#include <map>
#include <memory>
#include <unordered_map>

namespace tallymere {

// The assets of one commencement year (year 0: no commencement date).
struct YearTotals {
    ExactSum initialValue;
    ExactSum currentValue;
    std::uint32_t current = 0;  // assets not disposed
    std::uint32_t disposed = 0; // disposed assets
    bool operator==(const YearTotals&) const = default;
};

// The depreciation methods the second pie chart counts, in the order of its wedges.
inline constexpr int methodWedges = 6;
const std::array<QString, methodWedges>& methodWedgeLabels();

// What one asset adds to the totals of the groups above it.
struct AssetFigures {
    float initialValue = 0;
    float currentValue = 0;
    int year = 0;         // of the commencement date; 0 when there is none
    int methodWedge = -1; // -1: a method no wedge counts
    bool disposed = false;
    // The asset's list of fields as it was read. Fields are values that are never changed in
    // place (an edit puts a new field, and a new list, into the asset), so the list kept here
    // still tells what the asset counted before a change.
    Value fields;
};

// The totals of the assets under one node (every depth, the node itself excluded).
class GroupTotals {
public:
    std::uint32_t totalLeafNodes() const { return assets_; }
    std::uint32_t totalCurrentLeafNodes() const { return current_; }
    float totalCurrentLeafNodesValue() const { return currentValue_[0].value(); }
    float totalDisposedLeafNodesValue() const { return currentValue_[1].value(); }
    float totalLeafNodesInitialValue(bool disposed) const { return initialValue_[disposed ? 1 : 0].value(); }
    std::uint32_t totalLeafNodesWithFieldName(const QString& name) const;
    bool fieldNameExists(const QString& name) const { return totalLeafNodesWithFieldName(name) > 0; }

    // As the walks of the same names answer them: sorted, each once.
    QStringList listOfAllUniqueFieldNames() const;
    QStringList sortedFieldNames() const;
    std::vector<FieldPair> listOfAllUniqueFieldNamesAndMathCodes() const;
    QStringList fieldNames(MathCode code) const;
    Value sumFieldNamed(MathCode code, const QString& name) const;
    std::vector<FieldSummary> listOfAllFieldsWithTotals(MathCode code) const;

    // The assets counted by each wedge of the methods chart.
    const std::array<std::uint32_t, methodWedges>& methodCounts() const { return methods_; }
    // The assets by commencement year, in ascending years.
    const std::map<int, YearTotals>& years() const { return years_; }

    bool operator==(const GroupTotals&) const = default;

private:
    friend class InventoryTotals;
    struct FieldTally {
        std::uint32_t count = 0;
        FieldTotal total;
        bool operator==(const FieldTally&) const = default;
    };
    // An asset's figures but its fields; one of its fields; the totals of another group.
    void addFigures(const AssetFigures& asset, int sign);
    void addField(const FieldPair& key, const AssetField& field, int sign);
    void add(const GroupTotals& other, int sign);

    std::uint32_t assets_ = 0;
    std::uint32_t current_ = 0;
    std::array<ExactSum, 2> currentValue_; // by disposed
    std::array<ExactSum, 2> initialValue_; // by disposed
    std::array<std::uint32_t, methodWedges> methods_{};
    std::map<int, YearTotals> years_;
    std::map<FieldPair, FieldTally> fields_;
};

class InventoryTotals {
public:
    InventoryTotals();
    ~InventoryTotals();
    InventoryTotals(const InventoryTotals&) = delete;
    InventoryTotals& operator=(const InventoryTotals&) = delete;

    // Forgets everything and walks the tree under root once.
    void rebuild(const NodePtr& root);
    const NodePtr& root() const { return root_; }

    // The totals of the assets under a node: empty for an asset without children, and for a node
    // outside the tree.
    const GroupTotals& of(const ZVNode& node) const;
    const GroupTotals& all() const;

    // An asset's entries or fields changed (or a node's leaf flag): its figures are taken out of
    // every group above it and put in again as they are now.
    void assetChanged(const ZVNode& node);
    // A node was inserted in the tree: it and what lies under it are counted in every group above.
    void nodeInserted(const ZVNode& node);
    // A node was taken out of formerParent: it and what lies under it leave every group above.
    void nodeRemoved(const ZVNode& node, const ZVNode& formerParent);

    // The figures of the tree walked afresh, for checking the kept ones (tests, fuzzing).
    static GroupTotals walkedTotalsOf(const ZVNode& node);

private:
    struct State;
    std::unique_ptr<State> d;
    NodePtr root_;
};

} // namespace tallymere
