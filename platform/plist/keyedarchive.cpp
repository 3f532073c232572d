#include "platform/plist/keyedarchive.h"

#include "platform/plist/internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

namespace platform {

namespace {

constexpr const char* kArchiverName = "NSKeyedArchiver";
constexpr std::uint64_t kArchiveVersion = 100000;
// Nesting of objects while decoding (records, containers); a real document is a few levels deep.
constexpr int kMaxDecodeDepth = 1000;

// The keys a coder writes: a real key beginning with "$" gets one more "$" so that it can not
// collide with "$class" or the generated keys "$0", "$1", ...
std::string escapeKey(const std::string& key) {
    if (!key.empty() && key[0] == '$')
        return "$" + key;
    return key;
}

std::string unescapeKey(const std::string& key) {
    if (key.size() >= 2 && key[0] == '$' && key[1] == '$')
        return key.substr(1);
    return key;
}

float realToFloat(double v) {
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())
        return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// The usual superclass chains of the Foundation classes the archive writes.
std::vector<std::string> foundationChain(const std::string& name) {
    static const std::map<std::string, std::vector<std::string>> chains = {
        {"NSArray", {"NSArray", "NSObject"}},
        {"NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"}},
        {"NSSet", {"NSSet", "NSObject"}},
        {"NSMutableSet", {"NSMutableSet", "NSSet", "NSObject"}},
        {"NSOrderedSet", {"NSOrderedSet", "NSObject"}},
        {"NSMutableOrderedSet", {"NSMutableOrderedSet", "NSOrderedSet", "NSObject"}},
        {"NSDictionary", {"NSDictionary", "NSObject"}},
        {"NSMutableDictionary", {"NSMutableDictionary", "NSDictionary", "NSObject"}},
        {"NSString", {"NSString", "NSObject"}},
        {"NSMutableString", {"NSMutableString", "NSString", "NSObject"}},
        {"NSData", {"NSData", "NSObject"}},
        {"NSMutableData", {"NSMutableData", "NSData", "NSObject"}},
        {"NSDate", {"NSDate", "NSObject"}},
        {"NSNull", {"NSNull", "NSObject"}},
    };
    auto it = chains.find(name);
    if (it != chains.end())
        return it->second;
    std::vector<std::string> chain = ArchiveClassRegistry::classChain(name);
    if (chain.empty())
        chain = {name, "NSObject"};
    return chain;
}

// Leaves a coder's stack of dictionaries balanced even when a record's coding method throws.
template <class T>
struct PopOnExit {
    std::vector<T>& stack;
    ~PopOnExit() { stack.pop_back(); }
};

using plist::internal::OwnedPlist;
using plist::internal::stringOf;

} // namespace

// ---------------------------------------------------------------------------------------------
// ArchiveClassRegistry

namespace {

struct RegistryEntry {
    ArchiveClassRegistry::Factory factory;
    std::vector<std::string> chain;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, RegistryEntry> entries;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

void ArchiveClassRegistry::registerClass(const std::string& name, Factory factory,
                                         std::vector<std::string> classChain) {
    if (classChain.empty())
        classChain = {name, "NSObject"};
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.entries[name] = RegistryEntry{std::move(factory), std::move(classChain)};
}

ArchiveClassRegistry::Factory ArchiveClassRegistry::factory(const std::string& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(name);
    return it == r.entries.end() ? Factory() : it->second.factory;
}

std::vector<std::string> ArchiveClassRegistry::classChain(const std::string& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(name);
    return it == r.entries.end() ? std::vector<std::string>() : it->second.chain;
}

// ---------------------------------------------------------------------------------------------
// KeyedArchiver

struct KeyedArchiver::Impl {
    // Index 0 is "$null"; a slot is reserved (nullptr) before an object's contents are coded, so
    // that references back to it (cycles) already have its number.
    std::vector<plist_t> objects;
    plist_t top = nullptr;
    bool finished = false;

    struct Frame {
        plist_t dict;
        std::int64_t generated = 0;
    };
    std::vector<Frame> frames;

    std::unordered_map<std::string, std::uint64_t> classes;
    std::unordered_map<const Archivable*, std::uint64_t> records;
    std::unordered_map<const void*, std::uint64_t> containers;
    std::unordered_map<std::string, std::uint64_t> strings;
    std::map<std::pair<int, std::int64_t>, std::uint64_t> integers;
    // Keeps the containers whose addresses identify them alive until the archive is closed.
    std::vector<ArchiveValue> keepAlive;

