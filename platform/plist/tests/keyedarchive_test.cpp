/*
 * Tests the keyed archiver and unarchiver, and the property-list reader and writers. Three record
 * classes are registered by name at static initialisation so that archives can name them: a tree
 * node with a weak parent link, a record of every scalar kind both keyed and unkeyed, and a node
 * that reads whatever a desktop-written fixture holds. Helpers build hand-made XML archives from
 * fragments, read fixture files, and reread archives as plain property lists so that tests can
 * inspect the layout the writer chose. The tests cover round trips, layout, refusal of malformed
 * input, damaged objects, and agreement between writeXml and libplist's output.
 */
#include "platform/plist/keyedarchive.h"
#include "platform/plist/propertylist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace platform;

namespace {

// A tree record: children are owned, the parent is a back reference.
class TestNode : public Archivable {
public:
    std::string name;
    std::int64_t value = 0;
    // Weak, so a parent and its children do not keep each other alive; the archive still stores
    // the link as a reference.
    std::weak_ptr<TestNode> parent;
    std::vector<std::shared_ptr<TestNode>> children;
    // Holds any value; the sharing test puts one record here in two children.
    ArchiveValue extra;

    std::string archiveClassName() const override { return "TestNode"; }
    void encodeWithCoder(KeyedArchiver& coder) const override {
        coder.encodeObject("name", name);
        coder.encodeInt("value", value);
        // A parent that is gone or unset locks to null and is archived as the nil reference, index
        // 0, as the layout test checks.
        coder.encodeObject("parent", ArchiveValue(std::static_pointer_cast<Archivable>(parent.lock())));
        ArchiveValue::Array list;
        for (const auto& c : children)
            list.emplace_back(std::static_pointer_cast<Archivable>(c));
        // The class name makes the list archive as NSMutableArray rather than a plain array.
        coder.encodeObject("children", ArchiveValue(list).setClassName("NSMutableArray"));
        coder.encodeObject("extra", extra);
    }
    void initWithCoder(KeyedUnarchiver& coder) override {
        name = coder.decodeObject("name").toString();
        value = coder.decodeInt("value");
        parent = coder.decodeObject("parent").toObjectOf<TestNode>();
        const ArchiveValue list = coder.decodeObject("children");
        // Children that do not come back as TestNode are skipped by the check below.
        for (const ArchiveValue& c : list.toArray())
            if (auto node = c.toObjectOf<TestNode>())
                children.push_back(node);
        extra = coder.decodeObject("extra");
    }
};

// Every kind of scalar, keyed and unkeyed, and a key that needs escaping.
class ScalarRecord : public Archivable {
public:
    std::int64_t i = 0;
    double d = 0;
    float f = 0;
    bool b = false;
    Bytes bytes;
    std::string dollar;
    ArchiveValue first;
    std::int64_t second = 0;
    double third = 0;
    bool fourth = false;
    float fifth = 0;
    // Filled from allKeys on decoding, to check the order of keys and the names given to unkeyed
    // values.
    std::vector<std::string> keys;

    std::string archiveClassName() const override { return "ScalarRecord"; }
    void encodeWithCoder(KeyedArchiver& coder) const override {
        coder.encodeInt("i", i);
        coder.encodeDouble("d", d);
        coder.encodeFloat("f", f);
        coder.encodeBool("b", b);
        coder.encodeBytes("bytes", bytes);
        // A key starting with $ would clash with the archive's own keys; the layout test shows
        // such a key stored with an extra leading dollar.
        coder.encodeObject("$dollar", dollar);
        // Unkeyed values must be decoded in the order they were encoded; allKeys lists them as $0
        // to $4.
        coder.encodeObject(first);
        coder.encodeInt(second);
        coder.encodeDouble(third);
        coder.encodeBool(fourth);
        coder.encodeFloat(fifth);
    }
    void initWithCoder(KeyedUnarchiver& coder) override {
        i = coder.decodeInt("i");
        d = coder.decodeDouble("d");
        f = coder.decodeFloat("f");
        b = coder.decodeBool("b");
        bytes = coder.decodeBytes("bytes");
        dollar = coder.decodeObject("$dollar").toString();
        first = coder.decodeObject();
        second = coder.decodeInt();
        third = coder.decodeDouble();
        fourth = coder.decodeBool();
        fifth = coder.decodeFloat();
        keys = coder.allKeys();
    }
};

// Reads whatever the desktop fixture holds.
class FixtureNode : public Archivable {
public:
    // Only keys present in the archive get an entry, so a key that was written differs from one
    // that was never written.
    std::map<std::string, ArchiveValue> values;
    ArchiveValue unkeyedFirst;
    std::int64_t unkeyedSecond = 0;
    std::int64_t count = 0;
    double rate = 0;
    bool flag = false;
    std::int64_t weird = 0;
    std::vector<std::string> keys;

