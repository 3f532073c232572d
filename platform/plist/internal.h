// What the property-list and keyed-archive files share and nothing outside this folder uses:
// the bounds every outside property list is checked against, the bounded libplist parser, the
// writers, and the conversions between libplist nodes and values.
#pragma once

#include "platform/plist/value.h"

#include <plist/plist.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::plist::internal {

// Outside files larger than this are refused before anything is parsed.
constexpr std::size_t kMaxInputSize = 256u << 20;
// Nesting of arrays and dictionaries in the property list itself. Archives nest by reference,
// so their property list is only a few levels deep; plain lists are shallow too.
constexpr int kMaxNesting = 512;
// Nodes libplist would build (a binary plist's shared references counted once per use). Only XML
// property lists, plain property lists and the reader kept to check the streaming one go through
// libplist; binary archives are read in place, each shared object once.
constexpr std::uint64_t kMaxNodes = 4'000'000;
// Objects of one keyed archive ("$objects"): the decoder keeps a slot for each. A document of the
// largest size accepted holds a few million.
constexpr std::uint64_t kMaxArchiveObjects = 16'000'000;
// Keys of one dictionary in an XML property list (see checkXml).
constexpr std::uint32_t kMaxDictionaryKeys = 32768;

struct PlistDeleter {
    void operator()(plist_t p) const {
        if (p)
            plist_free(p);
    }
};
using OwnedPlist = std::unique_ptr<void, PlistDeleter>;

// Parses a binary or XML property list after bounding it (bounds.cpp). Returns nullptr and sets
// *error when the bytes are not a property list.
OwnedPlist parse(std::span<const std::uint8_t> data, std::string* error);

// Checks the structure of a binary property list before it is read in place: the trailer, the
// offset table, each reachable object's extent, the references, dictionary keys, cycles and
// nesting, as strictly as for libplist (bounds.cpp).
bool checkBinary(std::span<const std::uint8_t> data, std::string* why);

// A binary property list read in place (binaryreader.cpp): an object is found through the offset
// table when it is asked for; nothing is copied and no tree is built, so an object referenced
// many times is read once by whoever holds its number. The bytes must have passed checkBinary and
// must outlive the reader. Every access is still bounded: a damaged object reads as Invalid.
// Values read as libplist reads them, so that both readers agree on every file.
class BinaryPlist {
public:
    enum class Kind : std::uint8_t {
        Invalid,
        Bool,
        Integer,
        Real,
        Date,
        Data,
        Ascii,
        Utf16,
        Uid,
        Array,
        Dict
    };
    struct Object {
        Kind kind = Kind::Invalid;
        bool boolean = false;
        unsigned width = 0;               // bytes of an integer, real or UID
        std::uint64_t count = 0;          // bytes of data, characters of text, items, dictionary pairs
        const std::uint8_t* at = nullptr; // the payload: number bytes, text, references
    };
    static constexpr std::uint64_t npos = ~std::uint64_t{0};

    explicit BinaryPlist(std::span<const std::uint8_t> bytes);

    std::uint64_t top() const { return top_; }
    Object object(std::uint64_t index) const;
    // The i-th reference of an array, or of a dictionary (its keys first, then its values).
    std::uint64_t ref(const Object& container, std::uint64_t i) const {
        return readBigEndian(container.at + i * refSize_, refSize_);
    }
    std::uint64_t integer(const Object& o) const; // an Integer (its low 64 bits) or a UID
    double real(const Object& o) const;           // a Real or a Date
    std::string text(const Object& o) const;      // Ascii up to a NUL, Utf16 as UTF-8
    bool textEquals(const Object& o, std::string_view s) const;
    // The value stored under key in a dictionary (the first of equal keys); npos when absent.
    std::uint64_t find(const Object& dict, std::string_view key) const;

    static std::uint64_t readBigEndian(const std::uint8_t* p, unsigned size) {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < size; ++i)
            v = (v << 8) | p[i];
        return v;
    }

