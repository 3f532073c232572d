#include "platform/plist/keyedarchive.h"

#include "platform/plist/internal.h"

#include <cstring>
#include <map>
#include <unordered_map>

namespace platform {

using plist::internal::escapeKey;
using plist::internal::foundationChain;
using plist::internal::kArchiverName;
using plist::internal::kArchiveVersion;
using plist::internal::OwnedPlist;
using plist::internal::PopOnExit;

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

} // namespace platform
