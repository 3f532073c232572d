/*
 * Exercises ZVNode trees: identifiers from ZVNodeIDMaker, key-value data whose ZVNodeData shares
 * storage until written, inserting and removing children and the parent links that follow,
 * descendant checks, minimum covers and sorting. The later tests cover deep copies and round trips
 * through the keyed archiver. adoptTree and ZVNodeReading check a decoded graph and accept it only
 * as a proper tree, relinking parents and letting go of any node outside it. Several tests install
 * platform fakes so the clock stands still, and a registered NoteRecord shows that copies
 * duplicate objects held in a node's data.
 */
#include "coreframe/zvnode.h"

#include "platform/fakes/fakes.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <regex>
#include <utility>

using platform::ArchiveValue;

namespace {

// A node whose data holds only itemName; leaving leaf unset makes it a group.
ZVNode::Ptr named(const std::string& name, std::optional<bool> leaf = std::nullopt) {
    return ZVNode::nodeWithData({{"itemName", ArchiveValue(name)}}, leaf);
}

// A node without itemName gives an empty name here, which is why an unnamed node sorts first.
std::string nameOf(const ZVNode::Ptr& n) {
    return n->objectForKey("itemName").toString();
}

std::vector<std::string> names(const ZVNode::Children& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes)
        out.push_back(nameOf(n));
    return out;
}

// A mutable record kept in a node's data, as the programs keep their lists of fields.
class NoteRecord : public platform::Archivable {
public:
    std::string text;
    std::string archiveClassName() const override { return "ZVTestNoteRecord"; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override { coder.encodeObject("text", text); }
    void initWithCoder(platform::KeyedUnarchiver& coder) override {
        text = coder.decodeObject("text").toString();
    }
};
// Registered under the same name archiveClassName returns, so the unarchiver can rebuild it from
// that name.
const platform::RegisterArchivable<NoteRecord> noteRegistered("ZVTestNoteRecord");

} // namespace

TEST(ZVNodeID, SeventeenDigitsFromLocalTime) {
    ZVNodeIDMaker maker;
    const QDateTime t(QDate(2006, 12, 15), QTime(16, 10, 54, 123));
    // Year, month, day, hour, minute, second and millisecond in fixed widths: 2006-12-15
    // 16:10:54.123 gives 20061215161054123.
    EXPECT_EQ(maker.next(t), "20061215161054123");

    platform::fakes::ScopedFakes fakes;
    fakes.clock.time = QDateTime(QDate(2031, 3, 4), QTime(5, 6, 7, 8));
    const auto node = ZVNode::create();
    EXPECT_TRUE(std::regex_match(node->nodeID(), std::regex("[0-9]{17}"))) << node->nodeID();
    // The faked clock drives ZVNode::create, so the identifier begins with its year.
    EXPECT_EQ(node->nodeID().substr(0, 4), "2031");
}