    std::string archiveClassName() const override { return "ZVFixtureNode"; }
    // Never written; the fixture is only read.
    void encodeWithCoder(KeyedArchiver&) const override {}
    void initWithCoder(KeyedUnarchiver& coder) override {
        keys = coder.allKeys();
        for (const char* key :
             {"title", "created", "items", "child", "meta", "blob", "note", "widget", "parent", "name"})
            if (coder.containsValue(key))
                values[key] = coder.decodeObject(key);
        unkeyedFirst = coder.decodeObject();
        unkeyedSecond = coder.decodeInt();
        count = coder.decodeInt("count");
        rate = coder.decodeDouble("rate");
        flag = coder.decodeBool("flag");
        // A dollar key the fixture holds; the test expects -3 and finds $weird among the keys.
        weird = coder.decodeInt("$weird");
    }
};

// Registration runs at static initialisation, before any test decodes.
const RegisterArchivable<TestNode> registerNode("TestNode");
// ScalarRecord is given an explicit class chain, which the layout test expects to find in its
// $classes.
const RegisterArchivable<ScalarRecord> registerScalars("ScalarRecord",
                                                       {"ScalarRecord", "TestBase", "NSObject"});
const RegisterArchivable<FixtureNode> registerFixture("ZVFixtureNode");

Bytes bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

Bytes readFixture(const std::string& name) {
    // A missing file reads as empty bytes, which the fixture test rejects with its emptiness
    // check.
    std::ifstream in(std::string(ZV_TEST_DATA_DIR) + "/data/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::unique_ptr<KeyedUnarchiver> openOrFail(const Bytes& data) {
    std::string error;
    auto coder = KeyedUnarchiver::open(data, &error);
    // Records a test failure but still returns, so callers assert on the pointer before they use
    // it.
    EXPECT_TRUE(coder) << error;
    return coder;
}

// The archive as a plain property list (UIDs read back as integers) for checks of its layout.
ArchiveValue layoutOf(const Bytes& archive) {
    std::string error;
    auto v = plist::read(archive, &error);
    EXPECT_TRUE(v) << error;
    // A failed read gives a null value after the failure has been recorded.
    return v ? *v : ArchiveValue();
}

// A reference in XML form: a dictionary whose only key, CF$UID, holds an index into $objects.
std::string uid(int n) {
    return "<dict><key>CF$UID</key><integer>" + std::to_string(n) + "</integer></dict>";
}

// A hand-made XML archive: the objects after "$null", and "root" pointing at object 1.
Bytes handArchive(const std::string& objects, const std::string& top = "<key>root</key>" + uid(1)) {
    // $null takes index 0, so the first object in objects is index 1, which is the object the
    // default top points at.
    return bytesOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                   "<key>$archiver</key><string>NSKeyedArchiver</string>"
                   "<key>$version</key><integer>100000</integer>"
                   "<key>$objects</key><array><string>$null</string>" +
                   objects + "</array><key>$top</key><dict>" + top + "</dict></dict></plist>");
}

// A class description whose chain holds just the class itself and NSObject.
std::string classDescription(const std::string& name) {
    return "<dict><key>$classname</key><string>" + name + "</string><key>$classes</key><array><string>" +
           name + "</string><string>NSObject</string></array></dict>";
}

// Covers null, both booleans, integer limits, reals, text with XML-special characters and a $null
// lookalike, data with zero bytes, empty data, dates on both sides of the reference, nested arrays
// holding a null, a dictionary with a dollar key, and empty containers.
ArchiveValue::Array sampleValues() {
    ArchiveValue::Dictionary dict{{"a", 1}, {"b", "two"}, {"$c", 3.5}};
    return {
        ArchiveValue(),
        ArchiveValue(true),
        ArchiveValue(false),
        ArchiveValue(0),
        ArchiveValue(std::int64_t{-5}),
        ArchiveValue(std::numeric_limits<std::int64_t>::max()),
        ArchiveValue(std::numeric_limits<std::int64_t>::min()),
        ArchiveValue(644.3),
        ArchiveValue(-0.1),
        ArchiveValue(1e300),
        ArchiveValue(""),
        ArchiveValue("Straße \xe2\x82\xac <&> $null"),
        ArchiveValue::fromData({0, 1, 2, 0xff, 0}),
        ArchiveValue::fromData({}),
        ArchiveValue(ArchiveDate{688521600.25}),
        ArchiveValue(ArchiveDate{-1e9}),
        ArchiveValue(ArchiveValue::Array{1, "x", ArchiveValue(), ArchiveValue::Array{2.5}}),
        ArchiveValue(dict),
        ArchiveValue(ArchiveValue::Array{}),
        ArchiveValue(ArchiveValue::Dictionary{}),
    };
}

TEST(KeyedArchiveTest, EveryValueTypeRoundTripsInBinaryAndXml) {
    // Each sample is written once as binary and once as XML, and every key must read back equal.
    for (bool xml : {false, true}) {
        const ArchiveValue::Array values = sampleValues();
        KeyedArchiver coder;
        for (std::size_t i = 0; i < values.size(); ++i)
            coder.encodeObject("v" + std::to_string(i), values[i]);
        const Bytes data = xml ? bytesOf(coder.finishXml()) : coder.finishBinary();
        auto reader = openOrFail(data);
        ASSERT_TRUE(reader);
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(reader->decodeObject("v" + std::to_string(i)), values[i])
                << "value " << i << " xml " << xml;
        EXPECT_FALSE(reader->failed()) << reader->error();
        // An absent key decodes as null without marking the reader failed.
        EXPECT_TRUE(reader->decodeObject("absent").isNull());
        EXPECT_FALSE(reader->failed());
    }
}

TEST(KeyedArchiveTest, LargeArchivesRoundTrip) {
    // Over 256 objects and 65536 bytes: references take two bytes and offsets three.
    ArchiveValue::Array rows;
    // Together with the archive's own objects, 300 integers push the object count past 256.
    for (int i = 0; i < 300; ++i)
        rows.emplace_back(i);
    rows.push_back(ArchiveValue::fromData(Bytes(70000, 7)));
    rows.emplace_back("after the data");
    const ArchiveValue value(rows);
    const Bytes data = KeyedArchiver::archivedData({{"rows", value}});
    ASSERT_GT(data.size(), 32u);
    // The trailer is the last 32 bytes. Its offset size and reference size are at trailer bytes 6
    // and 7, that is 26 and 25 bytes from the end.
    EXPECT_EQ(data[data.size() - 26], 3); // offset size
    EXPECT_EQ(data[data.size() - 25], 2); // reference size
    auto reader = openOrFail(data);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->decodeObject("rows"), value);
    EXPECT_FALSE(reader->failed()) << reader->error();
}