    Impl() {
        objects.push_back(plist_new_string("$null"));
        top = plist_new_dict();
        frames.push_back({top, 0});
    }
    ~Impl() {
        for (plist_t p : objects)
            if (p)
                plist_free(p);
        if (top)
            plist_free(top);
    }

    std::uint64_t add(plist_t node) {
        objects.push_back(node);
        return objects.size() - 1;
    }
    std::uint64_t reserve() {
        objects.push_back(nullptr);
        return objects.size() - 1;
    }

    std::uint64_t classUid(const std::string& name, const std::vector<std::string>& chain) {
        auto it = classes.find(name);
        if (it != classes.end())
            return it->second;
        plist_t d = plist_new_dict();
        plist_t list = plist_new_array();
        for (const std::string& c : chain)
            plist_array_append_item(list, plist_new_string(plist::internal::validUtf8(c).c_str()));
        plist_dict_set_item(d, "$classes", list);
        plist_dict_set_item(d, "$classname", plist_new_string(plist::internal::validUtf8(name).c_str()));
        const std::uint64_t uid = add(d);
        classes.emplace(name, uid);
        return uid;
    }
    std::uint64_t classUid(const std::string& name) { return classUid(name, foundationChain(name)); }

    std::uint64_t stringUid(const std::string& s) {
        auto it = strings.find(s);
        if (it != strings.end())
            return it->second;
        const std::uint64_t uid = add(plist_new_string(plist::internal::validUtf8(s).c_str()));
        strings.emplace(s, uid);
        return uid;
    }

    std::uint64_t numberUid(const ArchiveValue& v) {
        std::pair<int, std::int64_t> key;
        plist_t node = nullptr;
        switch (v.type()) {
        case ArchiveValue::Type::Bool:
            key = {0, v.toBool() ? 1 : 0};
            break;
        case ArchiveValue::Type::Integer:
            key = {1, v.toInteger()};
            break;
        default: {
            const double d = v.toReal();
            std::int64_t bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            key = {2, bits};
            break;
        }
        }
        auto it = integers.find(key);
        if (it != integers.end())
            return it->second;
        switch (key.first) {
        case 0:
            node = plist_new_bool(key.second ? 1 : 0);
            break;
        case 1:
            node = plist_new_uint(static_cast<std::uint64_t>(key.second));
            break;
        default:
            node = plist_new_real(v.toReal());
            break;
        }
        const std::uint64_t uid = add(node);
        integers.emplace(key, uid);
        return uid;
    }

    // Identity of a container: the address of its shared storage, so a container referenced
    // from several places is stored once.
    static const void* containerIdentity(const ArchiveValue& v) {
        if (v.type() == ArchiveValue::Type::Array)
            return &v.toArray();
        if (v.type() == ArchiveValue::Type::Dictionary)
            return &v.toDictionary();
        return nullptr;
    }