TEST(ZVNodeID, StrictlyIncreasingWhenTheClockStandsStillOrGoesBack) {
    ZVNodeIDMaker maker;
    const QDateTime t(QDate(2024, 1, 15), QTime(12, 0, 0, 999));
    EXPECT_EQ(maker.next(t), "20240115120000999");
    EXPECT_EQ(maker.next(t), "20240115120001000"); // same millisecond: the next one
    // An earlier time still yields the last identifier plus one millisecond.
    EXPECT_EQ(maker.next(t.addSecs(-60)), "20240115120001001");
    // Once the given time passes the last identifier issued, it is used as it is.
    EXPECT_EQ(maker.next(t.addSecs(60)), "20240115120100999");

    // The hour repeated when daylight saving ends (tests run in America/New_York) must not
    // give smaller identifiers either.
    ZVNodeIDMaker dst;
    const QTimeZone ny("America/New_York");
    const QDateTime firstPass = QDateTime(QDate(2024, 11, 3), QTime(5, 30), Qt::UTC); // 01:30 EDT
    const QDateTime secondPass = firstPass.addSecs(3600);                             // 01:30 EST
    // The two instants an hour apart show the same wall-clock time in New York, and b must still
    // come out larger.
    ASSERT_EQ(firstPass.toTimeZone(ny).time(), secondPass.toTimeZone(ny).time());
    const std::string a = dst.next(firstPass.toTimeZone(ny));
    const std::string b = dst.next(secondPass.toTimeZone(ny));
    EXPECT_LT(a, b);

    // Nodes made by the program under a clock that does not move still differ.
    platform::fakes::ScopedFakes fakes;
    // The faked clock does not advance, yet each node created gets a larger identifier.
    const auto n1 = ZVNode::create();
    const auto n2 = ZVNode::create();
    EXPECT_LT(n1->nodeID(), n2->nodeID());
    const std::string before = n2->nodeID();
    // A replacement identifier also comes after every earlier one.
    n2->replaceIDWithNewID();
    EXPECT_LT(before, n2->nodeID());
}

TEST(ZVNode, NewNodeIsAnEmptyDetachedGroup) {
    const auto node = ZVNode::create();
    EXPECT_EQ(node->numberOfChildren(), 0u);
    EXPECT_TRUE(node->nodeData().empty());
    EXPECT_FALSE(node->nodeLeaf().has_value());
    // With leaf unset a node counts as a group, but it is expandable only once it has a child.
    EXPECT_TRUE(node->isGroup());
    EXPECT_FALSE(node->isExpandable());
    EXPECT_EQ(node->nodeParent(), nullptr);
    EXPECT_EQ(node->lastChild(), nullptr);
    EXPECT_TRUE(node->objectForKey("itemName").isNull());

    const auto leaf = named("L", true);
    EXPECT_TRUE(leaf->isLeaf());
    EXPECT_FALSE(leaf->isExpandable());
    const auto explicitGroup = named("G", false);
    EXPECT_TRUE(explicitGroup->isGroup());
    explicitGroup->insertChild(leaf, 0);
    EXPECT_TRUE(explicitGroup->isExpandable());
}

TEST(ZVNode, DataAccess) {
    const auto node = ZVNode::create();
    node->setObject(ArchiveValue("Desk"), "itemName");
    node->setValue(ArchiveValue(120.5), "cost");
    // Setting an existing key replaces its value, so two keys remain.
    node->setObject(ArchiveValue("Chair"), "itemName");
    EXPECT_EQ(node->keyValue("itemName").toString(), "Chair");
    EXPECT_DOUBLE_EQ(node->objectForKey("cost").toReal(), 120.5);
    EXPECT_EQ(node->nodeData().size(), 2u);
}

TEST(ZVNodeData, SharesWhatItIsMadeFromUntilOneSideChanges) {
    const ArchiveValue dict(ArchiveValue::Dictionary{{"a", ArchiveValue(1)}, {"b", ArchiveValue("x")}});
    const ZVNodeData data = ZVNodeData::fromDictionary(dict);
    const auto& read = dict.toDictionary();
    ASSERT_EQ(data.size(), 2u);
    // Same address: the data reads the dictionary's own entries.
    EXPECT_EQ(&*data.begin(), &read.front()); // the dictionary's own entries, not a copy

    ZVNodeData copy = data;
    EXPECT_EQ(&*std::as_const(copy).begin(), &*data.begin());
    // Writing to the copy detaches it, so the original and the source dictionary keep both
    // entries.
    copy["b"] = ArchiveValue("changed");
    copy.erase("a");
    EXPECT_EQ(data.get("b")->toString(), "x");
    EXPECT_EQ(data.get("a")->toInteger(), 1);
    EXPECT_EQ(read.size(), 2u);
    EXPECT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy.at("b").toString(), "changed");

    // A dictionary written elsewhere may come unsorted or name a key twice: the data is sorted
    // and the last value of a name stands, as when it was set entry by entry.
    const ZVNodeData mixed = ZVNodeData::fromDictionary(ArchiveValue(
        ArchiveValue::Dictionary{{"z", ArchiveValue(1)}, {"m", ArchiveValue(2)}, {"z", ArchiveValue(3)}}));
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed.begin()->first, "m");
    EXPECT_EQ(mixed.at("z").toInteger(), 3);
    // A value that is not a dictionary gives empty data.
    EXPECT_TRUE(ZVNodeData::fromDictionary(ArchiveValue("not a dictionary")).empty());
}