TEST(KeyedArchiveTest, ArchivesWithTablesOfMegabytesRoundTrip) {
    // The writer's tables pass a megabyte and are given back as they grow; a block given back is
    // reused, dirty, by the next table of its length, here also by a second archive made while
    // another coder still lives.
    ArchiveValue::Array rows;
    for (int i = 0; i < 200000; ++i)
        rows.emplace_back(i * 0.5 + 0.25);
    rows.emplace_back(0.25); // equal to the first
    const ArchiveValue value(rows);
    KeyedArchiver alive;
    // The second pass runs after the first archive's tables were given back, so it can meet
    // reused, dirty blocks.
    for (int pass = 0; pass < 2; ++pass) {
        const Bytes data = KeyedArchiver::archivedData({{"rows", value}});
        auto reader = openOrFail(data);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->decodeObject("rows"), value) << "pass " << pass;
        EXPECT_FALSE(reader->failed()) << reader->error();
    }
}

TEST(KeyedArchiveTest, ClassNamesOfContainersAndStringsRoundTrip) {
    const std::vector<ArchiveValue> values = {
        ArchiveValue(ArchiveValue::Array{1, 2}).setClassName("NSMutableArray"),
        ArchiveValue(ArchiveValue::Array{"s"}).setClassName("NSSet"),
        ArchiveValue(ArchiveValue::Dictionary{{"k", "v"}}).setClassName("NSMutableDictionary"),
        ArchiveValue("text").setClassName("NSMutableString"),
        ArchiveValue::fromData({9, 8}).setClassName("NSMutableData"),
    };
    KeyedArchiver coder;
    for (std::size_t i = 0; i < values.size(); ++i)
        coder.encodeObject("v" + std::to_string(i), values[i]);
    auto reader = openOrFail(coder.finishBinary());
    ASSERT_TRUE(reader);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Both the value and its class name are compared, so a container or string that lost its
        // class would fail here.
        const ArchiveValue back = reader->decodeObject("v" + std::to_string(i));
        EXPECT_EQ(back, values[i]);
        EXPECT_EQ(back.className(), values[i].className());
    }
    // Plain values keep the usual class, which reads back as no class name.
    EXPECT_EQ(KeyedUnarchiver::open(KeyedArchiver::archivedData({{"a", ArchiveValue::Array{}}}), nullptr)
                  ->decodeObject("a")
                  .className(),
              "");
}

TEST(KeyedArchiveTest, ScalarsUnkeyedValuesAndDollarKeysRoundTrip) {
    auto record = std::make_shared<ScalarRecord>();
    record->i = -123456789012;
    record->d = 0.1;
    record->f = 2.5f;
    record->b = true;
    record->bytes = {1, 0, 2};
    record->dollar = "escaped";
    record->first = "unkeyed";
    record->second = 77;
    record->third = -4.75;
    record->fourth = true;
    record->fifth = 1.5f;
    KeyedArchiver coder;
    coder.encodeObject("root", ArchiveValue(std::static_pointer_cast<Archivable>(record)));
    coder.encodeInt("topInt", 5);
    auto reader = openOrFail(coder.finishBinary());
    ASSERT_TRUE(reader);
    auto back = reader->decodeObject("root").toObjectOf<ScalarRecord>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->i, record->i);
    EXPECT_EQ(back->d, 0.1);
    EXPECT_EQ(back->f, 2.5f);
    EXPECT_TRUE(back->b);
    EXPECT_EQ(back->bytes, record->bytes);
    EXPECT_EQ(back->dollar, "escaped");
    EXPECT_EQ(back->first, ArchiveValue("unkeyed"));
    EXPECT_EQ(back->second, 77);
    EXPECT_EQ(back->third, -4.75);
    EXPECT_TRUE(back->fourth);
    EXPECT_EQ(back->fifth, 1.5f);
    // Keyed entries come first in encoding order, then the five unkeyed values as $0 to $4. The
    // dollar key is listed as written, and no $class key appears.
    EXPECT_EQ(back->keys, (std::vector<std::string>{"i", "d", "f", "b", "bytes", "$dollar", "$0", "$1", "$2",
                                                    "$3", "$4"}));
    // A top-level scalar written next to a record decodes on its own.
    EXPECT_EQ(reader->decodeInt("topInt"), 5);
    EXPECT_FALSE(reader->failed()) << reader->error();
}