    std::uint64_t objectUid(const ArchiveValue& v) {
        using T = ArchiveValue::Type;
        switch (v.type()) {
        case T::Null:
            return 0;
        case T::Bool:
        case T::Integer:
        case T::Real:
            return numberUid(v);
        case T::String: {
            const std::string& cls = v.className();
            if (cls.empty() || cls == "NSString")
                return stringUid(v.toString());
            const std::uint64_t uid = reserve();
            plist_t d = plist_new_dict();
            plist_dict_set_item(d, "NS.string",
                                plist_new_string(plist::internal::validUtf8(v.toString()).c_str()));
            plist_dict_set_item(d, "$class", plist_new_uid(classUid(cls)));
            objects[uid] = d;
            return uid;
        }
        case T::Data: {
            const Bytes& bytes = v.toData();
            plist_t data = plist::internal::newData(bytes);
            const std::string& cls = v.className();
            if (cls.empty() || cls == "NSData")
                return add(data);
            const std::uint64_t uid = reserve();
            plist_t d = plist_new_dict();
            plist_dict_set_item(d, "NS.data", data);
            plist_dict_set_item(d, "$class", plist_new_uid(classUid(cls)));
            objects[uid] = d;
            return uid;
        }
        case T::Date: {
            const std::uint64_t uid = reserve();
            plist_t d = plist_new_dict();
            plist_dict_set_item(d, "NS.time", plist_new_real(v.toDate().secondsSince2001));
            plist_dict_set_item(d, "$class",
                                plist_new_uid(classUid(v.className().empty() ? "NSDate" : v.className())));
            objects[uid] = d;
            return uid;
        }
        case T::Array:
        case T::Dictionary: {
            const void* identity = containerIdentity(v);
            auto it = containers.find(identity);
            if (it != containers.end())
                return it->second;
            const std::uint64_t uid = reserve();
            containers.emplace(identity, uid);
            keepAlive.push_back(v);
            plist_t d = plist_new_dict();
            if (v.type() == T::Array) {
                plist_t list = plist_new_array();
                for (const ArchiveValue& item : v.toArray())
                    plist_array_append_item(list, plist_new_uid(objectUid(item)));
                plist_dict_set_item(d, "NS.objects", list);
            } else {
                plist_t keys = plist_new_array();
                plist_t values = plist_new_array();
                for (const auto& [key, item] : v.toDictionary()) {
                    plist_array_append_item(keys, plist_new_uid(stringUid(key)));
                    plist_array_append_item(values, plist_new_uid(objectUid(item)));
                }
                plist_dict_set_item(d, "NS.keys", keys);
                plist_dict_set_item(d, "NS.objects", values);
            }
            std::string cls = v.className();
            if (cls.empty())
                cls = v.type() == T::Array ? "NSArray" : "NSDictionary";
            plist_dict_set_item(d, "$class", plist_new_uid(classUid(cls)));
            objects[uid] = d;
            return uid;
        }
        case T::Object: {
            const std::shared_ptr<Archivable> record = v.toObject();
            auto it = records.find(record.get());
            if (it != records.end())
                return it->second;
            const std::uint64_t uid = reserve();
            records.emplace(record.get(), uid);
            keepAlive.push_back(v);
            plist_t d = plist_new_dict();
            objects[uid] = d;
            {
                frames.push_back({d, 0});
                const PopOnExit<Frame> pop{frames};
                record->encodeWithCoder(owner());
            }
            const std::string name = record->archiveClassName();
            std::vector<std::string> chain = ArchiveClassRegistry::classChain(name);
            if (chain.empty())
                chain = {name, "NSObject"};
            plist_dict_set_item(d, "$class", plist_new_uid(classUid(name, chain)));
            return uid;
        }
        }
        return 0;
    }

    void set(const std::string& key, plist_t node) {
        if (finished) {
            plist_free(node);
            return;
        }
        plist_dict_set_item(frames.back().dict, plist::internal::validUtf8(key).c_str(), node);
    }
    std::string nextGeneratedKey() { return "$" + std::to_string(frames.back().generated++); }

    KeyedArchiver* self = nullptr;
    KeyedArchiver& owner() { return *self; }

