/*
 * Implements the tree walks declared alongside. Each counting, summing and field-collecting
 * function drives forEachLeaf over the assets under a node and folds each asset, or each of its
 * user-defined fields, into a local accumulator. Float totals go through ExactSum, which keeps a
 * 128-bit fixed-point sum plus counts of NaN and of each infinity, so values can be added and
 * taken away in any order and are rounded only once, in value(). FieldTotal pairs a wrapping
 * 32-bit integer with an ExactSum and uses one or the other by math code. The bulk edits copy an
 * asset's field list, change the copy, store it back with setFields and return the assets they
 * touched.
 */
#include "assets/core/treewalks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace tallymere {

// --- Exact sums ------------------------------------------------------------------------------

void ExactSum::apply(float v, int sign) {
    // NaN and the infinities are counted rather than folded into the fixed point, so a later
    // remove of the same value cancels them exactly; sign is +1 or -1.
    if (std::isnan(v)) {
        nan_ += sign;
        return;
    }
    if (std::isinf(v)) {
        (v > 0 ? positiveInfinity_ : negativeInfinity_) += sign;
        return;
    }
    // A float has 24 significant bits; scaled by 2^32 it is exact in a double, and below 2^94
    // (so that 2^32 of them still fit) it converts to the fixed point without loss but for the
    // bits under 2^-32, which are cut the same way every time.
    constexpr double limit = 19807040628566084398385987584.0; // 2^94
    // Example: 1.5f scales to 6442450944, a whole number, so the sum gains exactly 1.5. 1e30f is
    // above 2^94 and is clamped to it, and the clamp also keeps the conversion to the 128-bit
    // integer in range.
    const double scaled = std::clamp(static_cast<double>(v) * 4294967296.0, -limit, limit);
    const auto fixed = static_cast<Fixed>(scaled);
    // Removal subtracts the same truncated integer that addition added, so adding and then
    // removing one value returns fixed_ to where it was.
    fixed_ += sign > 0 ? fixed : -fixed;
}

// Merging and unmerging whole sums is exact member by member, so a total kept by merges equals one
// built in a single walk.
void ExactSum::add(const ExactSum& o) {
    fixed_ += o.fixed_;
    nan_ += o.nan_;
    positiveInfinity_ += o.positiveInfinity_;
    negativeInfinity_ += o.negativeInfinity_;
}

void ExactSum::remove(const ExactSum& o) {
    fixed_ -= o.fixed_;
    nan_ -= o.nan_;
    positiveInfinity_ -= o.positiveInfinity_;
    negativeInfinity_ -= o.negativeInfinity_;
}

float ExactSum::value() const {
    // Order of precedence: any NaN, or both infinities at once, gives NaN; then a single infinity;
    // the fixed point is used only otherwise. A NaN that was added and then removed leaves nan_ at
    // 0 and no longer affects the total.
    if (nan_ > 0 || (positiveInfinity_ > 0 && negativeInfinity_ > 0))
        return std::numeric_limits<float>::quiet_NaN();
    if (positiveInfinity_ > 0)
        return std::numeric_limits<float>::infinity();
    if (negativeInfinity_ > 0)
        return -std::numeric_limits<float>::infinity();
    // Rounding happens only here: the 128-bit integer goes to double, is divided by 2^32 and is
    // narrowed to float. For example, a fixed_ of 6442450944 gives 1.5.
    return static_cast<float>(static_cast<double>(fixed_) / 4294967296.0);
}

void FieldTotal::add(MathCode code, std::uint32_t asInteger, float asFloat, int sign) {
    if (code == MathCode::UInt || code == MathCode::Int) {
        // Unsigned arithmetic: taking 5 away from 3 leaves 4294967294, which total() reads back as
        // -2 for INT and as 4294967294 for UINT.
        integer += sign > 0 ? asInteger : 0u - asInteger;
    } else if (sign > 0) {
        real.add(asFloat);
    } else {
        real.remove(asFloat);
    }
}

