#include "platform/plist/keyedarchive.h"

#include "platform/plist/internal.h"

#include <charconv>
#include <cstring>
#include <unordered_map>

// Objects go straight into the binary writer as they are coded: a record's dictionary is written
// when its coding method returns, text and numbers as soon as they are met.
namespace platform {

namespace {

using plist::internal::BinaryWriter;
using Ref = BinaryWriter::Ref;

constexpr std::uint64_t kUnfilled = ~std::uint64_t{0};

} // namespace

struct KeyedArchiver::Impl {
    BinaryWriter w;
    // The plist object of each archive object; index 0 is "$null". A slot is reserved before an
    // object's contents are coded, so that references back to it (cycles) already have its number.
    std::vector<std::uint64_t> objects;
    bool finished = false;

    // The entries of every dictionary being coded, the innermost last; a frame is where one
    // dictionary's entries begin. The first frame is "$top".
    struct Entry {
        Ref key;
        Ref value;
    };
    std::vector<Entry> entries;
    struct Frame {
        std::size_t first;
        std::int64_t generated = 0;
    };
    std::vector<Frame> frames{{0, 0}};

    std::unordered_map<std::string, std::uint64_t> classes;
    std::unordered_map<const Archivable*, std::uint64_t> records;
    std::unordered_map<const void*, std::uint64_t> containers;
    // The archive object of each text and number written as one, by its plist object: equal
    // values are one plist object, so they are one archive object too.
    std::unordered_map<Ref, std::uint64_t> leaves;
    // Keeps the containers whose addresses identify them alive until the archive is closed.
    std::vector<ArchiveValue> keepAlive;
    std::vector<Ref> generatedKeys; // "$0", "$1" ... as written

    KeyedArchiver* self = nullptr;

    Impl() { objects.push_back(w.string("$null")); }

    std::uint64_t reserve() {
        objects.push_back(kUnfilled);
        return objects.size() - 1;
    }

    // The archive object holding a text or a number, one per distinct value. The "$null" entry
    // is not one of them: a text "$null" is an object of its own, not a nil reference.
    std::uint64_t leafUid(Ref ref) {
        auto [it, added] = leaves.try_emplace(ref, objects.size());
        if (added)
            objects.push_back(ref);
        return it->second;
    }

    Ref uidRef(std::uint64_t uid) { return w.uid(uid); }

    Ref key(std::string_view k) { return w.string(k); }

    Ref generatedKey(std::int64_t n) {
        const auto i = static_cast<std::size_t>(n);
        while (generatedKeys.size() <= i) {
            char text[24] = {'$'};
            const auto r = std::to_chars(text + 1, text + sizeof text, generatedKeys.size());
            generatedKeys.push_back(w.string(std::string_view(text, static_cast<std::size_t>(r.ptr - text))));
        }
        return generatedKeys[i];
    }

    // A dictionary of fixed keys, in the order given.
    Ref dictionary(std::initializer_list<std::pair<std::string_view, Ref>> items) {
        std::vector<Ref> keys;
        std::vector<Ref> values;
        keys.reserve(items.size());
        values.reserve(items.size());
        for (const auto& [k, v] : items) {
            keys.push_back(key(k));
            values.push_back(v);
        }
        return w.dictionary(keys, values);
    }

    std::uint64_t classUid(const std::string& name, const std::vector<std::string>& chain) {
        auto it = classes.find(name);
        if (it != classes.end())
            return it->second;
        std::vector<Ref> names;
        names.reserve(chain.size());
        for (const std::string& c : chain)
            names.push_back(w.string(c));
        const Ref list = w.array(names);
        const Ref d = dictionary({{"$classes", list}, {"$classname", w.string(name)}});
        objects.push_back(d);
        const std::uint64_t uid = objects.size() - 1;
        classes.emplace(name, uid);
        return uid;
    }
    std::uint64_t classUid(const std::string& name) {
        auto it = classes.find(name);
        if (it != classes.end())
            return it->second;
        return classUid(name, plist::internal::foundationChain(name));
    }