    plist_t close() {
        finished = true;
        plist_t root = plist_new_dict();
        plist_dict_set_item(root, "$archiver", plist_new_string(kArchiverName));
        plist_t list = plist_new_array();
        for (plist_t& p : objects) {
            plist_array_append_item(list, p ? p : plist_new_string("$null"));
            p = nullptr;
        }
        plist_dict_set_item(root, "$objects", list);
        plist_dict_set_item(root, "$top", top);
        top = nullptr;
        plist_dict_set_item(root, "$version", plist_new_uint(kArchiveVersion));
        objects.clear();
        keepAlive.clear();
        return root;
    }
};

KeyedArchiver::KeyedArchiver() : d(std::make_unique<Impl>()) {
    d->self = this;
}
KeyedArchiver::~KeyedArchiver() = default;

void KeyedArchiver::encodeObject(const std::string& key, const ArchiveValue& value) {
    if (d->finished)
        return;
    d->set(escapeKey(key), plist_new_uid(d->objectUid(value)));
}

void KeyedArchiver::encodeInt(const std::string& key, std::int64_t value) {
    d->set(escapeKey(key), plist_new_uint(static_cast<std::uint64_t>(value)));
}

void KeyedArchiver::encodeDouble(const std::string& key, double value) {
    d->set(escapeKey(key), plist_new_real(value));
}

void KeyedArchiver::encodeFloat(const std::string& key, float value) {
    d->set(escapeKey(key), plist_new_real(static_cast<double>(value)));
}

void KeyedArchiver::encodeBool(const std::string& key, bool value) {
    d->set(escapeKey(key), plist_new_bool(value ? 1 : 0));
}

void KeyedArchiver::encodeBytes(const std::string& key, const Bytes& value) {
    d->set(escapeKey(key), plist::internal::newData(value));
}

void KeyedArchiver::encodeObject(const ArchiveValue& value) {
    if (d->finished)
        return;
    const std::string key = d->nextGeneratedKey();
    d->set(key, plist_new_uid(d->objectUid(value)));
}

void KeyedArchiver::encodeInt(std::int64_t value) {
    if (!d->finished)
        d->set(d->nextGeneratedKey(), plist_new_uint(static_cast<std::uint64_t>(value)));
}

void KeyedArchiver::encodeDouble(double value) {
    if (!d->finished)
        d->set(d->nextGeneratedKey(), plist_new_real(value));
}

void KeyedArchiver::encodeFloat(float value) {
    if (!d->finished)
        d->set(d->nextGeneratedKey(), plist_new_real(static_cast<double>(value)));
}

void KeyedArchiver::encodeBool(bool value) {
    if (!d->finished)
        d->set(d->nextGeneratedKey(), plist_new_bool(value ? 1 : 0));
}

Bytes KeyedArchiver::finishBinary() {
    if (d->finished)
        return {};
    OwnedPlist root(d->close());
    return plist::internal::toBinary(root.get());
}

std::string KeyedArchiver::finishXml() {
    if (d->finished)
        return {};
    OwnedPlist root(d->close());
    return plist::internal::toXml(root.get());
}

Bytes KeyedArchiver::archivedData(const ArchiveValue::Dictionary& top) {
    KeyedArchiver coder;
    for (const auto& [key, value] : top)
        coder.encodeObject(key, value);
    return coder.finishBinary();
}

// ---------------------------------------------------------------------------------------------
// KeyedUnarchiver

struct KeyedUnarchiver::Impl {
    OwnedPlist root;
    std::vector<plist_t> objects;

    enum class State : std::uint8_t { New, InProgress, Done };
    std::vector<State> state;
    std::vector<ArchiveValue> decoded;

    struct ClassInfo {
        bool valid = false;
        std::vector<std::string> names; // "$classname" first, then "$classes"
    };
    std::unordered_map<std::uint64_t, ClassInfo> classInfo;

    struct Frame {
        plist_t dict;
        std::int64_t generated = 0;
    };
    std::vector<Frame> frames;
    int depth = 0;

    std::string error;
    std::vector<std::string> unknown;
    std::set<std::string> unknownSet;

    KeyedUnarchiver* self = nullptr;

    void fail(const std::string& message) {
        if (error.empty())
            error = message;
    }

    // A UID node, or the XML form <dict><key>CF$UID</key><integer>N</integer></dict>.
    static bool asUid(plist_t node, std::uint64_t& uid) {
        if (!node)
            return false;
        const plist_type t = plist_get_node_type(node);
        if (t == PLIST_UID) {
            plist_get_uid_val(node, &uid);
            return true;
        }
        if (t == PLIST_DICT && plist_dict_get_size(node) == 1) {
            plist_t v = plist_dict_get_item(node, "CF$UID");
            if (v && plist_get_node_type(v) == PLIST_UINT) {
                plist_get_uint_val(v, &uid);
                return true;
            }
        }
        return false;
    }

    const ClassInfo& classOf(std::uint64_t uid) {
        auto it = classInfo.find(uid);
        if (it != classInfo.end())
            return it->second;
        ClassInfo info;
        plist_t node = uid < objects.size() ? objects[uid] : nullptr;
        if (node && plist_get_node_type(node) == PLIST_DICT) {
            plist_t name = plist_dict_get_item(node, "$classname");
            if (name && plist_get_node_type(name) == PLIST_STRING) {
                info.valid = true;
                info.names.push_back(stringOf(name));
                plist_t chain = plist_dict_get_item(node, "$classes");
                if (chain && plist_get_node_type(chain) == PLIST_ARRAY) {
                    const std::uint32_t count = plist_array_get_size(chain);
                    plist_array_iter iter = nullptr;
                    plist_array_new_iter(chain, &iter);
                    for (std::uint32_t i = 0; i < count; ++i) {
                        plist_t item = nullptr;
                        plist_array_next_item(chain, iter, &item);
                        if (item && plist_get_node_type(item) == PLIST_STRING)
                            info.names.push_back(stringOf(item));
                    }
                    free(iter);
                }
            }
        }
        return classInfo.emplace(uid, std::move(info)).first->second;
    }