Value FieldTotal::total(MathCode code) const {
    // UINT zero-extends the 32 bits into a 64-bit value. INT reinterprets them as signed first, so
    // the top bit decides the sign.
    if (code == MathCode::UInt)
        return Value(static_cast<std::int64_t>(integer));
    if (code == MathCode::Int)
        return Value(static_cast<std::int64_t>(static_cast<std::int32_t>(integer)));
    // Every other code is read from the float sum, which gives 0 when nothing was added.
    return floatValue(real.value());
}

// --- Walks -----------------------------------------------------------------------------------

std::uint32_t totalLeafNodesUnderNode(const ZVNode& node) {
    std::uint32_t count = 0;
    forEachLeaf(node, [&](ZVNode&) { ++count; });
    return count;
}

std::uint32_t totalCurrentLeafNodesUnderNode(const ZVNode& node) {
    std::uint32_t count = 0;
    // Assets whose disposed flag reads true are not counted; totalLeafNodesUnderNode counts all of
    // them.
    forEachLeaf(node, [&](ZVNode& a) { count += boolOf(a, key::assetDisposed) ? 0 : 1; });
    return count;
}

namespace {

float sumOf(const ZVNode& node, const std::string& entry, bool disposed) {
    ExactSum sum;
    forEachLeaf(node, [&](ZVNode& a) {
        // disposed selects which side is summed: false keeps current assets, true keeps disposed
        // ones, so the two sums of one entry split the assets between them.
        if (boolOf(a, key::assetDisposed) == disposed)
            sum.add(floatOf(a, entry));
    });
    return sum.value();
}

} // namespace

float totalCurrentLeafNodesValueUnderNode(const ZVNode& node) {
    return sumOf(node, key::assetCurrentValue, false);
}

float totalDisposedLeafNodesValueUnderNode(const ZVNode& node) {
    return sumOf(node, key::assetCurrentValue, true);
}

float totalLeafNodesInitialValueUnderNode(const ZVNode& node, bool disposed) {
    return sumOf(node, key::assetInitialValue, disposed);
}

std::uint32_t totalLeafNodesWithFieldName(const ZVNode& node, const QString& name) {
    std::uint32_t count = 0;
    forEachLeaf(node, [&](ZVNode& a) {
        // Counts fields, not assets: an asset that has the name twice adds 2.
        forEachField(a, [&](const AssetField& f) { count += f.fieldName() == name ? 1 : 0; });
    });
    return count;
}

bool fieldNameExists(const ZVNode& node, const QString& name) {
    // Walks the whole subtree even after the first match.
    return totalLeafNodesWithFieldName(node, name) > 0;
}

Nodes everyLeafNodeUnder(const ZVNode& node) {
    Nodes out;
    // shared_from_this yields an owning pointer to each asset, which requires the node to be owned
    // by a shared_ptr already.
    forEachLeaf(node, [&](ZVNode& a) { out.push_back(a.shared_from_this()); });
    return out;
}

QStringList listOfAllUniqueFieldNames(const ZVNode& node) {
    // std::set drops duplicates and orders names with QString's operator<, an exact,
    // case-sensitive comparison.
    std::set<QString> names;
    forEachLeaf(
        node, [&](ZVNode& a) { forEachField(a, [&](const AssetField& f) { names.insert(f.fieldName()); }); });
    return QStringList(names.begin(), names.end());
}