TEST(KeyedArchiveTest, SharedRecordsAndParentCyclesComeBackAsTheSameObjects) {
    auto root = std::make_shared<TestNode>();
    root->name = "root";
    auto shared = std::make_shared<TestNode>();
    shared->name = "shared";
    for (int i = 0; i < 2; ++i) {
        auto child = std::make_shared<TestNode>();
        child->name = "child" + std::to_string(i);
        child->value = i;
        // Each child points back at root, forming a cycle that the archive must store as
        // references.
        child->parent = root;
        // Both children hold the same record, which must come back as one object.
        child->extra = ArchiveValue(std::static_pointer_cast<Archivable>(shared));
        root->children.push_back(child);
    }
    const Bytes data =
        KeyedArchiver::archivedData({{"root", ArchiveValue(std::static_pointer_cast<Archivable>(root))}});

    // Four records, each stored once; one class description shared by all of them.
    const ArchiveValue layout = layoutOf(data);
    int records = 0;
    int descriptions = 0;
    for (const ArchiveValue& o : layout.find("$objects")->toArray()) {
        // Class descriptions are found by $classname; records are found by their value key, which
        // in this archive only TestNode records have.
        if (o.find("$classname") && o.find("$classname")->toString() == "TestNode")
            ++descriptions;
        if (o.find("value"))
            ++records;
    }
    // root, two children and shared make four TestNodes, each stored once despite the cycle and
    // the second reference.
    EXPECT_EQ(records, 4);
    EXPECT_EQ(descriptions, 1);

    auto reader = openOrFail(data);
    ASSERT_TRUE(reader);
    auto back = reader->decodeObject("root").toObjectOf<TestNode>();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->children.size(), 2u);
    EXPECT_EQ(back->children[0]->name, "child0");
    EXPECT_EQ(back->children[1]->value, 1);
    // The weak parent locks to the decoded root itself, so the cycle was rebuilt from references.
    EXPECT_EQ(back->children[0]->parent.lock(), back);
    EXPECT_EQ(back->children[1]->parent.lock(), back);
    auto s0 = back->children[0]->extra.toObjectOf<TestNode>();
    ASSERT_TRUE(s0);
    EXPECT_EQ(s0, back->children[1]->extra.toObjectOf<TestNode>());
    EXPECT_EQ(s0->name, "shared");
    // The top key decodes again to the same object.
    EXPECT_EQ(reader->decodeObject("root").toObject(), back);
    EXPECT_FALSE(reader->failed()) << reader->error();
}

TEST(KeyedArchiveTest, LayoutFollowsTheDesktopFormat) {
    auto node = std::make_shared<TestNode>();
    node->name = "n";
    node->extra = ArchiveValue(ArchiveValue::Array{"x", 644.3}).setClassName("NSMutableArray");
    KeyedArchiver coder;
    coder.encodeObject("root", ArchiveValue(std::static_pointer_cast<Archivable>(node)));
    // A dollar key at the top level, checked below in its escaped form.
    coder.encodeObject("$meta", "m");
    // Two unkeyed top values: the integer is stored as an object and the double inline, as the
    // checks below show.
    coder.encodeObject(ArchiveValue(std::int64_t{12}));
    coder.encodeDouble(1.5);
    const std::string xml = coder.finishXml();

    // The XML writer indents with tabs, so the key and its value are matched across the newline
    // and tab.
    EXPECT_NE(xml.find("<key>$archiver</key>\n\t<string>NSKeyedArchiver</string>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<key>$version</key>\n\t<integer>100000</integer>"), std::string::npos);
    EXPECT_NE(xml.find("<key>CF$UID</key>"), std::string::npos);
    EXPECT_NE(xml.find("<real>644.3</real>"), std::string::npos);
    // $meta is stored with a leading extra dollar so that it cannot be mistaken for one of the
    // archive's own keys.
    EXPECT_NE(xml.find("<key>$$meta</key>"), std::string::npos);

    const ArchiveValue layout = layoutOf(bytesOf(xml));
    const ArchiveValue::Array& objects = layout.find("$objects")->toArray();
    ASSERT_FALSE(objects.empty());
    // Object 0 is $null, the target of nil references.
    EXPECT_EQ(objects[0], ArchiveValue("$null"));
    const ArchiveValue* top = layout.find("$top");
    ASSERT_TRUE(top);
    std::vector<std::string> topKeys;
    for (const auto& [k, v] : top->toDictionary())
        topKeys.push_back(k);
    // Top keys keep their encoding order, with the unkeyed values named $0 and $1.
    EXPECT_EQ(topKeys, (std::vector<std::string>{"root", "$$meta", "$0", "$1"}));
    EXPECT_EQ(*top->find("$1"), ArchiveValue(1.5)); // a scalar sits inline
    // In XML the references are CF$UID dictionaries.
    auto ref = [&](const ArchiveValue& v) { return static_cast<std::size_t>(v.find("CF$UID")->toInteger()); };
    // Reads the index out of a CF$UID dictionary, e.g. uid(3) gives 3, then looks the object up.
    EXPECT_EQ(objects.at(ref(*top->find("$0"))), ArchiveValue(std::int64_t{12}));
    EXPECT_EQ(objects.at(ref(*top->find("$$meta"))), ArchiveValue("m"));

    const ArchiveValue& record = objects.at(ref(*top->find("root")));
    const ArchiveValue& cls = objects.at(ref(*record.find("$class")));
    EXPECT_EQ(*cls.find("$classname"), ArchiveValue("TestNode"));
    EXPECT_EQ(*cls.find("$classes"), ArchiveValue(ArchiveValue::Array{"TestNode", "NSObject"}));
    // value was never set, so 0 is stored inline in the record rather than as a reference.
    EXPECT_EQ(*record.find("value"), ArchiveValue(0));
    EXPECT_EQ(ref(*record.find("parent")), 0u); // nil
    const ArchiveValue& extra = objects.at(ref(*record.find("extra")));
    const ArchiveValue& extraClass = objects.at(ref(*extra.find("$class")));
    EXPECT_EQ(*extraClass.find("$classname"), ArchiveValue("NSMutableArray"));
    // Only NSMutableArray was given, so the writer supplies its superclasses itself.
    EXPECT_EQ(*extraClass.find("$classes"),
              ArchiveValue(ArchiveValue::Array{"NSMutableArray", "NSArray", "NSObject"}));
    ASSERT_EQ(extra.find("NS.objects")->toArray().size(), 2u);
    // Items in NS.objects are references too; index 1 leads to 644.3.
    EXPECT_EQ(objects.at(ref(extra.find("NS.objects")->toArray()[1])), ArchiveValue(644.3));

    // A record's own class chain comes from its registration.
    const ArchiveValue binary = layoutOf(KeyedArchiver::archivedData(
        {{"r", ArchiveValue(std::static_pointer_cast<Archivable>(std::make_shared<ScalarRecord>()))}}));
    bool found = false;
    for (const ArchiveValue& o : binary.find("$objects")->toArray())
        if (o.find("$classname") && o.find("$classname")->toString() == "ScalarRecord") {
            found = true;
            EXPECT_EQ(*o.find("$classes"),
                      ArchiveValue(ArchiveValue::Array{"ScalarRecord", "TestBase", "NSObject"}));
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(binary.find("$version")->toInteger(), 100000);
}

class DesktopFixtureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DesktopFixtureTest, ReadsAnArchiveWrittenByTheDesktop) {
    const Bytes data = readFixture(GetParam());
    ASSERT_FALSE(data.empty());
    auto reader = openOrFail(data);
    ASSERT_TRUE(reader);
    auto root = reader->decodeObject("root").toObjectOf<FixtureNode>();
    ASSERT_TRUE(root);
    EXPECT_FALSE(reader->failed()) << reader->error();