    // The UIDs of an "NS.objects" or "NS.keys" array; false when it is not an array of UIDs.
    bool uidList(plist_t dict, const char* key, std::vector<std::uint64_t>& out) {
        plist_t list = plist_dict_get_item(dict, key);
        if (!list || plist_get_node_type(list) != PLIST_ARRAY)
            return false;
        const std::uint32_t count = plist_array_get_size(list);
        out.reserve(count);
        plist_array_iter iter = nullptr;
        plist_array_new_iter(list, &iter);
        bool ok = true;
        for (std::uint32_t i = 0; i < count; ++i) {
            plist_t item = nullptr;
            plist_array_next_item(list, iter, &item);
            std::uint64_t uid = 0;
            if (!asUid(item, uid)) {
                ok = false;
                break;
            }
            out.push_back(uid);
        }
        free(iter);
        return ok;
    }

    // A plain value stored directly in a dictionary (an inline scalar, text or data).
    static ArchiveValue inlineValue(plist_t node) {
        return plist::internal::scalarOf(node, {}).value_or(ArchiveValue());
    }

    ArchiveValue decodeUid(std::uint64_t uid) {
        if (uid == 0)
            return {};
        if (uid >= objects.size()) {
            fail("A reference points past the end of the archive's objects.");
            return {};
        }
        switch (state[uid]) {
        case State::Done:
            return decoded[uid];
        case State::InProgress:
            // Only records are registered before their contents are decoded; a container that
            // (directly or not) contains itself has no value to return.
            fail("A container of the archive contains itself.");
            return {};
        case State::New:
            break;
        }
        if (depth >= kMaxDecodeDepth) {
            fail("The archive's objects are nested too deeply.");
            return {};
        }
        ++depth;
        state[uid] = State::InProgress;
        ArchiveValue value = decodeNode(uid, objects[uid]);
        --depth;
        if (state[uid] == State::InProgress) {
            decoded[uid] = value;
            state[uid] = State::Done;
        }
        return decoded[uid];
    }

    ArchiveValue decodeNode(std::uint64_t uid, plist_t node) {
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN:
        case PLIST_UINT:
        case PLIST_REAL:
        case PLIST_DATA:
            return inlineValue(node);
        case PLIST_STRING: {
            return {stringOf(node)};
        }
        case PLIST_DICT:
            break;
        default:
            fail("An object of the archive has a type the archive does not use.");
            return {};
        }
        std::uint64_t classUid = 0;
        if (!asUid(plist_dict_get_item(node, "$class"), classUid)) {
            fail("An object of the archive has no class.");
            return {};
        }
        const ClassInfo& info = classOf(classUid);
        if (!info.valid) {
            fail("An object's class reference does not lead to a class description.");
            return {};
        }
        for (const std::string& name : info.names) {
            if (auto factory = ArchiveClassRegistry::factory(name))
                return decodeRecord(uid, node, factory);
            if (auto value = decodeFoundation(name, info.names.front(), node))
                return *value;
        }
        if (unknownSet.insert(info.names.front()).second)
            unknown.push_back(info.names.front());
        return {};
    }

    ArchiveValue decodeRecord(std::uint64_t uid, plist_t node, const ArchiveClassRegistry::Factory& factory) {
        std::shared_ptr<Archivable> record = factory();
        if (!record)
            return {};
        // Registered before its contents are read, so a reference back to it (a child's parent)
        // returns this same object.
        decoded[uid] = ArchiveValue(record);
        state[uid] = State::Done;
        frames.push_back({node, 0});
        const PopOnExit<Frame> pop{frames};
        record->initWithCoder(*self);
        return decoded[uid];
    }

