/*
 * Decodes NSKeyedArchiver property lists into ArchiveValue results for a keyed coder. open checks
 * the input, then reads a binary list in place (BinarySource) or goes through a libplist tree
 * (TreeSource), and wraps either one in Decoder<Source>. start validates the top-level keys and
 * counts references before any object is decoded. Each KeyedUnarchiver call escapes its key, looks
 * it up in the current frame and follows UIDs into $objects. Registered classes are built through
 * their factory and read with initWithCoder on a new frame; Foundation classes become plain
 * values. The first error is kept, and decoding goes on after it.
 */
#include "platform/plist/keyedarchive.h"

#include "platform/plist/internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>

// The decoder is written once over the two ways of reaching a property list's objects: a binary
// list is read in place (BinarySource), an XML list through the tree libplist builds
// (TreeSource). The tree also reads binary lists when asked, so the two can be compared.
namespace platform {

namespace {

using plist::internal::BinaryPlist;
using plist::internal::OwnedPlist;

// Nesting of objects while decoding (records, containers); a real document is a few levels deep.
constexpr int kMaxDecodeDepth = 1000;

// A finite double beyond float's range becomes a signed infinity instead of going through
// static_cast, which the language leaves undefined for out-of-range finite values. For example,
// 1e39 gives +inf and -1e39 gives -inf. NaN, infinities and in-range values are passed to the cast
// and rounded to the nearest float.
float realToFloat(double v) {
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())
        return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// The common set of types both sources map onto. Anything else is Other, which decodeNode rejects.
enum class Kind : std::uint8_t { Other, Bool, Integer, Real, String, Data, Date, Uid, Array, Dict };

// The tree libplist builds. Its dictionaries answer the first of equal keys, as the binary
// reader does.
class TreeSource {
public:
    using Node = plist_t;

    // The source owns the tree, and every Node it hands out points into that tree, so nodes live
    // only as long as this object.
    explicit TreeSource(OwnedPlist root) : root_(std::move(root)) {}

    Node root() const { return root_.get(); }
    static bool valid(Node n) { return n != nullptr; }

    // Node types without a match here map to Other.
    static Kind kind(Node n) {
        switch (plist_get_node_type(n)) {
        case PLIST_BOOLEAN:
            return Kind::Bool;
        case PLIST_UINT:
            return Kind::Integer;
        case PLIST_REAL:
            return Kind::Real;
        case PLIST_STRING:
            return Kind::String;
        case PLIST_DATA:
            return Kind::Data;
        case PLIST_DATE:
            return Kind::Date;
        case PLIST_UID:
            return Kind::Uid;
        case PLIST_ARRAY:
            return Kind::Array;
        case PLIST_DICT:
            return Kind::Dict;
        default:
            return Kind::Other;
        }
    }

    // Returns null for anything that is not a dictionary, so callers may pass any node. The key is
    // copied into a std::string because libplist needs a null-terminated string and a string_view
    // need not end in one.
    static Node find(Node dict, std::string_view key) {
        if (plist_get_node_type(dict) != PLIST_DICT)
            return nullptr;
        return plist_dict_get_item(dict, std::string(key).c_str());
    }

    // Zero for every node that is not an array or dictionary.
    static std::size_t size(Node n) {
        if (plist_get_node_type(n) == PLIST_ARRAY)
            return plist_array_get_size(n);
        if (plist_get_node_type(n) == PLIST_DICT)
            return plist_dict_get_size(n);
        return 0;
    }

    // The callback returns a bool. setObjects and uidList return false to stop at the first bad
    // item, as BinarySource::forEachItem does.
    template <class F>
    static void forEachItem(Node array, F&& f) {
        plist::internal::forEachItem(array, f);
    }

    // f(key, value) for each entry of a dictionary; the key is null when libplist gives none.
    template <class F>
    static void forEachEntry(Node dict, F&& f) {
        // Always continues, so every entry is visited; f's own result plays no part.
        plist::internal::forEachEntry(dict, [&](const char* key, plist_t item) {
            f(key, item);
            return true;
        });
    }

    // Entries without a key are skipped, so allKeys never sees them.
    template <class F>
    static void forEachKey(Node dict, F&& f) {
        forEachEntry(dict, [&](const char* key, Node) {
            if (key)
                f(std::string_view(key));
        });
    }

    template <class F>
    static void forEachValue(Node dict, F&& f) {
        // Visits values whether or not they have a key.
        forEachEntry(dict, [&](const char*, Node item) { f(item); });
    }