    const ArchiveValue& title = root->values["title"];
    EXPECT_EQ(title, ArchiveValue("Home loan"));
    // The class name of a mutable string survives reading.
    EXPECT_EQ(title.className(), "NSMutableString");
    EXPECT_EQ(root->values["created"], ArchiveValue(ArchiveDate{688521600.5}));
    const ArchiveValue& items = root->values["items"];
    EXPECT_EQ(items.className(), "NSMutableArray");
    ASSERT_EQ(items.toArray().size(), 4u);
    EXPECT_EQ(items.toArray()[0], ArchiveValue("alpha"));
    EXPECT_EQ(items.toArray()[1], ArchiveValue(42));
    EXPECT_EQ(items.toArray()[2], ArchiveValue(3.25));

    // The child's class is not registered but its superclass is; it points back at the root.
    auto child = root->values["child"].toObjectOf<FixtureNode>();
    ASSERT_TRUE(child);
    // The fixture's records hold each other strongly; let go of the cycle when the test ends.
    struct BreakCycle {
        std::shared_ptr<FixtureNode> node;
        // Clearing the child's values drops its strong reference to root, so both records can be
        // freed.
        ~BreakCycle() { node->values.clear(); }
    } breakCycle{child};
    // The array item and the child key decode to the same object, not to two copies.
    EXPECT_EQ(items.toArray()[3].toObject(), child);
    EXPECT_EQ(child->values["parent"].toObject(), root);
    EXPECT_EQ(child->values["name"], ArchiveValue("leaf"));

    const ArchiveValue& meta = root->values["meta"];
    EXPECT_EQ(meta.className(), "NSMutableDictionary");
    EXPECT_EQ(meta, ArchiveValue(ArchiveValue::Dictionary{{"alpha", 3.25}, {"leaf", ArchiveValue()}}));
    EXPECT_EQ(root->values["blob"], ArchiveValue::fromData({0, 1, 2, 0xff}));
    EXPECT_EQ(root->values["blob"].className(), "NSMutableData");
    EXPECT_TRUE(root->values["note"].isNull());
    EXPECT_TRUE(root->values["widget"].isNull());
    // An unknown class decodes as null and only adds its name to unknownClasses.
    EXPECT_EQ(reader->unknownClasses(), std::vector<std::string>{"NSColor"});

    EXPECT_EQ(root->unkeyedFirst, ArchiveValue("first unkeyed"));
    EXPECT_EQ(root->unkeyedSecond, 11);
    EXPECT_EQ(root->count, 7);
    EXPECT_EQ(root->rate, 6.5);
    EXPECT_TRUE(root->flag);
    EXPECT_EQ(root->weird, -3);
    // allKeys shows the record's own $weird key but not the archive's $class key.
    EXPECT_NE(std::find(root->keys.begin(), root->keys.end(), "$weird"), root->keys.end());
    EXPECT_EQ(std::find(root->keys.begin(), root->keys.end(), "$class"), root->keys.end());
    EXPECT_FALSE(reader->failed()) << reader->error();
}

// desktop_archive.xml is laid out as the desktop's archiver writes XML; desktop_archive.bin is the
// same archive in binary with real UID objects, as the desktop writes binary archives;
// desktop_archive_cfuid.bin is `plistutil -f bin` of the XML, which keeps the CF$UID dictionaries.
INSTANTIATE_TEST_SUITE_P(Formats, DesktopFixtureTest,
                         ::testing::Values("desktop_archive.xml", "desktop_archive.bin",
                                           "desktop_archive_cfuid.bin"));