    // The Foundation classes the archive knows; nullopt when `name` is not one of them.
    std::optional<ArchiveValue> decodeFoundation(const std::string& name, const std::string& className,
                                                 plist_t node) {
        auto wrongType = [&](const char* what) -> std::optional<ArchiveValue> {
            fail(std::string("An ") + name + " of the archive is damaged (" + what + ").");
            return ArchiveValue();
        };
        if (name == "NSString" || name == "NSMutableString") {
            plist_t s = plist_dict_get_item(node, "NS.string");
            ArchiveValue v;
            if (s && plist_get_node_type(s) == PLIST_STRING) {
                v = ArchiveValue(stringOf(s));
            } else if (plist_t b = plist_dict_get_item(node, "NS.bytes");
                       b && plist_get_node_type(b) == PLIST_DATA) {
                std::uint64_t length = 0;
                const char* p = plist_get_data_ptr(b, &length);
                v = ArchiveValue(p ? std::string(p, length) : std::string());
            } else {
                return wrongType("no text");
            }
            v.setClassName(className);
            return v;
        }
        if (name == "NSData" || name == "NSMutableData") {
            plist_t b = plist_dict_get_item(node, "NS.data");
            if (!b || plist_get_node_type(b) != PLIST_DATA)
                return wrongType("no data");
            ArchiveValue v = inlineValue(b);
            v.setClassName(className);
            return v;
        }
        if (name == "NSNumber") {
            for (const char* key : {"NS.intval", "NS.dblval", "NS.boolval", "NS.number"}) {
                plist_t n = plist_dict_get_item(node, key);
                if (n) {
                    const plist_type t = plist_get_node_type(n);
                    if (t == PLIST_UINT || t == PLIST_REAL || t == PLIST_BOOLEAN)
                        return inlineValue(n);
                }
            }
            return wrongType("no number");
        }
        if (name == "NSDate") {
            plist_t t = plist_dict_get_item(node, "NS.time");
            if (!t)
                return wrongType("no time");
            const plist_type type = plist_get_node_type(t);
            if (type != PLIST_REAL && type != PLIST_UINT)
                return wrongType("the time is not a number");
            ArchiveValue v(ArchiveDate{inlineValue(t).toReal()});
            if (className != "NSDate")
                v.setClassName(className);
            return v;
        }
        if (name == "NSNull")
            return ArchiveValue();
        if (name == "NSArray" || name == "NSMutableArray" || name == "NSSet" || name == "NSMutableSet" ||
            name == "NSOrderedSet" || name == "NSMutableOrderedSet") {
            std::vector<std::uint64_t> uids;
            if (!uidList(node, "NS.objects", uids))
                return wrongType("NS.objects is not a list of references");
            ArchiveValue::Array items;
            items.reserve(uids.size());
            for (std::uint64_t u : uids)
                items.push_back(decodeUid(u));
            ArchiveValue v(std::move(items));
            if (className != "NSArray")
                v.setClassName(className);
            return v;
        }
        if (name == "NSDictionary" || name == "NSMutableDictionary") {
            std::vector<std::uint64_t> keys;
            std::vector<std::uint64_t> values;
            if (!uidList(node, "NS.keys", keys) || !uidList(node, "NS.objects", values))
                return wrongType("NS.keys or NS.objects is not a list of references");
            if (keys.size() != values.size())
                return wrongType("NS.keys and NS.objects differ in length");
            ArchiveValue::Dictionary entries;
            entries.reserve(keys.size());
            for (std::size_t i = 0; i < keys.size(); ++i) {
                ArchiveValue key = decodeUid(keys[i]);
                if (key.type() != ArchiveValue::Type::String) {
                    fail("A dictionary of the archive has a key that is not a string.");
                    continue;
                }
                entries.emplace_back(key.toString(), decodeUid(values[i]));
            }
            ArchiveValue v(std::move(entries));
            if (className != "NSDictionary")
                v.setClassName(className);
            return v;
        }
        return std::nullopt;
    }

    plist_t lookup(const std::string& escapedKey) const {
        return plist_dict_get_item(frames.back().dict, escapedKey.c_str());
    }

    ArchiveValue valueFor(const std::string& escapedKey) {
        plist_t node = lookup(escapedKey);
        if (!node)
            return {};
        std::uint64_t uid = 0;
        if (asUid(node, uid))
            return decodeUid(uid);
        const plist_type t = plist_get_node_type(node);
        if (t == PLIST_ARRAY || t == PLIST_DICT) {
            fail("A value of the archive is neither a reference nor a plain value.");
            return {};
        }
        return inlineValue(node);
    }

