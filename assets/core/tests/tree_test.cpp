/*
 * Checks OutlineDatasource as a tree model: where new, duplicated and dropped nodes land, how
 * sorting and drop validation behave, moves within one outline and between two, and the
 * tree-walking counts and field tools. The fixture attaches a QAbstractItemModelTester in fatal
 * mode, so every change below is also checked for consistent model signals. names() lists the
 * child names of one parent in order, and most tests compare against that list.
 */
#include "assets/core/outlinedatasource.h"
#include "assets/core/tests/fixture.h"
#include "assets/core/treewalks.h"

#include <QAbstractItemModelTester>

namespace tallymere::test {
namespace {

class Tree : public InventoryTest {
protected:
    // The tester can take &olds here because members are initialised in declaration order and olds
    // is declared first. Fatal mode stops the test at the first model inconsistency.
    Tree() : tester(&olds, QAbstractItemModelTester::FailureReportingMode::Fatal) {}
    QStringList names(const NodePtr& parent) const {
        QStringList out;
        for (const auto& c : parent->children())
            out << textOf(*c, key::itemName);
        return out;
    }
    OutlineDatasource olds;
    QAbstractItemModelTester tester;
};

// Where a new node goes depends on the selection. With an asset selected it goes right after that
// asset, with nothing selected it becomes the first top-level row, and with a group selected it
// becomes the group's first child. A duplicate goes right after its source, gets its own node ID
// and becomes the only selection, and deleting it clears the selection.
TEST_F(Tree, NewNodesLandAtTheTargetPosition) {
    auto root = olds.rootNode();
    olds.addBlankAsset(imageValue(builtinImage(QStringLiteral("Clear100"))));
    olds.addBlankGroup(); // the asset is selected: right after it
    EXPECT_EQ(names(root), (QStringList{"New Asset", "New Group"}));
    olds.setSelectedNodes({});
    auto g = olds.addBlankGroup(); // nothing selected: first top-level row
    EXPECT_EQ(root->childAtIndex(0), g);
    olds.setSelectedNodes({g});
    auto a = olds.addBlankAsset(Value());
    EXPECT_EQ(g->firstChild(), a);
    auto d = olds.duplicateSelectedAsset(); // a is selected now
    EXPECT_EQ(g->childAtIndex(1), d);
    EXPECT_NE(d->nodeID(), a->nodeID());
    EXPECT_EQ(olds.selectedNodes(), Nodes{d});
    olds.deleteSelection();
    EXPECT_EQ(g->numberOfChildren(), 1u);
    EXPECT_TRUE(olds.selectedNodes().empty());
}

// Each name and code pair becomes a field with a null value, in the order given, so the second
// field has MathCode::Int. With no pairs the asset has no fields.
TEST_F(Tree, NewAssetGetsTheFieldPairsGiven) {
    auto b = olds.addBlankAsset(Value(), {{QStringLiteral("Serial"), QStringLiteral("STRING")},
                                          {QStringLiteral("Qty"), QStringLiteral("INT")}});
    const auto fields = fieldsOf(*b);
    ASSERT_EQ(fields.size(), 2u);
    for (const auto& f : fields)
        EXPECT_TRUE(f->value().isNull());
    EXPECT_EQ(fields[1]->mathCode(), MathCode::Int);
    EXPECT_TRUE(fieldsOf(*olds.addBlankAsset(Value())).empty());
}

// With nothing selected the root is sorted, and groups and assets are ordered together by name.
// canSort holds in that state but not while an asset is selected.
TEST_F(Tree, SortingPutsCapitalsFirstAndMixesKinds) {
    auto root = olds.rootNode();
    root->insertChildren({asset("b"), group("A"), asset("c")}, 0);
    olds.sortSelectedGroup();
    EXPECT_EQ(names(root), (QStringList{"A", "b", "c"}));
    EXPECT_TRUE(olds.canSort());
    olds.setSelectedNodes({root->childAtIndex(1)});
    EXPECT_FALSE(olds.canSort());
}

// A group can be dropped neither into its own descendant nor onto itself. In an outline with rows,
// a drop on the empty area needs a row index and -1 is refused, while an empty outline accepts
// plain text at -1.
TEST_F(Tree, DropValidation) {
    auto inner = group("Inner");
    auto outer = group("Outer", {inner});
    olds.rootNode()->insertChild(outer, 0);
    olds.setDraggedNodes({outer});
    OutlineDatasource::Drag drag{&olds, std::nullopt};
    EXPECT_FALSE(olds.validateDrop(drag, inner.get(), -1));
    EXPECT_FALSE(olds.validateDrop(drag, outer.get(), 0));
    EXPECT_FALSE(olds.validateDrop(drag, nullptr, -1)); // empty area of a document with rows
    EXPECT_TRUE(olds.validateDrop(drag, nullptr, 1));
    OutlineDatasource empty;
    EXPECT_TRUE(empty.validateDrop({nullptr, QStringLiteral("x")}, nullptr, -1));
}

// r1 and r2 are dragged to index 4 of five rows, and they land just before r4 in their old order.
// Both stay selected after the move.
TEST_F(Tree, MovingRowsWithinAGroupKeepsTheirOrder) {
    auto g = group("G", {asset("r0"), asset("r1"), asset("r2"), asset("r3"), asset("r4")});
    olds.rootNode()->insertChild(g, 0);
    olds.setDraggedNodes({g->childAtIndex(1), g->childAtIndex(2)});
    EXPECT_TRUE(olds.acceptDrop({&olds, std::nullopt}, g.get(), 4));
    EXPECT_EQ(names(g), (QStringList{"r0", "r3", "r1", "r2", "r4"}));
    EXPECT_EQ(olds.selectedNodes().size(), 2u);
}

// A drop onto an asset with index -1 puts the mover right after that asset in the asset's group.
// Plain text creates a leaf whose data holds only its name.
TEST_F(Tree, DropsOnAssetsAndPlainText) {
    auto target = asset("target");
    auto g = group("G", {target, asset("after")});
    auto mover = asset("mover");
    olds.rootNode()->insertChildren({g, mover}, 0);
    olds.setDraggedNodes({mover});
    olds.acceptDrop({&olds, std::nullopt}, target.get(), -1);
    EXPECT_EQ(names(g), (QStringList{"target", "mover", "after"}));

    olds.acceptDrop({nullptr, QStringLiteral("Lamp")}, g.get(), 0);
    auto lamp = g->firstChild();
    EXPECT_TRUE(lamp->isLeaf());
    EXPECT_EQ(lamp->nodeData().size(), 1u);
    EXPECT_EQ(textOf(*lamp, key::itemName), "Lamp");

    // A drop into an asset turns it into a group.
    olds.acceptDrop({nullptr, QStringLiteral("Bulb")}, lamp.get(), 0);
    EXPECT_TRUE(lamp->isGroup());
    EXPECT_EQ(textOf(*lamp->firstChild(), key::itemName), "Bulb");
}

// The node object itself moves: the source root loses it, and its parent is now the target root.
TEST_F(Tree, RowsMoveBetweenTwoDocuments) {
    OutlineDatasource other;
    auto moving = asset("moving");
    other.rootNode()->insertChild(moving, 0);
    other.setDraggedNodes({moving});
    olds.acceptDrop({&other, std::nullopt}, nullptr, 0);
    EXPECT_EQ(other.rootNode()->numberOfChildren(), 0u);
    EXPECT_EQ(olds.rootNode()->firstChild(), moving);
    EXPECT_EQ(moving->nodeParent(), olds.rootNode());
}

// G holds a1, a2 and Sub with three assets, so five leaves are under G while infoText counts its
// three direct children; an asset itself has 0 leaves. s2 is disposed, so 4 assets are current,
// with value 1 + 2 + 5 + 25 = 33, and the disposed value is 15. Passing false leaves s2's initial
// value out: 1 + 2 + 10 + 30 = 43.
TEST_F(Tree, CountsAndTotals) {
    auto sub = group("Sub", {asset("s1", 10, 5), asset("s2", 20, 15, true), asset("s3", 30, 25)});
    auto g = group("G", {asset("a1", 1, 1), asset("a2", 2, 2), sub});
    olds.rootNode()->insertChild(g, 0);
    const ZVNode& root = *olds.rootNode();
    EXPECT_EQ(totalLeafNodesUnderNode(*g), 5u);
    EXPECT_EQ(OutlineDatasource::infoText(*g), "3 assets");
    EXPECT_EQ(totalLeafNodesUnderNode(*g->firstChild()), 0u);
    EXPECT_EQ(totalCurrentLeafNodesUnderNode(root), 4u);
    EXPECT_FLOAT_EQ(totalCurrentLeafNodesValueUnderNode(root), 33);
    EXPECT_FLOAT_EQ(totalDisposedLeafNodesValueUnderNode(root), 15);
    EXPECT_FLOAT_EQ(totalLeafNodesInitialValueUnderNode(*g, false), 43);
    // Nodes without a name fall back to a text that differs between leaf and group.
    EXPECT_EQ(OutlineDatasource::nameText(*ZVNode::nodeWithData({}, true)), "<untiltled asset>");
    EXPECT_EQ(OutlineDatasource::nameText(*ZVNode::nodeWithData({}, false)), "Untitled Group");
}

// Fields are grouped by name and code together. Cost as CURRENCY and Cost as FLOAT are separate
// families with their own totals, yet the plain name list holds Cost once and the name-and-code
// list has four entries.
TEST_F(Tree, FieldFamiliesByMathCode) {
    auto a = asset("a");
    auto b = asset("b");
    addField(a, "Cost", floatValue(10), "CURRENCY");
    addField(b, "Cost", floatValue(5), "FLOAT");
    addField(a, "Count", Value(std::int64_t{4000000000LL}), "UINT");
    addField(b, "Count", Value(std::int64_t{400000000LL}), "UINT");
    addField(a, "Delta", Value(2147483647), "INT");
    addField(b, "Delta", Value(1), "INT");
    olds.rootNode()->insertChildren({a, b}, 0);
    const ZVNode& root = *olds.rootNode();
    EXPECT_EQ(listOfAllFieldsWithTotalsUnderNode(MathCode::Currency, root),
              (std::vector<FieldSummary>{{"Cost", floatValue(10)}}));
    EXPECT_EQ(listOfAllFieldsWithTotalsUnderNode(MathCode::Float, root),
              (std::vector<FieldSummary>{{"Cost", floatValue(5)}}));
    EXPECT_EQ(listOfAllUniqueFieldNames(root).count(QStringLiteral("Cost")), 1);
    EXPECT_EQ(listOfAllUniqueFieldNamesAndMathCodesUnderNode(root).size(), 4u);
    // 32-bit sums wrap as they always did.
    EXPECT_EQ(listOfAllFieldsWithTotalsUnderNode(MathCode::UInt, root)[0].total.toInteger(),
              (4000000000LL + 400000000LL) % 4294967296LL);
    // 2147483647 + 1 wraps to -2147483648.
    EXPECT_EQ(listOfAllFieldsWithTotalsUnderNode(MathCode::Int, root)[0].total.toInteger(), -2147483648LL);
    EXPECT_EQ(sortedFieldNames(root), (QStringList{"Cost", "Count", "Delta"}));
}

// The count is per field, so one asset with two Note fields gives 2. The edit replaces Size in
// place at index 2. The delete removes both Note fields and returns the changed asset once.
TEST_F(Tree, GlobalFieldChanges) {
    auto a = asset("a");
    addField(a, "Note", Value("1"), "STRING");
    addField(a, "Note", Value("2"), "STRING");
    addField(a, "Size", Value("3"), "STRING");
    olds.rootNode()->insertChild(group("G", {a}), 0);
    ZVNode& root = *olds.rootNode();
    EXPECT_EQ(totalLeafNodesWithFieldName(root, QStringLiteral("Note")), 2u);
    editFromAllLeafNodesFieldsWithName(
        root, QStringLiteral("Size"),
        AssetField::fieldWithData(QStringLiteral("Dim"), Value(7), QStringLiteral("INT")));
    EXPECT_EQ(fieldsOf(*a)[2]->fieldName(), "Dim");
    EXPECT_EQ(deleteFromAllLeafNodesFieldsWithName(root, QStringLiteral("Note")),
              std::vector<ZVNode*>{a.get()});
    ASSERT_EQ(fieldsOf(*a).size(), 1u);
    EXPECT_EQ(fieldsOf(*a)[0]->fieldName(), "Dim");
}

// The root is replaced and reload() runs before any index is taken. Column 0 shows the name,
// column 1 the info text, and IconNameRole gives the icon name.
TEST_F(Tree, ModelAnswersTheOutline) {
    auto g = group("G", {asset("a")});
    olds.setRootNode(ZVNode::create());
    olds.rootNode()->insertChild(g, 0);
    olds.reload();
    const QModelIndex gi = olds.index(0, 0);
    EXPECT_EQ(olds.data(gi).toString(), "G");
    EXPECT_EQ(olds.data(gi.siblingAtColumn(1)).toString(), "1 assets");
    const QModelIndex ai = olds.index(0, 0, gi);
    EXPECT_EQ(olds.data(ai, OutlineDatasource::IconNameRole).toString(), "assetBox");
    EXPECT_TRUE(olds.setData(ai, QStringLiteral("Renamed")));
    EXPECT_EQ(textOf(*g->firstChild(), key::itemName), "Renamed");
    EXPECT_EQ(olds.parent(ai), gi);
    // Drags through the model's mime data.
    std::unique_ptr<QMimeData> mime(olds.mimeData({ai}));
    EXPECT_TRUE(mime->hasFormat(QString::fromLatin1(OutlineDatasource::nodesPboardType)));
    EXPECT_EQ(mime->text(), "Renamed");
    EXPECT_FALSE(olds.canDropMimeData(mime.get(), Qt::MoveAction, -1, 0, ai));
    EXPECT_TRUE(olds.dropMimeData(mime.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_EQ(olds.rowCount(), 2);
}

} // namespace
} // namespace tallymere::test