TEST(KeyedArchiveTest, RefusesWhatIsNotAKeyedArchive) {
    const std::string plistHead = R"(<?xml version="1.0"?><plist version="1.0">)";
    struct Case {
        std::string name;
        Bytes data;
        std::string message;
    };
    // 5000 levels of nested arrays, which the reader refuses.
    std::string deep = plistHead;
    for (int i = 0; i < 5000; ++i)
        deep += "<array>";
    for (int i = 0; i < 5000; ++i)
        deep += "</array>";
    deep += "</plist>";
    // 40000 keys in one dictionary, which the reader refuses as too many.
    std::string wide = plistHead + "<dict>";
    for (int i = 0; i < 40000; ++i)
        wide += "<key>k" + std::to_string(i) + "</key><true/>";
    wide += "</dict></plist>";
    Bytes badTrailer = KeyedArchiver::archivedData({{"a", 1}});
    badTrailer[badTrailer.size() - 1] ^= 0x40; // the offset table's position
    Bytes badReference = KeyedArchiver::archivedData({{"a", ArchiveValue::Array{1, 2, 3}}});
    badReference[badReference.size() - 17] = 0x7f; // the top object's number
    const std::vector<Case> cases = {
        {"empty", {}, "empty"},
        {"text", bytesOf("hello, world"), "not a property list"},
        {"truncated binary", bytesOf("bplist00\xd0"), "damaged"},
        {"array", bytesOf(plistHead + "<array><string>x</string></array></plist>"), "not a keyed archive"},
        {"no archiver", bytesOf(plistHead + "<dict><key>$top</key><dict/></dict></plist>"),
         "NSKeyedArchiver"},
        {"other archiver",
         bytesOf(plistHead + "<dict><key>$archiver</key><string>NSArchiver</string></dict></plist>"),
         "NSKeyedArchiver"},
        {"no top",
         bytesOf(plistHead + "<dict><key>$archiver</key><string>NSKeyedArchiver</string><key>$objects</key>"
                             "<array><string>$null</string></array></dict></plist>"),
         "$top"},
        {"top not a dictionary",
         bytesOf(plistHead +
                 "<dict><key>$archiver</key><string>NSKeyedArchiver</string><key>$top</key>"
                 "<string>x</string><key>$objects</key><array><string>$null</string></array></dict></plist>"),
         "$top"},
        {"no objects",
         bytesOf(plistHead + "<dict><key>$archiver</key><string>NSKeyedArchiver</string><key>$top</key>"
                             "<dict/><key>$objects</key><array/></dict></plist>"),
         "$objects"},
        {"objects not a list",
         bytesOf(plistHead + "<dict><key>$archiver</key><string>NSKeyedArchiver</string><key>$top</key>"
                             "<dict/><key>$objects</key><string>$null</string></dict></plist>"),
         "$objects"},
        {"version not a number",
         bytesOf(plistHead + "<dict><key>$archiver</key><string>NSKeyedArchiver</string><key>$version</key>"
                             "<string>1</string></dict></plist>"),
         "$version"},
        {"deep nesting", bytesOf(deep), "nested too deeply"},
        {"huge dictionary", bytesOf(wide), "too many keys"},
        {"bad trailer", badTrailer, "damaged"},
        {"bad top object", badReference, "damaged"},
    };
    // Each case must be refused, and its error must contain the given phrase; only the phrase is
    // checked, not the full message.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(KeyedUnarchiver::open(c.data, &error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

TEST(KeyedArchiveTest, BinaryListThatContainsItselfIsRefused) {
    // bplist00, one array (object 0) whose only element is object 0.
    Bytes data = bytesOf("bplist00");
    data.insert(data.end(), {0xa1, 0x00}); // array of one reference: object 0
    data.push_back(0x08);                  // offset table: object 0 at 8
    // The binary trailer is 32 bytes. Fields left zero make object 0 the top object.
    Bytes trailer(32, 0);
    trailer[6] = 1;   // offset size
    trailer[7] = 1;   // reference size
    trailer[15] = 1;  // one object
    trailer[31] = 10; // offset table at 10
    data.insert(data.end(), trailer.begin(), trailer.end());
    std::string error;
    EXPECT_FALSE(plist::read(data, &error));
    // plist::read itself refuses the cycle, without any keyed-archive check.
    EXPECT_NE(error.find("contains itself"), std::string::npos) << error;
}

TEST(KeyedArchiveTest, DamagedObjectsDecodeAsNullAndRecordAnError) {
    struct Case {
        std::string name;
        std::string objects;
        std::string message;
    };
    const std::string arrayClass = classDescription("NSArray");
    const std::string dictClass = classDescription("NSDictionary");
    std::string deepObjects;
    // 1 -> 2 -> ... -> 1500, each an array holding the next.
    for (int i = 1; i <= 1500; ++i)
        deepObjects += "<dict><key>$class</key>" + uid(1501) + "<key>NS.objects</key><array>" +
                       (i < 1500 ? uid(i + 1) : std::string()) + "</array></dict>";
    // The NSArray description lands at index 1501, after the 1500 arrays, so every link in the
    // chain names it.
    deepObjects += arrayClass;
    const std::vector<Case> cases = {
        {"reference out of range", "<string>x</string>", "past the end"},
        {"class is not a description", "<dict><key>$class</key>" + uid(2) + "</dict><string>NSArray</string>",
         "class description"},
        {"no class", "<dict><key>NS.objects</key><array/></dict>", "no class"},
        {"objects not a list",
         "<dict><key>$class</key>" + uid(2) + "<key>NS.objects</key><string>x</string></dict>" + arrayClass,
         "NS.objects"},
        {"keys and objects differ",
         "<dict><key>$class</key>" + uid(2) + "<key>NS.keys</key><array>" + uid(3) +
             "</array><key>NS.objects</key><array/></dict>" + dictClass + "<string>k</string>",
         "differ in length"},
        {"array contains itself",
         "<dict><key>$class</key>" + uid(2) + "<key>NS.objects</key><array>" + uid(1) + "</array></dict>" +
             arrayClass,
         "contains itself"},
        {"date without time", "<dict><key>$class</key>" + uid(2) + "</dict>" + classDescription("NSDate"),
         "NSDate"},
        {"object of a wrong type", "<array/>", "type"},
        {"deep nesting", deepObjects, "nested too deeply"},
    };
    for (const Case& c : cases) {
        // Only the out-of-range case points root past the end; every other case points at object
        // 1.
        const std::string top =
            c.name == "reference out of range" ? "<key>root</key>" + uid(99) : "<key>root</key>" + uid(1);
        auto reader = openOrFail(handArchive(c.objects, top));
        ASSERT_TRUE(reader) << c.name;
        const ArchiveValue v = reader->decodeObject("root");
        // The deep chain and the self-containing array are not required to decode as null; the
        // error is checked for every case.
        if (c.name != "deep nesting" && c.name != "array contains itself") {
            EXPECT_TRUE(v.isNull()) << c.name;
        }
        // Damage marks the opened reader as failed rather than refusing the whole archive.
        EXPECT_TRUE(reader->failed()) << c.name;
        EXPECT_NE(reader->error().find(c.message), std::string::npos) << c.name << ": " << reader->error();
    }
}

TEST(KeyedArchiveTest, UnknownClassesDecodeAsNullWithoutAnError) {
    auto reader =
        openOrFail(handArchive("<dict><key>$class</key>" + uid(2) + "</dict>" + classDescription("Mystery")));
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->decodeObject("root").isNull());
    // Decoding the same key a second time still gives null and does not mark failure.
    EXPECT_TRUE(reader->decodeObject("root").isNull());
    EXPECT_FALSE(reader->failed());
    // The name is listed once although it was decoded twice.
    EXPECT_EQ(reader->unknownClasses(), std::vector<std::string>{"Mystery"});
}