    static std::string text(Node n) { return plist::internal::stringOf(n); }
    static bool textEquals(Node n, std::string_view s) {
        return plist_string_val_compare(n, std::string(s).c_str()) == 0;
    }
    // UID nodes are read through the UID getter and everything else through the unsigned-integer
    // getter. The result is 0 unless the getter writes to it.
    static std::uint64_t integer(Node n) {
        std::uint64_t v = 0;
        if (plist_get_node_type(n) == PLIST_UID)
            plist_get_uid_val(n, &v);
        else
            plist_get_uint_val(n, &v);
        return v;
    }
    // Returns an empty string when libplist returns no pointer.
    static std::string dataText(Node n) {
        std::uint64_t length = 0;
        const char* p = plist_get_data_ptr(n, &length);
        return p ? std::string(p, length) : std::string();
    }
    // Arrays, dictionaries and other types the scalar helper does not return become an empty
    // ArchiveValue through value_or.
    static ArchiveValue inlineValue(Node n) {
        return plist::internal::scalarOf(n, {}).value_or(ArchiveValue());
    }

    // Copies the item pointers so that object(i) is a plain index. Copying stops at the first null
    // item, so objectCount can be smaller than the array; start checks objectCount again for that
    // reason.
    void setObjects(Node array) {
        objects_.reserve(plist_array_get_size(array));
        forEachItem(array, [&](Node item) {
            if (item)
                objects_.push_back(item);
            return item != nullptr;
        });
    }
    std::size_t objectCount() const { return objects_.size(); }
    // Not bounds-checked. Callers compare i with objectCount first (classOf directly, decodeUid
    // through state.size()).
    Node object(std::size_t i) const { return objects_[i]; }

private:
    OwnedPlist root_;
    std::vector<plist_t> objects_;
};

// A binary property list read in place. A node is an object already located in the bytes.
class BinarySource {
public:
    using Node = BinaryPlist::Object;
    using K = BinaryPlist::Kind;

    // Reads owned_ when it is non-empty and the caller's bytes otherwise. owned_ is declared
    // before plist_, so it is built first and plist_ can take a span of it; swapping the two
    // members would hand plist_ an unconstructed vector.
    BinarySource(std::span<const std::uint8_t> bytes, Bytes owned)
        : owned_(std::move(owned)), plist_(owned_.empty() ? bytes : std::span<const std::uint8_t>(owned_)) {}

    // The root is the object at the trailer's top index.
    Node root() const { return plist_.object(plist_.top()); }
    // find returns a default Node for a missing key, and this is how callers detect that case.
    static bool valid(const Node& n) { return n.kind != K::Invalid; }

    // ASCII and UTF-16 strings both map to String; text hides the difference.
    static Kind kind(const Node& n) {
        switch (n.kind) {
        case K::Bool:
            return Kind::Bool;
        case K::Integer:
            return Kind::Integer;
        case K::Real:
            return Kind::Real;
        case K::Ascii:
        case K::Utf16:
            return Kind::String;
        case K::Data:
            return Kind::Data;
        case K::Date:
            return Kind::Date;
        case K::Uid:
            return Kind::Uid;
        case K::Array:
            return Kind::Array;
        case K::Dict:
            return Kind::Dict;
        case K::Invalid:
            break;
        }
        return Kind::Other;
    }

    // npos from the reader means the key is absent.
    Node find(const Node& dict, std::string_view key) const {
        const std::uint64_t at = plist_.find(dict, key);
        return at == BinaryPlist::npos ? Node() : plist_.object(at);
    }

    // count is the entry count only for arrays and dictionaries. Other kinds use it differently
    // (for data, as its byte length), so they report 0 here.
    static std::size_t size(const Node& n) {
        return n.kind == K::Array || n.kind == K::Dict ? static_cast<std::size_t>(n.count) : 0;
    }

    template <class F>
    void forEachItem(const Node& array, F&& f) const {
        for (std::uint64_t i = 0; i < array.count; ++i)
            if (!f(plist_.object(plist_.ref(array, i))))
                break;
    }

    // In a dictionary's reference list the keys come first, at refs 0 to count-1. An ASCII key is
    // viewed straight in the bytes, and strnlen cuts it at an embedded zero byte. Other keys go
    // through text, which also converts UTF-16. The callback's result is ignored, so every key is
    // visited.
    template <class F>
    void forEachKey(const Node& dict, F&& f) const {
        for (std::uint64_t i = 0; i < dict.count; ++i) {
            const Node key = plist_.object(plist_.ref(dict, i));
            if (key.kind == K::Ascii) {
                const auto* p = reinterpret_cast<const char*>(key.at);
                f(std::string_view(p, strnlen(p, key.count)));
            } else {
                f(std::string_view(plist_.text(key)));
            }
        }
    }

    // The values follow the keys in the reference list. For a dictionary of 3 entries the keys are
    // refs 0, 1 and 2 and the values are refs 3, 4 and 5.
    template <class F>
    void forEachValue(const Node& dict, F&& f) const {
        for (std::uint64_t i = dict.count; i < 2 * dict.count; ++i)
            f(plist_.object(plist_.ref(dict, i)));
    }