TEST(ZVNode, InsertChildrenKeepsOrderAndSetsEveryParent) {
    const auto parent = named("P");
    const auto a = named("A"), b = named("B");
    parent->insertChild(a, 0);
    parent->insertChild(b, 1);
    const auto n1 = named("n1"), n2 = named("n2"), n3 = named("n3");
    // The three nodes go in as a block at index 1 and keep their order, and each gets the parent
    // link.
    parent->insertChildren({n1, n2, n3}, 1);
    EXPECT_EQ(names(parent->children()), (std::vector<std::string>{"A", "n1", "n2", "n3", "B"}));
    for (const auto& child : parent->children())
        EXPECT_EQ(child->nodeParent(), parent);
    EXPECT_EQ(parent->indexOfChild(n2), 2u);
    EXPECT_EQ(parent->indexOfChildIdenticalTo(b), 4u);
    EXPECT_EQ(parent->firstChild(), a);
    EXPECT_EQ(parent->lastChild(), b);
    EXPECT_EQ(parent->childAtIndex(3), n3);
    // Identity, not equal contents.
    EXPECT_FALSE(parent->indexOfChild(named("A")).has_value());
    // Past the end appends rather than writing outside the list; empty nodes are ignored.
    const auto z = named("Z");
    // Index 99 appends, and the null node adds nothing, so the count goes from five to six.
    parent->insertChild(z, 99);
    parent->insertChild(nullptr, 0);
    EXPECT_EQ(parent->lastChild(), z);
    EXPECT_EQ(parent->numberOfChildren(), 6u);
}

TEST(ZVNode, SettersLeaveParentLinksAlone) {
    const auto other = named("other");
    const auto child = named("c");
    other->insertChild(child, 0);
    // Neither building with children nor setChildren touches the parent links, which still point
    // to other.
    const auto node = ZVNode::create(ZVNode::Data{}, false, {child});
    EXPECT_EQ(child->nodeParent(), other);
    node->setChildren({child});
    EXPECT_EQ(child->nodeParent(), other);
}