QStringList sortedFieldNames(const ZVNode& node) {
    QStringList names = listOfAllUniqueFieldNames(node);
    // The stable sort keeps the set's exact order among names that differ only in case, so "Color"
    // stays before "color".
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

std::vector<FieldPair> listOfAllUniqueFieldNamesAndMathCodesUnderNode(const ZVNode& node) {
    // The set removes duplicate pairs, so a name used with two codes appears twice.
    std::set<FieldPair> pairs;
    forEachLeaf(node, [&](ZVNode& a) {
        forEachField(a, [&](const AssetField& f) { pairs.insert({f.fieldName(), f.fieldMathCode()}); });
    });
    return {pairs.begin(), pairs.end()};
}

QStringList fieldNamesUnderNode(MathCode code, const ZVNode& node) {
    std::set<QString> names;
    forEachLeaf(node, [&](ZVNode& a) {
        forEachField(a, [&](const AssetField& f) {
            if (f.mathCode() == code)
                names.insert(f.fieldName());
        });
    });
    return QStringList(names.begin(), names.end());
}

Value sumFieldNamed(MathCode code, const QString& name, const ZVNode& node) {
    FieldTotal total;
    forEachLeaf(node, [&](ZVNode& a) {
        forEachField(a, [&](const AssetField& f) {
            // A field adds only when both code and name match. The Value overload of add reads the
            // number slot as a 32-bit integer or as a float, according to the code.
            if (f.mathCode() == code && f.fieldName() == name)
                total.add(code, f.fieldNumberValue(), 1);
        });
    });
    return total.total(code);
}

std::vector<FieldSummary> listOfAllFieldsWithTotalsUnderNode(MathCode code, const ZVNode& node) {
    // One walk for every name of the code.
    std::map<QString, FieldTotal> totals;
    forEachLeaf(node, [&](ZVNode& a) {
        forEachField(a, [&](const AssetField& f) {
            if (f.mathCode() == code)
                totals[f.fieldName()].add(code, f.fieldNumberValue(), 1);
        });
    });
    std::vector<FieldSummary> out;
    out.reserve(totals.size());
    // For codes that isSummedCode rejects, the totals are gathered but the result stays empty.
    if (isSummedCode(code))
        for (const auto& [name, total] : totals)
            out.push_back({name, total.total(code)});
    return out;
}

// --- Changes to the fields of every asset ----------------------------------------------------

std::vector<ZVNode*> deleteFromAllLeafNodesFieldsWithName(ZVNode& node, const QString& name) {
    std::vector<ZVNode*> changed;
    forEachLeaf(node, [&](ZVNode& a) {
        // The list is a copy. It is changed and then stored back with setFields only when
        // something was removed, so untouched assets are not rewritten.
        auto fields = fieldsOf(a);
        // std::erase_if returns how many fields were removed; a nonzero count means the asset
        // changed.
        if (std::erase_if(fields, [&](const AssetField::Ptr& f) { return f->fieldName() == name; })) {
            setFields(a, fields);
            changed.push_back(&a);
        }
    });
    return changed;
}

std::vector<ZVNode*> editFromAllLeafNodesFieldsWithName(ZVNode& node, const QString& name,
                                                        const AssetField::Ptr& field) {
    std::vector<ZVNode*> changed;
    forEachLeaf(node, [&](ZVNode& a) {
        auto fields = fieldsOf(a);
        bool any = false;
        for (auto& f : fields)
            if (f->fieldName() == name) {
                // Each matching slot gets the same shared field, so positions are kept, and two
                // matches on one asset both point at it.
                f = field;
                any = true;
            }
        if (any) {
            setFields(a, fields);
            changed.push_back(&a);
        }
    });
    return changed;
}

std::vector<ZVNode*> addFieldToAllLeafNodes(ZVNode& node, const QString& name, const Value& value,
                                            const QString& code) {
    std::vector<ZVNode*> changed;
    // One field object is built once and appended to every asset, so all the assets share it, and
    // every asset is reported as changed.
    auto field = AssetField::fieldWithData(name, value, code);
    forEachLeaf(node, [&](ZVNode& a) {
        auto fields = fieldsOf(a);
        fields.push_back(field);
        setFields(a, fields);
        changed.push_back(&a);
    });
    return changed;
}

} // namespace tallymere