    std::string text(const Node& n) const { return plist_.text(n); }
    bool textEquals(const Node& n, std::string_view s) const { return plist_.textEquals(n, s); }
    std::uint64_t integer(const Node& n) const { return plist_.integer(n); }
    static std::string dataText(const Node& n) {
        return n.kind == K::Data ? std::string(reinterpret_cast<const char*>(n.at), n.count) : std::string();
    }

    // The unsigned reading of an integer is converted to signed 64 bits, which wraps: 2^64-1
    // becomes -1. Dates, UIDs and containers give an empty value, as in TreeSource.
    ArchiveValue inlineValue(const Node& n) const {
        switch (n.kind) {
        case K::Bool:
            return ArchiveValue(n.boolean);
        case K::Integer:
            return ArchiveValue(static_cast<std::int64_t>(plist_.integer(n)));
        case K::Real:
            return ArchiveValue(plist_.real(n));
        case K::Ascii:
        case K::Utf16:
            return ArchiveValue(plist_.text(n));
        case K::Data:
            return ArchiveValue::fromData(Bytes(n.at, n.at + n.count));
        default:
            return {};
        }
    }

    // Keeps only the array node. object(i) resolves reference i on each call and is not
    // bounds-checked.
    void setObjects(const Node& array) { objects_ = array; }
    std::size_t objectCount() const { return static_cast<std::size_t>(objects_.count); }
    Node object(std::size_t i) const { return plist_.object(plist_.ref(objects_, i)); }

private:
    Bytes owned_; // the bytes when the reader was handed them to keep
    BinaryPlist plist_;
    Node objects_;
};

// What the public coder calls; the decoder behind it is one of the two below.
class DecoderBase {
public:
    // The interface the public coder talks to, so KeyedUnarchiver needs no knowledge of which
    // Source is underneath.
    virtual ~DecoderBase() = default;
    virtual bool contains(std::string_view escapedKey) = 0;
    virtual ArchiveValue valueFor(std::string_view escapedKey) = 0;
    virtual std::vector<std::string> allKeys() = 0;
    virtual std::int64_t nextGenerated() = 0;

    // Set by open once the coder exists. decodeRecord passes it to initWithCoder, so records read
    // their fields through the public coder.
    KeyedUnarchiver* self = nullptr;
    std::string error;
    // Class names that had neither a factory nor Foundation handling, each listed once in the
    // order first met.
    std::vector<std::string> unknown;

    // The first message wins and later ones are dropped, so error describes the earliest problem.
    // Callers go on decoding after a failure and return empty values where they must.
    void fail(const std::string& message) {
        if (error.empty())
            error = message;
    }
};

// One decoder body serves both sources; every Source call is resolved at compile time.
template <class Source>
class Decoder final : public DecoderBase {
public:
    using Node = typename Source::Node;

    explicit Decoder(Source source) : src(std::move(source)) {}

    // Checks the archive's top level. Returns the reason when it is not a keyed archive.
    std::optional<std::string> start() {
        // The steps run in a fixed order. setObjects must come before state and the use counts are
        // sized from objectCount, and countUses must finish before the first decodeUid, which
        // reads uses. The object-count limit is checked before setObjects reserves memory. A
        // missing $version is accepted, but one that is present must be an integer.
        const Node root = src.root();
        if (Source::kind(root) != Kind::Dict)
            return "The property list is not a keyed archive (its top level is not a dictionary).";
        const Node archiver = src.find(root, "$archiver");
        if (!Source::valid(archiver) || Source::kind(archiver) != Kind::String ||
            !src.textEquals(archiver, plist::internal::kArchiverName))
            return "The property list is not a keyed archive ($archiver is not NSKeyedArchiver).";
        const Node version = src.find(root, "$version");
        if (Source::valid(version) && Source::kind(version) != Kind::Integer)
            return "The keyed archive is damaged ($version is not a number).";
        const Node top = src.find(root, "$top");
        if (!Source::valid(top) || Source::kind(top) != Kind::Dict)
            return "The keyed archive is damaged ($top is missing or not a dictionary).";
        const Node objects = src.find(root, "$objects");
        if (!Source::valid(objects) || Source::kind(objects) != Kind::Array || Source::size(objects) == 0)
            return "The keyed archive is damaged ($objects is missing, empty or not a list).";
        if (Source::size(objects) > plist::internal::kMaxArchiveObjects)
            return "The keyed archive holds too many objects.";
        src.setObjects(objects);
        // TreeSource stops copying at a null item, so a non-empty array can still leave no
        // objects.
        if (src.objectCount() == 0)
            return "The keyed archive is damaged ($objects is empty).";
        state.assign(src.objectCount(), State::New);
        countUses(top);
        // The first frame is $top, so top-level calls look their keys up there.
        frames.push_back({top, 0});
        return std::nullopt;
    }

    // Looks only in the current frame: the record being read inside initWithCoder, otherwise $top.
    bool contains(std::string_view escapedKey) override {
        return Source::valid(src.find(frames.back().dict, escapedKey));
    }