    std::uint64_t numberUid(const ArchiveValue& v) {
        switch (v.type()) {
        case ArchiveValue::Type::Bool:
            return leafUid(w.boolean(v.toBool()));
        case ArchiveValue::Type::Integer:
            return leafUid(w.integer(v.toInteger()));
        default:
            return leafUid(w.real(v.toReal()));
        }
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
                return leafUid(w.string(v.toString()));
            const std::uint64_t uid = reserve();
            const Ref text = w.string(v.toString());
            objects[uid] = dictionary({{"NS.string", text}, {"$class", uidRef(classUid(cls))}});
            return uid;
        }
        case T::Data: {
            const Ref data = w.data(v.toData());
            const std::string& cls = v.className();
            if (cls.empty() || cls == "NSData") {
                objects.push_back(data);
                return objects.size() - 1;
            }
            const std::uint64_t uid = reserve();
            objects[uid] = dictionary({{"NS.data", data}, {"$class", uidRef(classUid(cls))}});
            return uid;
        }
        case T::Date: {
            const std::uint64_t uid = reserve();
            const Ref time = w.real(v.toDate().secondsSince2001);
            const Ref cls = uidRef(classUid(v.className().empty() ? "NSDate" : v.className()));
            objects[uid] = dictionary({{"NS.time", time}, {"$class", cls}});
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
            Ref d = 0;
            if (v.type() == T::Array) {
                std::vector<Ref> items;
                items.reserve(v.toArray().size());
                for (const ArchiveValue& item : v.toArray())
                    items.push_back(uidRef(objectUid(item)));
                const Ref list = w.array(items);
                const Ref cls = uidRef(classUid(v.className().empty() ? "NSArray" : v.className()));
                d = dictionary({{"NS.objects", list}, {"$class", cls}});
            } else {
                std::vector<Ref> keys;
                std::vector<Ref> values;
                keys.reserve(v.toDictionary().size());
                values.reserve(v.toDictionary().size());
                for (const auto& [k, item] : v.toDictionary()) {
                    keys.push_back(uidRef(leafUid(w.string(k))));
                    values.push_back(uidRef(objectUid(item)));
                }
                const Ref keyList = w.array(keys);
                const Ref valueList = w.array(values);
                const Ref cls = uidRef(classUid(v.className().empty() ? "NSDictionary" : v.className()));
                d = dictionary({{"NS.keys", keyList}, {"NS.objects", valueList}, {"$class", cls}});
            }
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
            // The record's frame ends here also when its coding method throws; its slot then
            // stays unfilled and is written as "$null".
            struct Close {
                Impl& d;
                std::size_t first;
                ~Close() {
                    d.frames.pop_back();
                    d.entries.resize(first);
                }
            } close{*this, entries.size()};
            frames.push_back({entries.size(), 0});
            record->encodeWithCoder(*self);
            const std::string name = record->archiveClassName();
            std::vector<std::string> chain = ArchiveClassRegistry::classChain(name);
            if (chain.empty())
                chain = {name, "NSObject"};
            set(key("$class"), uidRef(classUid(name, chain)));
            objects[uid] = frameDictionary();
            return uid;
        }
        }
        return 0;
    }

    // Sets a key of the dictionary being coded; a key set again keeps its first place and takes
    // the new value.
    void set(Ref k, Ref value) {
        for (std::size_t i = frames.back().first; i < entries.size(); ++i)
            if (entries[i].key == k) {
                entries[i].value = value;
                return;
            }
        entries.push_back({k, value});
    }

    // Writes the entries of the dictionary being coded.
    Ref frameDictionary() {
        const std::size_t first = frames.back().first;
        std::vector<Ref> keys;
        std::vector<Ref> values;
        keys.reserve(entries.size() - first);
        values.reserve(entries.size() - first);
        for (std::size_t i = first; i < entries.size(); ++i) {
            keys.push_back(entries[i].key);
            values.push_back(entries[i].value);
        }
        return w.dictionary(keys, values);
    }

    // A key as the archive stores it: one more "$" in front of a key that begins with one.
    Ref escapedKey(const std::string& k) {
        if (!k.empty() && k[0] == '$')
            return key(plist::internal::escapeKey(k));
        return key(k);
    }
    Ref nextGeneratedKey() { return generatedKey(frames.back().generated++); }

    Bytes finish() {
        finished = true;
        const Ref top = frameDictionary();
        const Ref null = objects[0];
        std::vector<Ref> list;
        list.reserve(objects.size());
        for (std::uint64_t o : objects)
            list.push_back(o == kUnfilled ? null : static_cast<Ref>(o));
        const Ref objectList = w.array(list);
        const Ref root = dictionary({{"$archiver", w.string(plist::internal::kArchiverName)},
                                     {"$objects", objectList},
                                     {"$top", top},
                                     {"$version", w.integer(plist::internal::kArchiveVersion)}});
        objects.clear();
        entries.clear();
        keepAlive.clear();
        return w.finish(root);
    }
};

