#include "platform/plist/keyedarchive.h"

#include "platform/plist/internal.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_map>

// Objects go straight into the binary writer as they are coded: a record's dictionary is written
// when its coding method returns, text and numbers as soon as they are met.
namespace platform {

namespace {

using plist::internal::BinaryWriter;
using plist::internal::LargeVector;
using Ref = BinaryWriter::Ref;

constexpr Ref kUnfilled = ~Ref{0};

// The archive object of each record and container met, by its address: open addressing over a
// flat table, as a document has hundreds of thousands of them.
class IdentityMap {
public:
    IdentityMap() : slots_(1024) {}
    // The object stored for p, or nullptr.
    const std::uint64_t* find(const void* p) const {
        for (std::size_t i = start(p);; i = (i + 1) & mask()) {
            if (!slots_[i].key)
                return nullptr;
            if (slots_[i].key == p)
                return &slots_[i].uid;
        }
    }
    void insert(const void* p, std::uint64_t uid) {
        if ((size_ + 1) * 2 > slots_.size())
            grow();
        place({p, uid});
        ++size_;
    }

private:
    struct Slot {
        const void* key = nullptr;
        std::uint64_t uid = 0;
    };
    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t start(const void* p) const {
        auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
        h = (h ^ (h >> 29)) * 0xbf58476d1ce4e5b9ULL;
        return static_cast<std::size_t>(h ^ (h >> 32)) & mask();
    }
    void place(const Slot& slot) {
        std::size_t i = start(slot.key);
        while (slots_[i].key)
            i = (i + 1) & mask();
        slots_[i] = slot;
    }
    void grow() {
        LargeVector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.key)
                place(slot);
    }
    LargeVector<Slot> slots_;
    std::size_t size_ = 0;
};

} // namespace

struct KeyedArchiver::Impl {
    BinaryWriter w;
    // The plist object of each archive object; index 0 is "$null". A slot is reserved before an
    // object's contents are coded, so that references back to it (cycles) already have its number.
    LargeVector<Ref> objects;
    bool finished = false;

    // The entries of every dictionary being coded, the innermost last; a frame is where one
    // dictionary's entries begin. The first frame is "$top".
    using Entry = BinaryWriter::Pair;
    std::vector<Entry> entries;
    struct Frame {
        std::size_t first;
        std::int64_t generated = 0;
    };
    std::vector<Frame> frames{{0, 0}};

    std::unordered_map<std::string, std::uint64_t> classes;
    // Records and containers by address (both are kept alive, so no two share one).
    IdentityMap identities;
    // The archive object of each text and number written as one, by its plist object, plus one:
    // equal values are one plist object, so they are one archive object too.
    LargeVector<std::uint32_t> leaves;
    // Keeps the records and containers whose addresses identify them alive until the archive
    // is closed.
    std::vector<std::shared_ptr<const void>> keepAlive;
    std::vector<Ref> generatedKeys; // "$0", "$1" ... as written
    // The references of the containers being coded, the innermost last: one list for all of
    // them, so that coding a container allocates nothing of its own.
    std::vector<Ref> pending;

    KeyedArchiver* self = nullptr;

    Impl() {
        objects.push_back(w.string("$null"));
        fixedKeys();
    }

    std::uint64_t reserve() {
        objects.push_back(kUnfilled);
        return objects.size() - 1;
    }

    // The archive object holding a text or a number, one per distinct value. The "$null" entry
    // is not one of them: a text "$null" is an object of its own, not a nil reference.
    std::uint64_t leafUid(Ref ref) {
        if (ref >= leaves.size())
            leaves.resize(std::max<std::size_t>(std::size_t{ref} + 1, leaves.size() * 2), 0);
        if (leaves[ref] == 0) {
            objects.push_back(ref);
            leaves[ref] = static_cast<std::uint32_t>(objects.size());
        }
        return leaves[ref] - 1;
    }

    Ref uidRef(std::uint64_t uid) { return w.uid(uid); }