TEST(KeyedArchiveTest, FinishedArchiverWritesNothingMore) {
    KeyedArchiver coder;
    coder.encodeInt("a", 1);
    EXPECT_FALSE(coder.finishBinary().empty());
    // After a finish, further encoding is ignored and both finish calls return empty.
    coder.encodeInt("b", 2);
    EXPECT_TRUE(coder.finishBinary().empty());
    EXPECT_TRUE(coder.finishXml().empty());
}

TEST(PropertyListTest, PlainValuesRoundTripInXmlAndBinary) {
    const ArchiveValue root(ArchiveValue::Dictionary{
        {"name", "Tallymere <&>"},
        {"count", std::int64_t{-42}},
        {"price", 644.3},
        {"done", true},
        {"blob", ArchiveValue::fromData({0, 255, 7})},
        {"when", ArchiveDate{100}},
        {"list", ArchiveValue::Array{1, "two", ArchiveValue::Dictionary{{"x", 0.5}}}},
    });
    // The root holds data and a date, so writeXml goes through the libplist writer here.
    const std::string xml = plist::writeXml(root);
    EXPECT_NE(xml.find("<real>644.3</real>"), std::string::npos) << xml;
    // ArchiveDate{100} is 100 seconds after the reference date, which prints as 00:01:40.
    EXPECT_NE(xml.find("<date>2001-01-01T00:01:40Z</date>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<string>Tallymere &lt;&amp;&gt;</string>"), std::string::npos) << xml;
    // Both the XML text and the binary bytes must read back to the same tree.
    for (const Bytes& data : {bytesOf(xml), plist::writeBinary(root)}) {
        std::string error;
        auto back = plist::read(data, &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, root);
    }
}

TEST(PropertyListTest, NonFiniteRealsRoundTrip) {
    const double inf = std::numeric_limits<double>::infinity();
    // Every item is a plain real, so writeXml writes this text itself.
    const ArchiveValue root(ArchiveValue::Array{inf, -inf, std::nan(""), 1e308, 0.0});
    const std::string xml = plist::writeXml(root);
    EXPECT_NE(xml.find("<real>+infinity</real>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<real>nan</real>"), std::string::npos) << xml;
    for (const Bytes& data : {bytesOf(xml), plist::writeBinary(root)}) {
        auto back = plist::read(data, nullptr);
        ASSERT_TRUE(back);
        const ArchiveValue::Array& a = back->toArray();
        ASSERT_EQ(a.size(), 5u);
        EXPECT_EQ(a[0].toReal(), inf);
        EXPECT_EQ(a[1].toReal(), -inf);
        EXPECT_TRUE(std::isnan(a[2].toReal()));
        EXPECT_EQ(a[3].toReal(), 1e308);
        EXPECT_EQ(a[4], ArchiveValue(0.0));
    }
}

TEST(PropertyListTest, DatesBeyondWhatLibplistHoldsAreMovedToTheNearestEnd) {
    // libplist keeps a date's seconds in 32 bits (1932-12-13 to 2069-01-19).
    const std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                            "<date>9999-12-31T00:00:00Z</date><date>1800-01-01T00:00:00Z</date>"
                            "<date>nonsense</date><date>2040-06-01T00:00:00Z</date>"
                            "<!-- <date>1 --><date >3000-01-01T00:00:00Z</date></array></plist>";
    std::string error;
    auto v = plist::read(bytesOf(xml), &error);
    ASSERT_TRUE(v) << error;
    ASSERT_EQ(v->toArray().size(), 5u);
    EXPECT_EQ(v->toArray()[0], ArchiveValue(ArchiveDate{2145830400}));  // 2068-12-31
    EXPECT_EQ(v->toArray()[1], ArchiveValue(ArchiveDate{-2145916800})); // 1933-01-01
    EXPECT_EQ(v->toArray()[2], ArchiveValue(ArchiveDate{-2146003200})); // "1933" alone: 1932-12-31
    EXPECT_EQ(v->toArray()[3], ArchiveValue(ArchiveDate{1243814400}));  // 2040-06-01, as written
    EXPECT_EQ(v->toArray()[4], ArchiveValue(ArchiveDate{2114294400}));  // 2068-01-01

    // A date of 5 seconds is written, then its bytes are overwritten so that the reader meets a
    // value far outside the int32 range.
    Bytes binary = plist::writeBinary(ArchiveValue(ArchiveValue::Array{ArchiveDate{5}}));
    // Replace the date's value (after the 0x33 marker) with 1e12 seconds.
    const auto marker = std::find(binary.begin() + 8, binary.end(), 0x33);
    ASSERT_NE(marker, binary.end());
    const double far = 1e12;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &far, sizeof bits);
    // Binary reals are big-endian, so the most significant byte is written first.
    for (int k = 0; k < 8; ++k)
        marker[1 + k] = static_cast<std::uint8_t>(bits >> (56 - 8 * k));
    v = plist::read(binary, &error);
    ASSERT_TRUE(v) << error;
    // Past the int32 range the reader keeps the largest whole second libplist can hold.
    EXPECT_EQ(v->toArray().at(0), ArchiveValue(ArchiveDate{2147483647}));
}

