/*
 * Checks that the totals an AssetDocument keeps up to date match a fresh walk of its tree after
 * every kind of edit. ExactSum is tested on its own for sums that are exact, independent of order,
 * and undone by remove. The Totals fixture runs a seeded random series of edits through the
 * document's own entry points. After each edit it compares the kept totals of every node, and the
 * whole-tree figures, with the walking functions of the tree helpers. The fixed seed replays the
 * same steps on every run, so a reported step can be reproduced.
 */
#include "assets/core/assetdocument.h"
#include "assets/core/fieldeditor.h"
#include "assets/core/tests/fixture.h"
#include "assets/core/totals.h"

#include <limits>
#include <random>

namespace tallymere::test {
namespace {

TEST(ExactSumTest, OrderAndTakingAwayDoNotShow) {
    // The magnitudes are mixed so that float addition would lose the small terms. 1e-9 is too
    // small to change the float result, and 1e20 and -1e20 cancel, so neither appears in the
    // expected value.
    const std::vector<float> values = {1e7f, 0.1f, -3.25f, 123456.789f, 1e-9f, 0.01f, 1e20f, -1e20f};
    ExactSum forward, backward;
    for (float v : values)
        forward.add(v);
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        backward.add(*it);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward.value(), backward.value());
    // Adding in single precision loses the small values next to 1e7; the exact sum keeps them.
    EXPECT_FLOAT_EQ(forward.value(), static_cast<float>(1e7 + 0.1 - 3.25 + 123456.789 + 0.01));
    for (float v : values)
        forward.remove(v);
    EXPECT_EQ(forward, ExactSum());
    EXPECT_EQ(forward.value(), 0.0f);