    Ref key(std::string_view k) { return w.string(k); }
    // The keys every container and record writes, written once.
    Ref classKey = 0, objectsKey = 0, keysKey = 0;
    void fixedKeys() {
        classKey = key("$class");
        objectsKey = key("NS.objects");
        keysKey = key("NS.keys");
    }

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
        Entry pairs[4];
        std::size_t n = 0;
        for (const auto& [k, v] : items)
            pairs[n++] = {key(k), v};
        return w.dictionary(std::span<const Entry>(pairs, n));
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
    // The class of a container or text: the one it names, or its usual one.
    std::uint64_t classUid(const std::string& name, const char* usual) {
        return classUid(name.empty() ? std::string(usual) : name);
    }
    // A record's class: its chain is asked of the registry only the first time.
    std::uint64_t recordClassUid(const std::string& name) {
        auto it = classes.find(name);
        if (it != classes.end())
            return it->second;
        std::vector<std::string> chain = ArchiveClassRegistry::classChain(name);
        if (chain.empty())
            chain = {name, "NSObject"};
        return classUid(name, chain);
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
            if (const std::uint64_t* known = identities.find(identity))
                return *known;
            const std::uint64_t uid = reserve();
            identities.insert(identity, uid);
            if (v.type() == T::Array)
                keepAlive.push_back(v.sharedArray());
            else
                keepAlive.push_back(v.sharedDictionary());
            Ref d = 0;
            // Items (a dictionary's keys, then its values) go onto the pending list; what an item
            // pushes there while it is coded is gone again when it returns.
            const std::size_t first = pending.size();
            auto items = [&](std::size_t from, std::size_t count) {
                return std::span<const Ref>(pending.data() + from, count);
            };
            if (v.type() == T::Array) {
                const std::size_t n = v.toArray().size();
                for (const ArchiveValue& item : v.toArray()) {
                    const Ref ref = uidRef(objectUid(item));
                    pending.push_back(ref);
                }
                const Ref list = w.array(items(first, n));
                pending.resize(first);
                const Ref cls = uidRef(classUid(v.className(), "NSArray"));
                const Ref keys[] = {objectsKey, classKey};
                const Ref values[] = {list, cls};
                d = w.dictionary(keys, values);
            } else {
                const std::size_t n = v.toDictionary().size();
                for (const auto& entry : v.toDictionary()) {
                    const Ref ref = uidRef(leafUid(w.string(entry.first)));
                    pending.push_back(ref);
                }
                for (const auto& entry : v.toDictionary()) {
                    const Ref ref = uidRef(objectUid(entry.second));
                    pending.push_back(ref);
                }
                const Ref keyList = w.array(items(first, n));
                const Ref valueList = w.array(items(first + n, n));
                pending.resize(first);
                const Ref cls = uidRef(classUid(v.className(), "NSDictionary"));
                const Ref keys[] = {keysKey, objectsKey, classKey};
                const Ref values[] = {keyList, valueList, cls};
                d = w.dictionary(keys, values);
            }
            objects[uid] = d;
            return uid;
        }
        case T::Object: {
            std::shared_ptr<Archivable> record = v.toObject();
            if (const std::uint64_t* known = identities.find(record.get()))
                return *known;
            const std::uint64_t uid = reserve();
            identities.insert(record.get(), uid);
            Archivable& coded = *record;
            keepAlive.push_back(std::move(record));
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
            coded.encodeWithCoder(*self);
            set(classKey, uidRef(recordClassUid(coded.archiveClassName())));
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
        return w.dictionary(std::span<const Entry>(entries.data() + first, entries.size() - first));
    }

    // A key as the archive stores it: one more "$" in front of a key that begins with one.
    Ref escapedKey(std::string_view k) {
        if (!k.empty() && k[0] == '$')
            return key(plist::internal::escapeKey(k));
        return key(k);
    }
    Ref nextGeneratedKey() { return generatedKey(frames.back().generated++); }

    Bytes finish() {
        BinaryWriter::BytesSink into;
        finish(into);
        return std::move(into.bytes);
    }

    bool finish(BinaryWriter::Sink& sink) {
        finished = true;
        const Ref top = frameDictionary();
        const Ref null = objects[0];
        std::vector<Ref> list;
        list.reserve(objects.size());
        for (Ref o : objects)
            list.push_back(o == kUnfilled ? null : o);
        const Ref objectList = w.array(list);
        const Ref root = dictionary({{"$archiver", w.string(plist::internal::kArchiverName)},
                                     {"$objects", objectList},
                                     {"$top", top},
                                     {"$version", w.integer(plist::internal::kArchiveVersion)}});
        LargeVector<Ref>().swap(objects);
        LargeVector<std::uint32_t>().swap(leaves);
        entries.clear();
        keepAlive.clear();
        list = {};
        return w.finish(root, sink);
    }
};

KeyedArchiver::KeyedArchiver() : d(std::make_unique<Impl>()) {
    d->self = this;
}
KeyedArchiver::~KeyedArchiver() = default;

void KeyedArchiver::encodeObject(std::string_view key, const ArchiveValue& value) {
    if (d->finished)
        return;
    const Ref k = d->escapedKey(key);
    d->set(k, d->uidRef(d->objectUid(value)));
}

void KeyedArchiver::encodeInt(std::string_view key, std::int64_t value) {
    if (!d->finished)
        d->set(d->escapedKey(key), d->w.integer(value));
}

void KeyedArchiver::encodeDouble(std::string_view key, double value) {
    if (!d->finished)
        d->set(d->escapedKey(key), d->w.real(value));
}

void KeyedArchiver::encodeFloat(std::string_view key, float value) {
    if (!d->finished)
        d->set(d->escapedKey(key), d->w.real(static_cast<double>(value)));
}

void KeyedArchiver::encodeBool(std::string_view key, bool value) {
    if (!d->finished)
        d->set(d->escapedKey(key), d->w.boolean(value));
}

void KeyedArchiver::encodeBytes(std::string_view key, const Bytes& value) {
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

bool KeyedArchiver::finishBinary(const std::function<void(std::size_t)>& begin,
                                 const std::function<bool(std::span<const std::uint8_t>)>& write) {
    if (d->finished)
        return false;
    struct Through : BinaryWriter::Sink {
        const std::function<void(std::size_t)>& onBegin;
        const std::function<bool(std::span<const std::uint8_t>)>& onWrite;
        Through(const std::function<void(std::size_t)>& b,
                const std::function<bool(std::span<const std::uint8_t>)>& w)
            : onBegin(b), onWrite(w) {}
        void begin(std::size_t total) override {
            if (onBegin)
                onBegin(total);
        }
        bool write(std::span<const std::uint8_t> bytes) override { return onWrite(bytes); }
    } through(begin, write);
    return d->finish(through);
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