    // References are checked first, so a one-entry dictionary holding an integer CF$UID counts as
    // a reference. Any other array or dictionary stored directly under a key is refused. Scalars
    // are returned as they are stored.
    ArchiveValue valueFor(std::string_view escapedKey) override {
        const Node node = src.find(frames.back().dict, escapedKey);
        if (!Source::valid(node))
            return {};
        std::uint64_t uid = 0;
        if (asUid(node, uid))
            return decodeUid(uid);
        const Kind k = Source::kind(node);
        if (k == Kind::Array || k == Kind::Dict) {
            fail("A value of the archive is neither a reference nor a plain value.");
            return {};
        }
        return src.inlineValue(node);
    }

    // $class is left out, and keys are unescaped so the caller gets them back in the form it would
    // pass to decode.
    std::vector<std::string> allKeys() override {
        std::vector<std::string> keys;
        src.forEachKey(frames.back().dict, [&](std::string_view key) {
            if (key != "$class")
                keys.push_back(plist::internal::unescapeKey(key));
        });
        return keys;
    }

    // Each frame counts on its own from 0, so a record's unkeyed values are "$0", "$1", and so on,
    // whatever its parent used. The post-increment returns the current number, then advances it.
    std::int64_t nextGenerated() override { return frames.back().generated++; }

private:
    // Done: decoded and kept; Released: decoded and handed to its one user, not kept.
    enum class State : std::uint8_t { New, InProgress, Done, Released };

    // How the objects of one class decode, settled the first time the class is met.
    struct ClassInfo {
        bool valid = false;
        std::vector<std::string> names; // "$classname" first, then "$classes"
        std::size_t chosen = 0;         // the first name registered or known; names.size() for none
        ArchiveClassRegistry::Factory factory;
    };

    // dict is where the current keyed lookups happen; generated numbers the unkeyed values read
    // from it.
    struct Frame {
        Node dict;
        std::int64_t generated = 0;
    };

    // A UID, or the form of XML lists <dict><key>CF$UID</key><integer>N</integer></dict>.
    bool asUid(const Node& node, std::uint64_t& uid) const {
        // The CF$UID form must be a dictionary of exactly one entry with an integer value, so a
        // record dictionary that happens to contain CF$UID is not taken for a reference.
        const Kind k = Source::kind(node);
        if (k == Kind::Uid) {
            uid = src.integer(node);
            return true;
        }
        if (k == Kind::Dict && Source::size(node) == 1) {
            const Node v = src.find(node, "CF$UID");
            if (Source::valid(v) && Source::kind(v) == Kind::Integer) {
                uid = src.integer(v);
                return true;
            }
        }
        return false;
    }

    // Exactly the names decodeFoundation handles. Any other name reaching it would fall through to
    // the array branch.
    static bool isFoundation(const std::string& name) {
        static const std::set<std::string, std::less<>> names = {"NSString",
                                                                 "NSMutableString",
                                                                 "NSData",
                                                                 "NSMutableData",
                                                                 "NSNumber",
                                                                 "NSDate",
                                                                 "NSNull",
                                                                 "NSArray",
                                                                 "NSMutableArray",
                                                                 "NSSet",
                                                                 "NSMutableSet",
                                                                 "NSOrderedSet",
                                                                 "NSMutableOrderedSet",
                                                                 "NSDictionary",
                                                                 "NSMutableDictionary"};
        return names.count(name) != 0;
    }

    const ClassInfo& classOf(std::uint64_t uid) {
        // A one-entry cache in front of the map, because consecutive objects often share a class.
        // lastClass is null at first, so the initial UID of 0 cannot produce a false hit.
        if (lastClass && lastClassUid == uid)
            return *lastClass;
        auto it = classInfo.find(uid);
        if (it == classInfo.end()) {
            ClassInfo info;
            // An out-of-range UID or a non-dictionary yields an invalid ClassInfo, which
            // decodeNode reports; it is cached like any other.
            const Node node = uid < src.objectCount() ? src.object(static_cast<std::size_t>(uid)) : Node();
            if (Source::valid(node) && Source::kind(node) == Kind::Dict) {
                const Node name = src.find(node, "$classname");
                if (Source::valid(name) && Source::kind(name) == Kind::String) {
                    info.valid = true;
                    info.names.push_back(src.text(name));
                    const Node chain = src.find(node, "$classes");
                    if (Source::valid(chain) && Source::kind(chain) == Kind::Array)
                        src.forEachItem(chain, [&](const Node& item) {
                            if (Source::kind(item) == Kind::String)
                                info.names.push_back(src.text(item));
                            return true;
                        });
                }
            }
            info.chosen = info.names.size();
            // For example, with names ["Foo", "Bar", "NSArray"] and no factory for Foo or Bar,
            // chosen is 2, and the object decodes as an array carrying the class name "Foo".
            for (std::size_t i = 0; i < info.names.size(); ++i) {
                if (auto factory = ArchiveClassRegistry::factory(info.names[i])) {
                    info.factory = std::move(factory);
                    info.chosen = i;
                    break;
                }
                if (isFoundation(info.names[i])) {
                    info.chosen = i;
                    break;
                }
            }
            it = classInfo.emplace(uid, std::move(info)).first;
        }
        lastClassUid = uid;
        // The pointer stays valid after later inserts, because unordered_map keeps element
        // addresses stable across rehashing.
        lastClass = &it->second;
        return it->second;
    }