KeyedArchiver::KeyedArchiver() : d(std::make_unique<Impl>()) {
    d->self = this;
}
KeyedArchiver::~KeyedArchiver() = default;

void KeyedArchiver::encodeObject(const std::string& key, const ArchiveValue& value) {
    if (d->finished)
        return;
    const Ref k = d->escapedKey(key);
    d->set(k, d->uidRef(d->objectUid(value)));
}

void KeyedArchiver::encodeInt(const std::string& key, std::int64_t value) {
    if (!d->finished)
        d->set(d->escapedKey(key), d->w.integer(value));
}

void KeyedArchiver::encodeDouble(const std::string& key, double value) {
    if (!d->finished)
        d->set(d->escapedKey(key), d->w.real(value));
}

void KeyedArchiver::encodeFloat(const std::string& key, float value) {
    if (!d->finished)
        d->set(d->escapedKey(key), d->w.real(static_cast<double>(value)));
}

void KeyedArchiver::encodeBool(const std::string& key, bool value) {
    if (!d->finished)
        d->set(d->escapedKey(key), d->w.boolean(value));
}

void KeyedArchiver::encodeBytes(const std::string& key, const Bytes& value) {
    if (!d->finished)
        d->set(d->escapedKey(key), d->w.data(value));
}

void KeyedArchiver::encodeObject(const ArchiveValue& value) {
    if (d->finished)
        return;
    const Ref k = d->nextGeneratedKey();
    d->set(k, d->uidRef(d->objectUid(value)));
}

void KeyedArchiver::encodeInt(std::int64_t value) {
    if (!d->finished)
        d->set(d->nextGeneratedKey(), d->w.integer(value));
}

void KeyedArchiver::encodeDouble(double value) {
    if (!d->finished)
        d->set(d->nextGeneratedKey(), d->w.real(value));
}

void KeyedArchiver::encodeFloat(float value) {
    if (!d->finished)
        d->set(d->nextGeneratedKey(), d->w.real(static_cast<double>(value)));
}

void KeyedArchiver::encodeBool(bool value) {
    if (!d->finished)
        d->set(d->nextGeneratedKey(), d->w.boolean(value));
}

Bytes KeyedArchiver::finishBinary() {
    if (d->finished)
        return {};
    return d->finish();
}

std::string KeyedArchiver::finishXml() {
    if (d->finished)
        return {};
    // XML has no shared objects: the binary list is expanded by libplist, which then writes it.
    const Bytes binary = d->finish();
    plist_t root = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(binary.data()), static_cast<std::uint32_t>(binary.size()),
                   &root);
    const plist::internal::OwnedPlist owned(root);
    return root ? plist::internal::toXml(root) : std::string();
}

Bytes KeyedArchiver::archivedData(const ArchiveValue::Dictionary& top) {
    KeyedArchiver coder;
    for (const auto& [key, value] : top)
        coder.encodeObject(key, value);
    return coder.finishBinary();
}

} // namespace platform