    std::string nextGeneratedKey() { return "$" + std::to_string(frames.back().generated++); }
};

KeyedUnarchiver::KeyedUnarchiver() : d(std::make_unique<Impl>()) {
    d->self = this;
}
KeyedUnarchiver::~KeyedUnarchiver() = default;

std::unique_ptr<KeyedUnarchiver> KeyedUnarchiver::open(const Bytes& data, std::string* error) {
    auto refuse = [&](std::string message) -> std::unique_ptr<KeyedUnarchiver> {
        if (error)
            *error = std::move(message);
        return nullptr;
    };
    std::string why;
    OwnedPlist root = plist::internal::parse(data, &why);
    if (!root)
        return refuse(why);
    if (plist_get_node_type(root.get()) != PLIST_DICT)
        return refuse("The property list is not a keyed archive (its top level is not a dictionary).");
    plist_t archiver = plist_dict_get_item(root.get(), "$archiver");
    if (!archiver || plist_get_node_type(archiver) != PLIST_STRING ||
        plist_string_val_compare(archiver, kArchiverName) != 0)
        return refuse("The property list is not a keyed archive ($archiver is not NSKeyedArchiver).");
    plist_t version = plist_dict_get_item(root.get(), "$version");
    if (version && plist_get_node_type(version) != PLIST_UINT)
        return refuse("The keyed archive is damaged ($version is not a number).");
    plist_t top = plist_dict_get_item(root.get(), "$top");
    if (!top || plist_get_node_type(top) != PLIST_DICT)
        return refuse("The keyed archive is damaged ($top is missing or not a dictionary).");
    plist_t objects = plist_dict_get_item(root.get(), "$objects");
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY || plist_array_get_size(objects) == 0)
        return refuse("The keyed archive is damaged ($objects is missing, empty or not a list).");

    std::unique_ptr<KeyedUnarchiver> coder(new KeyedUnarchiver());
    Impl& d = *coder->d;
    const std::uint32_t count = plist_array_get_size(objects);
    d.objects.reserve(count);
    plist_array_iter iter = nullptr;
    plist_array_new_iter(objects, &iter);
    for (std::uint32_t i = 0; i < count; ++i) {
        plist_t item = nullptr;
        plist_array_next_item(objects, iter, &item);
        if (!item)
            break;
        d.objects.push_back(item);
    }
    free(iter);
    if (d.objects.empty())
        return refuse("The keyed archive is damaged ($objects is empty).");
    d.state.assign(d.objects.size(), Impl::State::New);
    d.decoded.resize(d.objects.size());
    d.frames.push_back({top, 0});
    d.root = std::move(root);
    return coder;
}

bool KeyedUnarchiver::containsValue(const std::string& key) const {
    return d->lookup(escapeKey(key)) != nullptr;
}

ArchiveValue KeyedUnarchiver::decodeObject(const std::string& key) {
    return d->valueFor(escapeKey(key));
}

std::int64_t KeyedUnarchiver::decodeInt(const std::string& key) {
    return d->valueFor(escapeKey(key)).toInteger();
}

double KeyedUnarchiver::decodeDouble(const std::string& key) {
    return d->valueFor(escapeKey(key)).toReal();
}

float KeyedUnarchiver::decodeFloat(const std::string& key) {
    return realToFloat(d->valueFor(escapeKey(key)).toReal());
}

bool KeyedUnarchiver::decodeBool(const std::string& key) {
    return d->valueFor(escapeKey(key)).toBool();
}

Bytes KeyedUnarchiver::decodeBytes(const std::string& key) {
    return d->valueFor(escapeKey(key)).toData();
}

ArchiveValue KeyedUnarchiver::decodeObject() {
    return d->valueFor(d->nextGeneratedKey());
}

std::int64_t KeyedUnarchiver::decodeInt() {
    return d->valueFor(d->nextGeneratedKey()).toInteger();
}

double KeyedUnarchiver::decodeDouble() {
    return d->valueFor(d->nextGeneratedKey()).toReal();
}

float KeyedUnarchiver::decodeFloat() {
    return realToFloat(d->valueFor(d->nextGeneratedKey()).toReal());
}

bool KeyedUnarchiver::decodeBool() {
    return d->valueFor(d->nextGeneratedKey()).toBool();
}

std::vector<std::string> KeyedUnarchiver::allKeys() const {
    std::vector<std::string> keys;
    plist_t dict = d->frames.back().dict;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(dict, &iter);
    for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(dict, iter, &key, &item);
        if (!item) {
            free(key);
            break;
        }
        if (key && std::strcmp(key, "$class") != 0)
            keys.push_back(unescapeKey(key));
        free(key);
    }
    free(iter);
    return keys;
}

bool KeyedUnarchiver::failed() const {
    return !d->error.empty();
}

const std::string& KeyedUnarchiver::error() const {
    return d->error;
}

const std::vector<std::string>& KeyedUnarchiver::unknownClasses() const {
    return d->unknown;
}

} // namespace platform