    // The UIDs of an "NS.objects" or "NS.keys" array; false when it is not an array of UIDs.
    bool uidList(const Node& dict, std::string_view key, std::vector<std::uint64_t>& out) const {
        // A missing key or a non-array returns false. Iteration stops at the first item that is
        // not a reference and returns false; out may then hold the references read before it.
        const Node list = src.find(dict, key);
        if (!Source::valid(list) || Source::kind(list) != Kind::Array)
            return false;
        out.reserve(Source::size(list));
        bool ok = true;
        src.forEachItem(list, [&](const Node& item) {
            std::uint64_t uid = 0;
            ok = asUid(item, uid);
            if (ok)
                out.push_back(uid);
            return ok;
        });
        return ok;
    }

    // How often each object is referenced, counted up to two, in one pass over the objects
    // before any is decoded. An object referenced once is handed to its one user and not kept:
    // a document's millions of values then need no table of decoded objects, only what is shared
    // (records their children point back to, class descriptions, repeated text) is kept.
    void countUses(const Node& top) {
        uses.assign(src.objectCount(), 0);
        // Saturates at 2, because decodeUid only needs to know "once" or "more than once".
        // Out-of-range UIDs are ignored here and reported when decoded.
        auto use = [&](std::uint64_t uid, int times) {
            if (uid < uses.size())
                uses[uid] = static_cast<std::uint8_t>(std::min(2, uses[uid] + times));
        };
        // Counts a value that is itself a reference, or the references directly inside an array
        // value such as NS.objects or NS.keys. It goes one level deep only.
        auto count = [&](const Node& value, int times) {
            std::uint64_t uid = 0;
            if (asUid(value, uid)) {
                use(uid, times);
            } else if (Source::kind(value) == Kind::Array) {
                src.forEachItem(value, [&](const Node& item) {
                    if (asUid(item, uid))
                        use(uid, times);
                    return true;
                });
            }
        };
        // What "$top" names can be asked for any number of times: always kept.
        src.forEachValue(top, [&](const Node& v) { count(v, 2); });
        // Every dictionary in $objects is scanned, including class descriptions, whose $classes
        // strings add nothing.
        for (std::size_t i = 0; i < src.objectCount(); ++i) {
            const Node o = src.object(i);
            if (Source::kind(o) == Kind::Dict)
                src.forEachValue(o, [&](const Node& v) { count(v, 1); });
        }
        // Reserves room only for the objects that will be kept.
        kept.reserve(static_cast<std::size_t>(std::count(uses.begin(), uses.end(), std::uint8_t{2})));
    }

    ArchiveValue decodeUid(std::uint64_t uid) {
        // UID 0 decodes to an empty value without reading objects[0].
        if (uid == 0)
            return {};
        if (uid >= state.size()) {
            fail("A reference points past the end of the archive's objects.");
            return {};
        }
        switch (state[uid]) {
        case State::Done:
            return kept.at(uid);
        // reading holds only records, so a record met again while its contents are still being
        // read returns the record itself, searching from the innermost. A container met again
        // during its own decoding has no value yet, so it fails.
        case State::InProgress:
            // A record is known before its contents are decoded; a container that (directly or
            // not) contains itself has no value to return.
            for (auto r = reading.rbegin(); r != reading.rend(); ++r)
                if (r->first == uid)
                    return r->second;
            fail("A container of the archive contains itself.");
            return {};
        // Example: object 5 is referenced once. It goes New, then InProgress, then Released and is
        // returned without being stored. A second request decodes it again with uses raised to 2,
        // so it ends Done and stored, and a third request comes from kept.
        case State::Released:
            // Asked for again through its one reference (a record reading one key twice): decoded
            // once more and kept from now on, so that no object is decoded more than twice.
            uses[uid] = 2;
            break;
        case State::New:
            break;
        }
        // When the depth limit is hit, the state is left untouched, so the object can still be
        // decoded from a shallower path.
        if (depth >= kMaxDecodeDepth) {
            fail("The archive's objects are nested too deeply.");
            return {};
        }
        ++depth;
        state[uid] = State::InProgress;
        ArchiveValue value = decodeNode(uid, src.object(static_cast<std::size_t>(uid)));
        --depth;
        // decodeRecord has already stored a shared record and marked it Done. Storing it again
        // here would replace the value children may already point to.
        if (state[uid] == State::Done) // a kept record, kept before its contents were read
            return value;
        if (uses[uid] < 2) {
            state[uid] = State::Released;
            return value;
        }
        state[uid] = State::Done;
        return kept.insert_or_assign(uid, std::move(value)).first->second;
    }