private:
    const std::uint8_t* data_;
    std::uint64_t objectsEnd_ = 0; // where the offset table starts
    std::uint64_t count_ = 0;
    std::uint64_t top_ = 0;
    unsigned offsetSize_ = 1;
    unsigned refSize_ = 1;
};

// The text with every byte that is not part of well-formed UTF-8 replaced by U+FFFD: libplist
// and the binary format both assume well-formed text.
std::string validUtf8(const std::string& in);
// The length in bytes of the well-formed UTF-8 sequence at s[i] (of n bytes), with its code point
// in cp; 0 when the bytes there do not start one.
std::size_t utf8Sequence(const unsigned char* s, std::size_t n, std::size_t i, std::uint32_t& cp);

// Serialises a libplist tree as XML (xmlwriter.cpp).
std::string toXml(plist_t root);

// Memory for the writer's large tables. A block of a megabyte or more comes straight from the
// system with transparent huge pages asked for: a document's tables run to hundreds of
// megabytes, and touching them a small page at a time costs more than writing them.
void* allocateLarge(std::size_t bytes);
void freeLarge(void* p, std::size_t bytes);
// While a writer is alive on a thread, the large blocks freed there are kept for the next
// table of the same length that asks (see binarywriter.cpp); the last writer to go unmaps them.
struct FreedBlocksScope {
    FreedBlocksScope();
    FreedBlocksScope(const FreedBlocksScope&);
    FreedBlocksScope& operator=(const FreedBlocksScope&) { return *this; }
    ~FreedBlocksScope();
};
// Unmaps the blocks kept for reuse on this thread.
void releaseFreedBlocks();