TEST(PropertyListTest, XmlIsWhatLibplistWrites) {
    const double inf = std::numeric_limits<double>::infinity();
    // A valid two-byte character followed by two bytes that are not UTF-8, to compare how both
    // writers repair the text.
    const std::string bad = "caf\xc3\xa9 \xff\xfe x";
    // The length is given so that the string keeps its embedded NUL.
    const std::string withNul("before\0after", 12);
    const ArchiveValue node(std::static_pointer_cast<Archivable>(std::make_shared<TestNode>()));
    ArchiveValue::Dictionary many;
    // 40 entries over 35 distinct keys, which passes the 32 keys at which XmlText switches to its
    // map, and repeats five keys.
    for (int i = 0; i < 40; ++i)
        many.emplace_back("k" + std::to_string(i % 35), i);
    const ArchiveValue cases[] = {
        ArchiveValue(ArchiveValue::Dictionary{{"a<&>b", "x<y>&z\"q'"}, {"", ""}, {"tab", "a\tb\r\nc\x01"}}),
        ArchiveValue(ArchiveValue::Array{std::int64_t{-1}, std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max(), 0, true, false}),
        ArchiveValue(ArchiveValue::Array{inf, -inf, std::nan(""), -0.0, 0.1, 644.3, 1e300, 5e-324}),
        ArchiveValue(ArchiveValue::Array{ArchiveValue::Array{}, ArchiveValue::Dictionary{},
                                         ArchiveValue::Array{ArchiveValue(), node},
                                         ArchiveValue::Dictionary{{"gone", ArchiveValue()}}}),
        // Keys equal once cut at the NUL or made well-formed: one entry, in the first place.
        ArchiveValue(
            ArchiveValue::Dictionary{{"before", 1}, {bad, withNul}, {withNul, 2}, {"x", bad}, {bad, 3}}),
        ArchiveValue(std::move(many)),
        ArchiveValue("just text"),
        ArchiveValue(7),
        ArchiveValue(),
        node,
        ArchiveValue(ArchiveValue::Array{
            ArchiveValue::Array{ArchiveValue::Dictionary{{"deep", ArchiveValue::Array{1}}}}}),
    };
    // Both writers must give byte-identical text. Most cases hold no data or dates, so writeXml
    // uses its own writer for them.
    for (const ArchiveValue& v : cases)
        EXPECT_EQ(plist::writeXml(v), plist::writeXmlWithLibplist(v));
}

TEST(PropertyListTest, NullsAndRecordsAreLeftOut) {
    const ArchiveValue root(ArchiveValue::Array{
        1, ArchiveValue(), ArchiveValue(std::static_pointer_cast<Archivable>(std::make_shared<TestNode>())),
        ArchiveValue::Dictionary{{"gone", ArchiveValue()}, {"kept", "k"}}});
    const ArchiveValue expected(ArchiveValue::Array{1, ArchiveValue::Dictionary{{"kept", "k"}}});
    auto back = plist::read(plist::writeBinary(root), nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, expected);
    back = plist::read(bytesOf(plist::writeXml(root)), nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, expected);
    // A null root writes no bytes at all.
    EXPECT_TRUE(plist::writeBinary(ArchiveValue()).empty());
    // The empty plist element written for a null root does not read back as a value.
    EXPECT_FALSE(plist::read(bytesOf(plist::writeXml(ArchiveValue())), nullptr));
}

TEST(PropertyListTest, ReadsADesktopXmlList) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n"
        "\t<key>Version</key>\n\t<string>2.1</string>\n"
        "\t<key>Build</key>\n\t<integer>210</integer>\n"
        "\t<key>Released</key>\n\t<date>2005-03-01T12:00:00Z</date>\n"
        "\t<!-- a comment -->\n"
        "\t<key>Notes</key>\n\t<array><string>a</string><real>1.5</real><false/></array>\n"
        "</dict>\n</plist>\n";
    std::string error;
    auto v = plist::read(bytesOf(text), &error);
    ASSERT_TRUE(v) << error;
    EXPECT_EQ(*v->find("Version"), ArchiveValue("2.1"));
    EXPECT_EQ(*v->find("Build"), ArchiveValue(210));
    // 2005-03-01T12:00:00Z is 131371200 seconds after 2001-01-01.
    EXPECT_EQ(*v->find("Released"), ArchiveValue(ArchiveDate{131371200}));
    EXPECT_EQ(*v->find("Notes"), ArchiveValue(ArchiveValue::Array{"a", 1.5, false}));
}

} // namespace