    ArchiveValue decodeNode(std::uint64_t uid, const Node& node) {
        // Scalars placed directly in $objects are returned as they are. Dates, UIDs and arrays
        // cannot stand alone there and are refused.
        switch (Source::kind(node)) {
        case Kind::Bool:
        case Kind::Integer:
        case Kind::Real:
        case Kind::Data:
        case Kind::String:
            return src.inlineValue(node);
        case Kind::Dict:
            break;
        default:
            fail("An object of the archive has a type the archive does not use.");
            return {};
        }
        std::uint64_t classUid = 0;
        const Node classRef = src.find(node, "$class");
        // A record dictionary must carry its class as a reference, either a UID or the CF$UID
        // form.
        if (!Source::valid(classRef) || !asUid(classRef, classUid)) {
            fail("An object of the archive has no class.");
            return {};
        }
        const ClassInfo& info = classOf(classUid);
        if (!info.valid) {
            fail("An object's class reference does not lead to a class description.");
            return {};
        }
        // A class with neither a factory nor a Foundation name records its $classname once in
        // unknown and gives an empty value. This is not an error, so decoding the rest continues.
        if (info.chosen < info.names.size()) {
            if (info.factory)
                return decodeRecord(uid, node, info.factory);
            return decodeFoundation(info.names[info.chosen], info.names.front(), node);
        }
        if (unknownSet.insert(info.names.front()).second)
            unknown.push_back(info.names.front());
        return {};
    }

    ArchiveValue decodeRecord(std::uint64_t uid, const Node& node,
                              const ArchiveClassRegistry::Factory& factory) {
        // A factory that returns null gives an empty value without recording an error.
        std::shared_ptr<Archivable> record = factory();
        if (!record)
            return {};
        // Known before its contents are read, so a reference back to it (a child's parent)
        // returns this same object.
        ArchiveValue value(std::move(record));
        // A record with two or more references goes into kept right away, so a back reference
        // finds it through the Done state. A record referenced once is found through reading
        // instead.
        if (uses[uid] >= 2) {
            kept.insert_or_assign(uid, value);
            state[uid] = State::Done;
        }
        reading.emplace_back(uid, value);
        const plist::internal::PopOnExit<std::pair<std::uint64_t, ArchiveValue>> popRecord{reading};
        // This frame is what contains, valueFor, allKeys and nextGenerated read while
        // initWithCoder runs. Its generated counter starts at 0 for this record.
        frames.push_back({node, 0});
        const plist::internal::PopOnExit<Frame> pop{frames};
        value.objectPointer()->initWithCoder(*self);
        return value;
    }