TEST(ZVNode, Removals) {
    const auto parent = named("P");
    const auto a = named("A"), b = named("B"), c = named("C");
    parent->insertChildren({a, b, c}, 0);

    const auto stranger = named("S");
    const auto strangersParent = named("SP");
    strangersParent->insertChild(stranger, 0);
    // Removing a node that is not a child changes nothing, not even its parent link.
    parent->removeChild(stranger);
    EXPECT_EQ(parent->numberOfChildren(), 3u);
    EXPECT_EQ(stranger->nodeParent(), strangersParent);

    parent->removeChild(b);
    EXPECT_EQ(names(parent->children()), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(b->nodeParent(), nullptr);

    c->removeFromParent();
    EXPECT_EQ(names(parent->children()), (std::vector<std::string>{"A"}));
    EXPECT_EQ(c->nodeParent(), nullptr);
    c->removeFromParent(); // no parent: nothing happens

    // The list form clears the link of every given node, children or not.
    parent->_removeChildrenIdenticalTo({stranger});
    EXPECT_EQ(stranger->nodeParent(), nullptr);
    EXPECT_EQ(strangersParent->numberOfChildren(), 1u);

    parent->removeChildren();
    EXPECT_EQ(parent->numberOfChildren(), 0u);
    EXPECT_EQ(a->nodeParent(), parent); // removeChildren leaves the links
}

TEST(ZVNode, Descendants) {
    const auto root = named("root");
    const auto group = named("G");
    const auto leaf = named("L", true);
    root->insertChild(group, 0);
    group->insertChild(leaf, 0);
    const auto other = named("other");

    // A node counts as a descendant of itself but not of its own children.
    EXPECT_TRUE(root->isDescendantOfNode(root));
    EXPECT_FALSE(root->isDescendantOfNode(group));
    EXPECT_FALSE(root->isDescendantOfNode(other));
    EXPECT_TRUE(leaf->isDescendantOfNode(root));
    EXPECT_TRUE(leaf->isDescendantOfNodeInArray({other, group}));
    EXPECT_FALSE(leaf->isDescendantOfNodeInArray({}));
    EXPECT_FALSE(group->isDescendantOfNodeInArray({leaf, other}));
}

TEST(ZVNode, MinimumCover) {
    const auto root = named("root");
    const auto g = named("G"), k = named("K"), k2 = named("K2"), l = named("L", true), gk = named("GK", true);
    root->insertChildren({g, l}, 0);
    g->insertChildren({k, k2}, 0);
    k->insertChild(gk, 0);

    struct Case {
        ZVNode::Children input;
        std::vector<std::string> expected;
    };
    // The result keeps the input order and depends on it: G with GK gives G alone when G comes
    // first, but both nodes when GK comes first.
    const std::vector<Case> cases = {
        {{g, k, l}, {"G", "L"}},
        {{k, k2}, {"K", "K2"}},
        {{g, gk}, {"G"}},
        {{k, g}, {"G"}},        // climbs through a parent that is in the list
        {{gk, g}, {"GK", "G"}}, // out of row order, the parent of GK is not listed
        {{root, g, k, gk, l}, {"root"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(ZVNode::minimumNodeCoverFromNodesInArray(c.input)), c.expected);
}

TEST(ZVNode, RecursiveSortByNameCaseSensitive) {
    const auto root = named("root");
    const auto g = named("g");
    const auto b = named("b", true), upperA = named("A", true), a = named("a"), unnamed = ZVNode::create();
    root->insertChildren({g, b, upperA, a, unnamed}, 0);
    const auto z = named("z", true), y = named("y", true);
    g->insertChildren({z, y}, 0);
    const auto second = named("b");
    root->insertChild(second, 5);

    // Compares names case-sensitively: b comes after A, A before a, and equal names give 0.
    EXPECT_EQ(b->compare(*upperA), 1);
    EXPECT_EQ(upperA->compare(*a), -1);
    EXPECT_EQ(b->compare(*second), 0);

    // Sorting recurses into g and is stable, so the first b stays ahead of the one added later.
    root->recursiveSortChildren();
    EXPECT_EQ(names(root->children()), (std::vector<std::string>{"", "A", "a", "b", "b", "g"}));
    EXPECT_EQ(root->childAtIndex(3), b); // equal names keep their order
    EXPECT_EQ(names(g->children()), (std::vector<std::string>{"y", "z"}));
}

TEST(ZVNode, CopyHasItsOwnDataNoParentAndANewID) {
    platform::fakes::ScopedFakes fakes;
    const auto parent = named("P");
    const auto note = std::make_shared<NoteRecord>();
    note->text = "original";
    const auto node = ZVNode::nodeWithData({{"itemName", ArchiveValue("Lamp")},
                                            {"fields", ArchiveValue(ArchiveValue::Array{ArchiveValue(note)})},
                                            {"picture", ArchiveValue::fromData({1, 2, 3})}},
                                           true);
    parent->insertChild(node, 0);

    // The copy has no parent and a new identifier, keeps the leaf flag and the data values.
    const auto copy = node->copy();
    EXPECT_EQ(copy->nodeParent(), nullptr);
    EXPECT_NE(copy->nodeID(), node->nodeID());
    EXPECT_EQ(copy->nodeLeaf(), std::optional<bool>(true));
    EXPECT_EQ(nameOf(copy), "Lamp");
    EXPECT_EQ(copy->objectForKey("picture").toData(), (platform::Bytes{1, 2, 3}));

    // The record inside the copy is another object, so changing it leaves the original text alone.
    const auto copiedNote = copy->objectForKey("fields").toArray().at(0).toObjectOf<NoteRecord>();
    ASSERT_TRUE(copiedNote);
    EXPECT_NE(copiedNote, note);
    copiedNote->text = "changed";
    EXPECT_EQ(note->text, "original");
    copy->setObject(ArchiveValue("Table"), "itemName");
    EXPECT_EQ(nameOf(node), "Lamp");

    // A group comes with a copy of its subtree; the original keeps its own children.
    const auto groupCopy = parent->copy();
    ASSERT_EQ(groupCopy->numberOfChildren(), 1u);
    EXPECT_NE(groupCopy->firstChild(), node);
    EXPECT_EQ(groupCopy->firstChild()->nodeParent(), groupCopy);
    EXPECT_EQ(nameOf(groupCopy->firstChild()), "Lamp");
    EXPECT_EQ(node->nodeParent(), parent);
}

TEST(ZVNode, ArchivedTreeComesBackWithParentLinksAndEachNodeOnce) {
    platform::fakes::ScopedFakes fakes;
    const auto root = named("root");
    const auto g = named("Group", false), l1 = named("Lamp", true), l2 = named("Desk", true),
               l3 = named("Car", true);
    root->insertChildren({g, l3}, 0);
    g->insertChildren({l1, l2}, 0);
    l1->setObject(ArchiveValue(42.5), "cost");

    platform::KeyedArchiver archiver;
    archiver.encodeObject("rootNode", ArchiveValue(std::static_pointer_cast<platform::Archivable>(root)));
    const std::string xml = archiver.finishXml();
    // Each identifier appears exactly once in the XML, so each node is stored only once despite
    // the parent links.
    for (const auto& n : {root, g, l1, l2, l3}) {
        const auto first = xml.find(n->nodeID());
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(xml.find(n->nodeID(), first + 1), std::string::npos) << "stored twice: " << nameOf(n);
    }

    std::string error;
    auto reader = platform::KeyedUnarchiver::open(platform::Bytes(xml.begin(), xml.end()), &error);
    ASSERT_TRUE(reader) << error;
    const auto back = reader->decodeObject("rootNode").toObjectOf<ZVNode>();
    ASSERT_TRUE(back);
    EXPECT_FALSE(reader->failed()) << reader->error();
    // Decoding alone does not set parent links; adoptTree checks the tree and sets them.
    ASSERT_TRUE(ZVNode::adoptTree(back));

    EXPECT_EQ(back->nodeID(), root->nodeID());
    EXPECT_EQ(back->nodeParent(), nullptr);
    // The unset leaf flag of the root and the explicit flags of the others come back as they were.
    EXPECT_FALSE(back->nodeLeaf().has_value());
    EXPECT_EQ(names(back->children()), (std::vector<std::string>{"Group", "Car"}));
    const auto bg = back->childAtIndex(0);
    EXPECT_EQ(bg->nodeLeaf(), std::optional<bool>(false));
    EXPECT_EQ(names(bg->children()), (std::vector<std::string>{"Lamp", "Desk"}));
    EXPECT_EQ(bg->firstChild()->nodeLeaf(), std::optional<bool>(true));
    EXPECT_DOUBLE_EQ(bg->firstChild()->objectForKey("cost").toReal(), 42.5);
    EXPECT_EQ(bg->firstChild()->nodeID(), l1->nodeID());
    EXPECT_EQ(bg->nodeParent(), back);
    EXPECT_EQ(back->childAtIndex(1)->nodeParent(), back);
    for (const auto& child : bg->children())
        EXPECT_EQ(child->nodeParent(), bg);
}

TEST(ZVNode, AdoptTreeRefusesCyclesAndSharedNodesAndRepairsLinks) {
    {
        const auto root = named("root");
        const auto a = named("a");
        root->setChildren({a});
        // A node reachable from itself makes adoptTree refuse with a reason.
        a->setChildren({root}); // a cycle, as a crafted file could describe
        std::string why;
        EXPECT_FALSE(ZVNode::adoptTree(root, &why));
        EXPECT_FALSE(why.empty());
        // The refused tree is cut apart so it does not keep itself alive (the leak checker
        // watches this test).
    }
    {
        const auto root = named("root");
        const auto shared = named("s");
        // The same node listed twice under one parent is refused.
        root->setChildren({shared, shared});
        EXPECT_FALSE(ZVNode::adoptTree(root));
    }
    {
        const auto root = named("root");
        auto node = root;
        for (int i = 0; i < 20; ++i) {
            auto child = named("c");
            node->setChildren({child});
            node = child;
        }
        // A chain twenty deep exceeds the limit of 10 given here and is refused.
        EXPECT_FALSE(ZVNode::adoptTree(root, nullptr, 10));
    }
    {
        const auto root = named("root");
        const auto a = named("a"), b = named("b");
        root->setChildren({a});
        a->setChildren({b});
        // A stored parent link that disagrees with the tree is replaced by the real parent.
        b->setNodeParent(root); // wrong link from the file
        ASSERT_TRUE(ZVNode::adoptTree(root));
        EXPECT_EQ(a->nodeParent(), root);
        EXPECT_EQ(b->nodeParent(), a);
    }
}

TEST(ZVNodeReading, LetsGoOfEverythingOutsideTheKeptTree) {
    // A crafted graph: a sound tree whose leaf holds the root in its data, and a stray node
    // that is its own child, referenced as the root's parent.
    const auto root = named("root");
    const auto leaf = named("leaf", true);
    root->insertChild(leaf, 0);
    leaf->setObject(ArchiveValue(std::static_pointer_cast<platform::Archivable>(root)), "loop");
    const auto stray = named("stray");
    stray->setChildren({stray});
    root->setNodeParent(stray);

    platform::KeyedArchiver archiver;
    archiver.encodeObject("rootNode", ArchiveValue(std::static_pointer_cast<platform::Archivable>(root)));
    const platform::Bytes bytes = archiver.finishBinary();
    // Break the cycles built above so the test itself frees them.
    leaf->setNodeData({});
    stray->setChildren({});

    std::string error;
    auto reader = platform::KeyedUnarchiver::open(bytes, &error);
    ASSERT_TRUE(reader) << error;
    ZVNode::Ptr back;
    {
        // While this object exists, it counts the nodes decoded, and its adopt keeps only the tree
        // under the given root.
        ZVNodeReading reading;
        back = reader->decodeObject("rootNode").toObjectOf<ZVNode>();
        ASSERT_TRUE(back);
        // The root, its leaf and the stray node are each read once.
        EXPECT_EQ(reading.nodesRead(), 3u);
        ASSERT_TRUE(reading.adopt(back));
    }
    // Dropping the reader leaves back as the only owner of the decoded nodes.
    reader.reset();
    EXPECT_EQ(back->nodeParent(), nullptr);
    ASSERT_EQ(back->numberOfChildren(), 1u);
    EXPECT_EQ(back->firstChild()->nodeParent(), back);
    // The data entry that pointed back to the root is gone after adoption.
    EXPECT_TRUE(back->firstChild()->objectForKey("loop").isNull());
    EXPECT_EQ(nameOf(back->firstChild()), "leaf");
    // The leak checker confirms the stray node and the refused parts were freed.
}