    // With +inf alone the value is +inf, and adding -inf makes it NaN. Removing the +inf again
    // leaves -inf, so a removal is still taken back after the value became NaN. An added NaN keeps
    // the value NaN.
    ExactSum odd;
    odd.add(std::numeric_limits<float>::infinity());
    EXPECT_EQ(odd.value(), std::numeric_limits<float>::infinity());
    odd.add(-std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(odd.value()));
    odd.remove(std::numeric_limits<float>::infinity());
    EXPECT_EQ(odd.value(), -std::numeric_limits<float>::infinity());
    odd.add(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(odd.value()));
}

class Totals : public InventoryTest {
protected:
    // Every group's kept totals are what a walk of its subtree finds.
    void expectKeptEqualsWalked(const char* after) {
        // Adds the step and action to every failure reported below.
        SCOPED_TRACE(after);
        // An iterative depth-first walk over every node, root included. An ASSERT inside this void
        // helper returns only from the helper, so the caller has to check HasFatalFailure itself.
        std::vector<const ZVNode*> stack{doc.rootNode().get()};
        while (!stack.empty()) {
            const ZVNode* n = stack.back();
            stack.pop_back();
            ASSERT_EQ(doc.totals().of(*n), InventoryTotals::walkedTotalsOf(*n))
                << textOf(*n, key::itemName).toStdString();
            for (const auto& c : n->children())
                stack.push_back(c.get());
        }
        // The root totals must also match each free walking function, including the field lists
        // for every math code.
        const GroupTotals& all = doc.totals().all();
        const ZVNode& root = *doc.rootNode();
        EXPECT_EQ(all.totalLeafNodes(), totalLeafNodesUnderNode(root));
        EXPECT_EQ(all.totalCurrentLeafNodesValue(), totalCurrentLeafNodesValueUnderNode(root));
        EXPECT_EQ(all.totalLeafNodesInitialValue(true), totalLeafNodesInitialValueUnderNode(root, true));
        EXPECT_EQ(all.listOfAllUniqueFieldNamesAndMathCodes(),
                  listOfAllUniqueFieldNamesAndMathCodesUnderNode(root));
        EXPECT_EQ(all.sortedFieldNames(), sortedFieldNames(root));
        for (const QString& code : mathCodes())
            EXPECT_EQ(all.listOfAllFieldsWithTotals(mathCodeNamed(code)),
                      listOfAllFieldsWithTotalsUnderNode(mathCodeNamed(code), root));
    }
    // Collects every non-root node of the requested kind and draws one with the shared generator.
    // It returns null when there is none, and each action below checks for that.
    NodePtr pick(bool groups) {
        std::vector<NodePtr> nodes;
        std::vector<NodePtr> stack{doc.rootNode()};
        while (!stack.empty()) {
            NodePtr n = stack.back();
            stack.pop_back();
            if (n != doc.rootNode() && n->isGroup() == groups)
                nodes.push_back(n);
            for (const auto& c : n->children())
                stack.push_back(c);
        }
        if (nodes.empty())
            return nullptr;
        // Every draw advances the shared generator, so the number of picks in a step changes all
        // later choices.
        return nodes[std::uniform_int_distribution<std::size_t>(0, nodes.size() - 1)(random)];
    }
    AssetDocument doc{*store};
    std::mt19937 random{20240115};
};

// Each of the 200 steps draws one of eleven actions, then applies it and compares the kept totals
// with the walked ones.
TEST_F(Totals, FollowEveryKindOfChange) {
    const std::vector<QString> methods = {QStringLiteral("Straight Line"), QStringLiteral("Double Declining"),
                                          QStringLiteral("Sum of Years Digits"), QStringLiteral("None")};
    for (int step = 0; step < 200; ++step) {
        const int action = std::uniform_int_distribution<int>(0, 10)(random);
        NodePtr asset = pick(false);
        NodePtr group = pick(true);
        // Odd actions select the picked group when there is one. Otherwise the picked asset is
        // selected, or nothing when there is no asset.
        doc.olds().setSelectedNodes(action % 2 && group ? Nodes{group} : asset ? Nodes{asset} : Nodes{});
        switch (action) {
        case 0:
        case 1:
            doc.addAsset();
            break;
        case 2:
            doc.addGroup();
            break;
        case 3:
            doc.duplicateAsset();
            break;
        case 4:
            // Deletion runs only on every third step so that the tree keeps growing, which the
            // final count over 15 relies on.
            if (step % 3 == 0)
                doc.deleteSelection();
            break;
        case 5:
            if (asset) { // a standard field changed in the editor
                // The controls are first filled from the asset and then changed.
                // assetStandardFieldChanged therefore gets a full set with a new initial value,
                // disposed flag, method and commencement date.
                StandardFieldControls c = displayAssetInEditor(doc, *asset);
                c.initialValue = static_cast<float>(step) * 1.25f;
                c.disposed = step % 4 == 0;
                c.method = methods[static_cast<std::size_t>(step) % methods.size()];
                c.commencementDate = day(2015 + step % 10, 1 + step % 12, 1);
                assetStandardFieldChanged(doc, *asset, c);
            }
            break;
        case 6:
            if (asset) { // a value typed into the field table
                // The value goes in as typed text through setData on column 1 of the first field
                // row, the same path as an edit in the field table.
                doc.etds().setCurrentNode(asset);
                if (doc.etds().rowCount() > 0)
                    doc.etds().setData(doc.etds().index(0, 1), QString::number(step * 7));
            }
            break;
        case 7: { // one of the three global field tools
            // Only five names, F0 to F4, are used, so adds, deletes and edits hit names that may
            // or may not exist yet.
            const QString name = QStringLiteral("F%1").arg(step % 5);
            if (step % 3 == 0)
                globalFieldAdd(doc, name, mathCodes()[step % mathCodes().size()]);
            else if (step % 3 == 1)
                globalFieldDelete(doc, name);
            else
                globalFieldEdit(doc, name, name + QLatin1Char('x'), floatValue(2.5f),
                                QStringLiteral("CURRENCY"));
            break;
        }
        case 8:
            if (asset && group) { // a row dragged onto a group, or into an asset (which becomes a group)
                doc.olds().setDraggedNodes({asset});
                // Odd steps drop on the group. Even steps drop on a freshly picked asset, which
                // may be the dragged asset itself, so validateDrop decides whether acceptDrop
                // runs.
                ZVNode* target = step % 2 ? group.get() : pick(false).get();
                if (doc.olds().validateDrop({&doc.olds(), std::nullopt}, target, 0))
                    doc.olds().acceptDrop({&doc.olds(), std::nullopt}, target, 0);
            }
            break;
        case 9:
            // A plain-text drop with no source outline, onto the picked group or onto a null
            // target when no group exists.
            doc.olds().acceptDrop({nullptr, QStringLiteral("Dropped %1").arg(step)}, group.get(), 0);
            break;
        case 10:
            if (asset) { // a former method name, replaced when its schedule is shown
                asset->setObject(Value("Double Declining"), key::assetDepreciationMethod);
                // The direct setObject is reported through assetChanged before the schedule view
                // receives the asset.
                doc.assetChanged(*asset);
                doc.dsds().setCurrentNode(asset);
            }
            break;
        }
        expectKeptEqualsWalked(
            QStringLiteral("step %1, action %2").arg(step).arg(action).toUtf8().constData());
        // Stops at the first broken step, since the helper's ASSERT only left the helper.
        if (HasFatalFailure())
            return;
    }
    // Makes sure the random run actually built a tree large enough to be worth checking.
    EXPECT_GT(doc.totals().all().totalLeafNodes(), 15u);
}

// The source outline is reloaded first so that its totals count the group. After the move the
// source's totals must be empty, while the target gains both assets and the Cost sum of 3.
TEST_F(Totals, RowsMovedToAnotherDocumentLeaveItsTotals) {
    AssetDocument other(*store);
    auto moving = group("Moving", {asset("a", 10, 8), asset("b", 5, 5, true)});
    addField(moving->firstChild(), "Cost", floatValue(3), "CURRENCY");
    other.rootNode()->insertChild(moving, 0);
    other.olds().reload();
    EXPECT_EQ(other.totals().all().totalLeafNodes(), 2u);
    other.olds().setDraggedNodes({moving});
    doc.olds().acceptDrop({&other.olds(), std::nullopt}, nullptr, 0);
    EXPECT_EQ(other.totals().all(), GroupTotals());
    EXPECT_EQ(doc.totals().all().totalLeafNodes(), 2u);
    EXPECT_EQ(doc.totals().all().sumFieldNamed(MathCode::Currency, QStringLiteral("Cost")), floatValue(3));
    expectKeptEqualsWalked("the move");
}

// The undated asset lacks both the commencement-date and method entries, so its year is recorded
// as 0 and sorts first. Only two of the three assets are counted across the six method wedges.
TEST_F(Totals, YearsAndMethodsOfTheCharts) {
    auto old = asset("old", 100, 50);
    old->setObject(dateValue(day(2010, 6, 1)), key::assetCommencementDate);
    old->setObject(Value("Declining Balance (150%)"), key::assetDepreciationMethod);
    auto undated = asset("undated", 1, 1, true);
    ZVNode::Data data = undated->nodeData();
    data.erase(key::assetCommencementDate);
    data.erase(key::assetDepreciationMethod);
    undated->setNodeData(data);
    doc.rootNode()->insertChildren({old, undated, asset("new", 10, 10)}, 0);
    doc.olds().reload();
    const GroupTotals& all = doc.totals().all();
    EXPECT_EQ(all.years().begin()->first, 0); // no commencement date: year 0
    EXPECT_EQ(all.years().at(2010).current, 1u);
    EXPECT_EQ(all.years().at(2024).current, 1u);
    EXPECT_EQ(all.methodCounts(), (std::array<std::uint32_t, methodWedges>{1, 0, 1, 0, 0, 0}));
}

} // namespace
} // namespace tallymere::test