    // One of the Foundation classes the archive knows (isFoundation).
    ArchiveValue decodeFoundation(const std::string& name, const std::string& className, const Node& node) {
        auto wrongType = [&](const char* what) {
            fail(std::string("An ") + name + " of the archive is damaged (" + what + ").");
            return ArchiveValue();
        };
        if (name == "NSString" || name == "NSMutableString") {
            const Node s = src.find(node, "NS.string");
            ArchiveValue v;
            // NS.string wins; otherwise the raw NS.bytes are taken as the text without conversion.
            if (Source::valid(s) && Source::kind(s) == Kind::String) {
                v = ArchiveValue(src.text(s));
            } else if (const Node b = src.find(node, "NS.bytes");
                       Source::valid(b) && Source::kind(b) == Kind::Data) {
                v = ArchiveValue(Source::dataText(b));
            } else {
                return wrongType("no text");
            }
            v.setClassName(className);
            return v;
        }
        if (name == "NSData" || name == "NSMutableData") {
            const Node b = src.find(node, "NS.data");
            if (!Source::valid(b) || Source::kind(b) != Kind::Data)
                return wrongType("no data");
            ArchiveValue v = src.inlineValue(b);
            v.setClassName(className);
            return v;
        }
        if (name == "NSNumber") {
            // The first of these keys that holds an integer, real or bool decides the value. A key
            // holding some other type is passed over.
            for (const char* key : {"NS.intval", "NS.dblval", "NS.boolval", "NS.number"}) {
                const Node n = src.find(node, key);
                if (Source::valid(n)) {
                    const Kind k = Source::kind(n);
                    if (k == Kind::Integer || k == Kind::Real || k == Kind::Bool)
                        return src.inlineValue(n);
                }
            }
            return wrongType("no number");
        }
        if (name == "NSDate") {
            const Node t = src.find(node, "NS.time");
            if (!Source::valid(t))
                return wrongType("no time");
            const Kind k = Source::kind(t);
            if (k != Kind::Real && k != Kind::Integer)
                return wrongType("the time is not a number");
            // An integer time is converted to a real, so both forms give the same date.
            ArchiveValue v(ArchiveDate{src.inlineValue(t).toReal()});
            if (className != "NSDate")
                v.setClassName(className);
            return v;
        }
        // NSNull decodes to the same empty value as a nil reference.
        if (name == "NSNull")
            return ArchiveValue();
        if (name == "NSDictionary" || name == "NSMutableDictionary") {
            std::vector<std::uint64_t> keys;
            std::vector<std::uint64_t> values;
            // NS.keys and NS.objects are parallel lists: entry i pairs keys[i] with values[i].
            if (!uidList(node, "NS.keys", keys) || !uidList(node, "NS.objects", values))
                return wrongType("NS.keys or NS.objects is not a list of references");
            if (keys.size() != values.size())
                return wrongType("NS.keys and NS.objects differ in length");
            ArchiveValue::Dictionary entries;
            entries.reserve(keys.size());
            for (std::size_t i = 0; i < keys.size(); ++i) {
                // Keys are decoded before their values. A non-string key records an error and
                // skips its entry, including decoding its value, and the loop goes on.
                ArchiveValue key = decodeUid(keys[i]);
                if (key.type() != ArchiveValue::Type::String) {
                    fail("A dictionary of the archive has a key that is not a string.");
                    continue;
                }
                entries.emplace_back(key.toSharedString(), decodeUid(values[i]));
            }
            ArchiveValue v(std::move(entries));
            if (className != "NSDictionary")
                v.setClassName(className);
            return v;
        }
        // The arrays, sets and ordered sets.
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

    Source src;
    // Indexed by UID, holding the lifecycle of each object in $objects.
    std::vector<State> state;
    std::vector<std::uint8_t> uses; // references to each object, counted up to two (countUses)
    std::unordered_map<std::uint64_t, ArchiveValue> kept;        // decoded objects referenced more than once
    std::vector<std::pair<std::uint64_t, ArchiveValue>> reading; // records whose contents are being read
    // Keyed by the UID of the class description, not by class name.
    std::unordered_map<std::uint64_t, ClassInfo> classInfo;
    std::uint64_t lastClassUid = 0;
    const ClassInfo* lastClass = nullptr;
    // back() is the dictionary all keyed and unkeyed reads use.
    std::vector<Frame> frames;
    // The number of decodeUid calls currently nested; it is limited by kMaxDecodeDepth.
    int depth = 0;
    // Lets unknown hold each name once while keeping first-seen order in the vector.
    std::set<std::string> unknownSet;
};

template <class Source>
std::unique_ptr<DecoderBase> startDecoder(Source source, std::string* why) {
    auto decoder = std::make_unique<Decoder<Source>>(std::move(source));
    if (auto refused = decoder->start()) {
        *why = std::move(*refused);
        return nullptr;
    }
    return decoder;
}

bool isBinary(std::span<const std::uint8_t> data) {
    // Compares the 8 magic bytes and leaves out the array's terminating zero.
    static const char magic[] = "bplist00";
    return data.size() >= 8 && std::memcmp(data.data(), magic, 8) == 0;
}

// The generated key "$N" without building a string.
class GeneratedKey {
public:
    // 24 characters hold "$" plus the longest int64, "-9223372036854775808" at 20 characters, so
    // to_chars cannot run out of room. For example, n = 12 gives "$12" with size_ 3.
    explicit GeneratedKey(std::int64_t n) {
        text_[0] = '$';
        const auto r = std::to_chars(text_ + 1, text_ + sizeof text_, n);
        size_ = static_cast<std::size_t>(r.ptr - text_);
    }
    // The view points into this object, so it is valid only while the key lives.
    std::string_view view() const { return {text_, size_}; }

private:
    char text_[24];
    std::size_t size_ = 0;
};

} // namespace

// Owns the decoder. The public methods only translate keys and convert results.
struct KeyedUnarchiver::Impl {
    std::unique_ptr<DecoderBase> decoder;