template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { freeLarge(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const noexcept {
        return true;
    }
};
template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

// Writes the binary property list format object by object, with no tree on the way
// (binarywriter.cpp). A value is written when it is added and answers its object number; a
// container is given the numbers of its items. Text and scalars equal to one added before are
// not written again: the earlier number is answered. Text is stored as libplist wrote it (up to
// a NUL, made well-formed UTF-8, ASCII or UTF-16); references and offsets take as few bytes as the
// finished list needs.
class BinaryWriter {
public:
    using Ref = std::uint32_t;
    // Slots of the tables of recent leaves (a power of two).
    static constexpr std::size_t kRecentSlots = 4096;
    struct Pair {
        Ref key;
        Ref value;
    };
    // Where the finished list goes: its whole length first, then its bytes in order. write
    // answers false to stop the writing.
    struct Sink {
        virtual ~Sink() = default;
        virtual void begin(std::size_t /*total*/) {}
        virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    };
    // The finished list as one block of bytes.
    struct BytesSink : Sink {
        Bytes bytes;
        void begin(std::size_t total) override { bytes.reserve(total); }
        bool write(std::span<const std::uint8_t> b) override {
            bytes.insert(bytes.end(), b.begin(), b.end());
            return true;
        }
    };

    BinaryWriter();
    Ref string(std::string_view text);
    Ref integer(std::int64_t v);
    Ref real(double v);
    Ref boolean(bool v);
    Ref uid(std::uint64_t v);
    Ref date(double secondsSince2001);
    Ref data(std::span<const std::uint8_t> bytes);
    Ref array(std::span<const Ref> items);
    Ref dictionary(std::span<const Ref> keys, std::span<const Ref> values);
    Ref dictionary(std::span<const Pair> entries);
    std::size_t objectCount() const { return offsets_.size(); }
    // The finished list with top as its root object. The writer is empty afterwards.
    Bytes finish(Ref top);
    // The same handed to sink piece by piece; false when the sink stopped it.
    bool finish(Ref top, Sink& sink);

private:
    struct Container {
        std::uint64_t first : 63; // in refs_
        std::uint64_t dictionary : 1;
        std::uint32_t ref;
        std::uint32_t count; // references (a dictionary's keys and values)
    };
    Ref leaf(std::size_t start);          // the object written from start on, or an equal earlier one
    Ref newString(std::string_view text); // text not among the recent leaves
    Ref added(std::size_t start);         // the object written from start on, known to be new
    std::size_t leafLength(std::uint64_t at) const;
    void marker(unsigned kind, std::uint64_t length);
    void put(std::uint64_t v, unsigned size);

    FreedBlocksScope scope_; // first, so that the tables below are freed while it lasts
    LargeVector<std::uint8_t> out_;
    LargeVector<std::uint64_t> offsets_; // per object; containers get theirs when finished
    LargeVector<Container> containers_;
    LargeVector<Ref> refs_;
    // Open addressing over the leaves written: the hash in the high half, the object number
    // plus one in the low half, 0 for a free slot.
    LargeVector<std::uint64_t> slots_;
    std::size_t leaves_ = 0;
    LargeVector<Ref> uids_; // the object of each UID written, plus one; 0 for none yet

    // The leaves written last for each of a few thousand hashes of short text and of numbers:
    // keys and common values come again and again, and are found here without writing and
    // hashing their bytes.
    struct RecentText {
        std::uint8_t length = 0xff; // 0xff: none
        char text[23];
        Ref ref;
    };
    struct RecentNumber {
        std::uint64_t bits = 0;
        std::uint8_t kind = 0; // 0: none, else the marker byte
        Ref ref = 0;
    };
    std::vector<RecentText> recentText_;
    std::vector<RecentNumber> recentNumbers_;
    bool keepsRecent();
    Ref number(std::uint8_t marker, std::uint64_t bits, unsigned size);
};

// Keyed archives (keyedarchive.cpp).
inline constexpr const char* kArchiverName = "NSKeyedArchiver";
inline constexpr std::uint64_t kArchiveVersion = 100000;
// The keys a coder writes: a real key beginning with "$" gets one more "$" so that it can not
// collide with "$class" or the generated keys "$0", "$1", ...
std::string escapeKey(std::string_view key);
std::string unescapeKey(std::string_view key);
// The superclass chain written for a class: the usual one of a Foundation class, a record's
// registered one, or the name and "NSObject".
std::vector<std::string> foundationChain(const std::string& name);

// Leaves a coder's stack of dictionaries balanced even when a record's coding method throws.
template <class T>
struct PopOnExit {
    std::vector<T>& stack;
    ~PopOnExit() { stack.pop_back(); }
};

// libplist nodes (nodes.cpp).
plist_t newData(const Bytes& bytes);
std::string stringOf(plist_t node);
// What a scalar node holds as a value: booleans, integers, reals, strings and data always; a
// UID as its integer and a date as a date only when asked (a plain property list has them, an
// archive's inline values do not). nullopt for any other node.
struct ScalarRules {
    bool uidAsInteger = false;
    bool dates = false;
};
std::optional<ArchiveValue> scalarOf(plist_t node, ScalarRules rules);

// Calls f(item) for the items of an array node in order, as long as f answers true.
template <class F>
void forEachItem(plist_t array, F&& f) {
    const std::uint32_t count = plist_array_get_size(array);
    plist_array_iter it = nullptr;
    plist_array_new_iter(array, &it);
    for (std::uint32_t i = 0; i < count; ++i) {
        plist_t item = nullptr;
        plist_array_next_item(array, it, &item);
        if (!f(item))
            break;
    }
    free(it);
}

// Calls f(key, item) for the entries of a dictionary node in order (key null where libplist gives
// none), as long as f answers true.
template <class F>
void forEachEntry(plist_t dict, F&& f) {
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dict, &it);
    for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(dict, it, &key, &item);
        const bool more = item && f(static_cast<const char*>(key), item);
        free(key);
        if (!more)
            break;
    }
    free(it);
}

} // namespace platform::plist::internal
