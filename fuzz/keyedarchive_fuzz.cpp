// Feeds any bytes to the keyed archive reader and the property list reader: opens them as an
// archive, decodes every top key with a small tree record registered, walks what comes back and
// writes it out again; then reads them as a plain property list and writes that back too.
#include "platform/plist/keyedarchive.h"
#include "platform/plist/propertylist.h"

#include <cstddef>
#include <cstdint>
#include <unordered_set>

using namespace platform;

namespace {

class FuzzNode;
// Every record made for the current input, so that cycles among them can be broken afterwards.
std::vector<std::shared_ptr<FuzzNode>> made;

class FuzzNode : public Archivable, public std::enable_shared_from_this<FuzzNode> {
public:
    std::string name;
    std::int64_t count = 0;
    double weight = 0;
    std::weak_ptr<FuzzNode> parent;
    ArchiveValue children;
    ArchiveValue first;

    std::string archiveClassName() const override { return "FuzzNode"; }
    void encodeWithCoder(KeyedArchiver& coder) const override {
        coder.encodeObject("name", name);
        coder.encodeInt("count", count);
        coder.encodeDouble("weight", weight);
        coder.encodeObject("parent", ArchiveValue(std::static_pointer_cast<Archivable>(parent.lock())));
        coder.encodeObject("children", children);
        coder.encodeObject(first);
    }
    void initWithCoder(KeyedUnarchiver& coder) override {
        made.push_back(shared_from_this());
        name = coder.decodeObject("name").toString();
        count = coder.decodeInt("count");
        weight = coder.decodeDouble("weight");
        (void)coder.decodeFloat("weight");
        (void)coder.decodeBool("flag");
        (void)coder.decodeBytes("bytes");
        (void)coder.containsValue("$odd");
        parent = coder.decodeObject("parent").toObjectOf<FuzzNode>();
        children = coder.decodeObject("children");
        first = coder.decodeObject();
        (void)coder.decodeInt();
        for (const std::string& key : coder.allKeys())
            (void)coder.decodeObject(key);
    }
};

const RegisterArchivable<FuzzNode> registered("FuzzNode", {"FuzzNode", "NSObject"});

// Every node reached, each shared container and record once.
struct Walker {
    std::unordered_set<const void*> seen;
    std::size_t total = 0;

    void walk(const ArchiveValue& v) {
        ++total;
        switch (v.type()) {
        case ArchiveValue::Type::Array:
            if (seen.insert(&v.toArray()).second)
                for (const ArchiveValue& item : v.toArray())
                    walk(item);
            break;
        case ArchiveValue::Type::Dictionary:
            if (seen.insert(&v.toDictionary()).second)
                for (const auto& [key, item] : v.toDictionary()) {
                    total += key.empty() ? 0 : 1;
                    walk(item);
                }
            break;
        case ArchiveValue::Type::Object:
            if (seen.insert(v.toObject().get()).second) {
                if (auto node = v.toObjectOf<FuzzNode>()) {
                    walk(node->children);
                    walk(node->first);
                }
            }
            break;
        default:
            total += v.toString().size() + v.toData().size() + static_cast<std::size_t>(v.toBool()) +
                     static_cast<std::size_t>(v.toInteger() & 1);
            (void)v.toReal();
            (void)v.toDate();
            break;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes(data, data + size);
    std::string error;
    if (auto coder = KeyedUnarchiver::open(bytes, &error)) {
        Walker walker;
        KeyedArchiver again;
        for (const std::string& key : coder->allKeys()) {
            const ArchiveValue v = coder->decodeObject(key);
            walker.walk(v);
            again.encodeObject(key, v);
        }
        (void)coder->decodeObject();
        (void)coder->failed();
        (void)coder->unknownClasses();
        const Bytes written = again.finishBinary();
        // What was written reads back.
        if (!KeyedUnarchiver::open(written, &error))
            __builtin_trap();
    }
    // Records may hold each other in cycles (a child listed among its own children).
    for (const auto& node : made) {
        node->children = ArchiveValue();
        node->first = ArchiveValue();
    }
    made.clear();
    if (auto value = plist::read(bytes, &error)) {
        const std::string xml = plist::writeXml(*value);
        // The XML writer writes what libplist writes.
        if (xml != plist::writeXmlWithLibplist(*value))
            __builtin_trap();
        const Bytes binary = plist::writeBinary(*value);
        const Bytes xmlBytes(xml.begin(), xml.end());
        // What the writers make must read back.
        if (!plist::read(binary, &error) || !plist::read(xmlBytes, &error))
            __builtin_trap();
    }
    return 0;
}