    // A key as the archive stores it: one more "$" in front of a key that begins with one.
    template <class F>
    auto withKey(std::string_view key, F&& f) {
        // Escaping keeps caller keys from colliding with "$class" or the generated "$N" keys. The
        // escaped string is a temporary that lives until f returns, which is as long as the view
        // may be used.
        if (!key.empty() && key[0] == '$')
            return f(std::string_view(plist::internal::escapeKey(key)));
        return f(key);
    }
    ArchiveValue value(std::string_view key) {
        return withKey(key, [&](std::string_view k) { return decoder->valueFor(k); });
    }
    // The counter advances on every call, even when the key is absent, so unkeyed reads must run
    // in the order they were written. The GeneratedKey temporary outlives the valueFor call that
    // reads its view.
    ArchiveValue next() { return decoder->valueFor(GeneratedKey(decoder->nextGenerated()).view()); }
};

KeyedUnarchiver::KeyedUnarchiver() : d(std::make_unique<Impl>()) {}
KeyedUnarchiver::~KeyedUnarchiver() = default;

namespace {

// error is optional; without it the caller only sees null.
std::unique_ptr<KeyedUnarchiver> refuse(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
    return nullptr;
}

} // namespace

std::unique_ptr<KeyedUnarchiver> KeyedUnarchiver::open(std::span<const std::uint8_t> view, Bytes owned,
                                                       std::string* error, bool libplist) {
    // Owned bytes take precedence over the view; BinarySource makes the same choice from the same
    // pair of arguments.
    const std::span<const std::uint8_t> data = owned.empty() ? view : std::span<const std::uint8_t>(owned);
    std::string why;
    std::unique_ptr<DecoderBase> decoder;
    if (data.empty())
        return refuse(error, "The file is empty.");
    if (data.size() > plist::internal::kMaxInputSize)
        return refuse(error, "The file is too large to be a property list.");
    // Binary input is read in place unless the libplist path is asked for. checkBinary validates
    // it before BinarySource indexes into it. All other input, and binary input on the libplist
    // path, goes through parse.
    if (isBinary(data) && !libplist) {
        if (!plist::internal::checkBinary(data, &why))
            return refuse(error, why);
        decoder = startDecoder(BinarySource(view, std::move(owned)), &why);
    } else {
        OwnedPlist root = plist::internal::parse(data, &why);
        if (!root)
            return refuse(error, why);
        decoder = startDecoder(TreeSource(std::move(root)), &why);
    }
    if (!decoder)
        return refuse(error, why);
    std::unique_ptr<KeyedUnarchiver> coder(new KeyedUnarchiver());
    // Set before the decoder is stored, so every later initWithCoder receives this coder.
    decoder->self = coder.get();
    coder->d->decoder = std::move(decoder);
    return coder;
}

// The unarchiver takes over the bytes.
std::unique_ptr<KeyedUnarchiver> KeyedUnarchiver::open(Bytes data, std::string* error) {
    return open({}, std::move(data), error, false);
}

// On the binary path the reader reads these bytes in place, so the caller must keep them alive as
// long as the unarchiver.
std::unique_ptr<KeyedUnarchiver> KeyedUnarchiver::openView(std::span<const std::uint8_t> data,
                                                           std::string* error) {
    return open(data, {}, error, false);
}

// Always builds the libplist tree, binary input included.
std::unique_ptr<KeyedUnarchiver> KeyedUnarchiver::openWithLibplist(std::span<const std::uint8_t> data,
                                                                   std::string* error) {
    return open(data, {}, error, true);
}

bool KeyedUnarchiver::containsValue(std::string_view key) const {
    return d->withKey(key, [&](std::string_view k) { return d->decoder->contains(k); });
}

ArchiveValue KeyedUnarchiver::decodeObject(std::string_view key) {
    return d->value(key);
}

std::int64_t KeyedUnarchiver::decodeInt(std::string_view key) {
    return d->value(key).toInteger();
}

double KeyedUnarchiver::decodeDouble(std::string_view key) {
    return d->value(key).toReal();
}

// Narrowed through realToFloat, so values out of float's range become infinities.
float KeyedUnarchiver::decodeFloat(std::string_view key) {
    return realToFloat(d->value(key).toReal());
}

bool KeyedUnarchiver::decodeBool(std::string_view key) {
    return d->value(key).toBool();
}

Bytes KeyedUnarchiver::decodeBytes(std::string_view key) {
    return d->value(key).toData();
}

// The unkeyed forms read "$0", "$1" and so on from the current frame, in call order.
ArchiveValue KeyedUnarchiver::decodeObject() {
    return d->next();
}

std::int64_t KeyedUnarchiver::decodeInt() {
    return d->next().toInteger();
}

double KeyedUnarchiver::decodeDouble() {
    return d->next().toReal();
}

float KeyedUnarchiver::decodeFloat() {
    return realToFloat(d->next().toReal());
}

bool KeyedUnarchiver::decodeBool() {
    return d->next().toBool();
}

// Lists the keys of the current frame, so inside initWithCoder it gives the record's keys, not
// $top's.
std::vector<std::string> KeyedUnarchiver::allKeys() const {
    return d->decoder->allKeys();
}

// Stays true once set, since fail never clears the error.
bool KeyedUnarchiver::failed() const {
    return !d->decoder->error.empty();
}

const std::string& KeyedUnarchiver::error() const {
    return d->decoder->error;
}

// Names the archive used that had no factory and no Foundation handling. Their objects decoded to
// empty values.
const std::vector<std::string>& KeyedUnarchiver::unknownClasses() const {
    return d->decoder->unknown;
}

} // namespace platform
