/*
 * Builds a binary property list in memory and writes it to a sink in one pass. Strings, numbers,
 * dates, UIDs and data are appended to out_ as given, their start offsets noted in offsets_, whose
 * index is the Ref callers use; equal strings, numbers and dates are stored once through a hash
 * table of earlier leaves plus small caches of recent texts and numbers. Containers only record
 * their references in refs_ and containers_, since a reference's width depends on the final object
 * count; finish() places them after the leaves, writes the offset table and trailer, and resets
 * the writer. Blocks of a megabyte or more from allocateLarge are mapped memory, reused through a
 * per-thread cache while a FreedBlocksScope is alive.
 */
#include "platform/plist/internal.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <sys/mman.h>

namespace platform::plist::internal {

namespace {

constexpr std::uint64_t kContainer = ~std::uint64_t{0}; // an offset not known before finish()

// References and offsets take as many bytes as the largest needs (3 is common in large files).
unsigned minimalBytes(std::uint64_t maxValue) {
    // For example 255 needs 1 byte, 256 needs 2 and 70000 needs 3.
    unsigned size = 1;
    while (size < 8 && (maxValue >> (8 * size)) != 0)
        ++size;
    return size;
}

// Integers and lengths are 1, 2, 4 or 8 bytes long.
unsigned bytesFor(std::uint64_t maxValue) {
    // Unlike minimalBytes, only powers of two, since a marker states the size as 2^n: 70000 takes
    // 4 bytes.
    if (maxValue < (1u << 8))
        return 1;
    if (maxValue < (1u << 16))
        return 2;
    if (maxValue < (std::uint64_t{1} << 32))
        return 4;
    return 8;
}

unsigned log2Of(unsigned size) {
    // The exponent a marker's low nibble holds: sizes 1, 2, 4 and 8 give 0 to 3.
    return size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3;
}

// The next code point of well-formed UTF-8 at s[i], or U+FFFD for a byte that does not start
// one (validUtf8's rules); i moves past what was read.
std::uint32_t nextCodePoint(const unsigned char* s, std::size_t n, std::size_t& i) {
    std::uint32_t cp = 0;
    const std::size_t len = utf8Sequence(s, n, i, cp);
    if (len == 0) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

constexpr std::size_t kLargeBlock = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t mappedLength(std::size_t bytes) {
    // Rounds up to whole 2 MiB huge pages: 3 MiB maps 4 MiB, so requests of nearby sizes share one
    // length and their blocks can be reused.
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// Puts big-endian numbers and markers into a buffer that has room for them.
struct Cursor {
    std::uint8_t* p;
    void put(std::uint64_t v, unsigned size) {
        for (unsigned i = 0; i < size; ++i)
            p[i] = static_cast<std::uint8_t>(v >> (8 * (size - 1 - i)));
        p += size;
    }
    void marker(unsigned kind, std::uint64_t length) {
        // An array of 20 items is written 0xAF 0x10 0x14; markerLength below must agree byte for
        // byte.
        if (length < 15) {
            *p++ = static_cast<std::uint8_t>((kind << 4) | length);
            return;
        }
        *p++ = static_cast<std::uint8_t>((kind << 4) | 0x0f);
        const unsigned size = bytesFor(length);
        *p++ = static_cast<std::uint8_t>(0x10 | log2Of(size));
        put(length, size);
    }
};

std::size_t markerLength(std::uint64_t length) {
    // Must match Cursor::marker, because finish() computes container offsets with it before
    // writing them.
    return length < 15 ? 1 : 2 + bytesFor(length);
}

// The finished list's tail (containers, offset table, trailer) goes out through a buffer of
// fixed size, flushed to the sink as it fills.
class Pieces {
public:
    explicit Pieces(BinaryWriter::Sink& sink) : sink_(sink), buffer_(kChunk + kSlack) {}
    // Room for at least kSlack more bytes.
    Cursor& room() {
        // The buffer holds kChunk plus kSlack bytes, so after this check a caller may write up to
        // 64 bytes; the largest single write, the 32-byte trailer, fits.
        if (cursor_.p - buffer_.data() >= static_cast<std::ptrdiff_t>(kChunk))
            flush();
        return cursor_;
    }
    bool flush() {
        const auto n = static_cast<std::size_t>(cursor_.p - buffer_.data());
        cursor_.p = buffer_.data();
        // After a failed write ok_ stays false and later data is dropped instead of sent.
        if (n > 0 && ok_)
            ok_ = sink_.write({buffer_.data(), n});
        return ok_;
    }

private:
    static constexpr std::size_t kChunk = 1 << 20;
    static constexpr std::size_t kSlack = 64;
    BinaryWriter::Sink& sink_;
    std::vector<std::uint8_t> buffer_;
    Cursor cursor_{buffer_.data()};
    bool ok_ = true;
};

} // namespace

namespace {

// Blocks given back while a list is written, kept for the next table that asks for the same
// length: the tables grow by doubling, one after another, so a block one of them lets go is
// often just what the next needs, and its pages are already there.
class FreedBlocks {
public:
    ~FreedBlocks() { release(); }
    void* take(std::size_t length) {
        // Only an exact length match is reused; the last block moves into the freed place.
        for (std::size_t i = 0; i < count_; ++i)
            if (blocks_[i].length == length) {
                void* p = blocks_[i].p;
                bytes_ -= length;
                blocks_[i] = blocks_[--count_];
                return p;
            }
        return nullptr;
    }
    int writers = 0;
    bool keep(void* p, std::size_t length) {
        // Blocks are kept only while some FreedBlocksScope is alive, at most eight of them and 64
        // MiB in all; otherwise the caller unmaps.
        if (writers == 0 || count_ == kBlocks || bytes_ + length > kBytes)
            return false;
        blocks_[count_++] = {p, length};
        bytes_ += length;
        return true;
    }
    void release() {
        for (std::size_t i = 0; i < count_; ++i)
            ::munmap(blocks_[i].p, blocks_[i].length);
        count_ = 0;
        bytes_ = 0;
    }

private:
    static constexpr std::size_t kBlocks = 8;
    static constexpr std::size_t kBytes = std::size_t{64} << 20;
    struct Block {
        void* p;
        std::size_t length;
    };
    Block blocks_[kBlocks] = {};
    std::size_t count_ = 0;
    std::size_t bytes_ = 0;
};

// One cache per thread, so take and keep need no locking.
thread_local FreedBlocks freedBlocks;

} // namespace

void* allocateLarge(std::size_t bytes) {
    // Small requests use the ordinary heap; freeLarge must get the same byte count to take the
    // matching path and mapped length.
    if (bytes < kLargeBlock)
        return ::operator new(bytes);
    const std::size_t length = mappedLength(bytes);
    if (void* kept = freedBlocks.take(length))
        return kept;
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A failed mapping throws bad_alloc as operator new would; the huge-page advice after it is a
    // hint whose result is ignored.
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    (void)::madvise(p, length, MADV_HUGEPAGE);
#endif
    return p;
}

void freeLarge(void* p, std::size_t bytes) {
    if (!p)
        return;
    if (bytes < kLargeBlock)
        ::operator delete(p);
    else if (!freedBlocks.keep(p, mappedLength(bytes)))
        ::munmap(p, mappedLength(bytes));
}

void releaseFreedBlocks() {
    freedBlocks.release();
}

FreedBlocksScope::FreedBlocksScope() {
    ++freedBlocks.writers;
}
// A copy counts as another writer, so each destructor's decrement stays balanced.
FreedBlocksScope::FreedBlocksScope(const FreedBlocksScope&) {
    ++freedBlocks.writers;
}
FreedBlocksScope::~FreedBlocksScope() {
    // When the last scope on this thread ends, every kept block is unmapped.
    if (--freedBlocks.writers == 0)
        freedBlocks.release();
}

// Hashes of the keys of the recent leaves.
std::size_t recentSlot(std::uint64_t h) {
    // Mixes the hash bits before masking; the mask assumes kRecentSlots is a power of two.
    h ^= h >> 31;
    h *= 0x7fb5d329728ea185ULL;
    h ^= h >> 27;
    return static_cast<std::size_t>(h) & (BinaryWriter::kRecentSlots - 1);
}

// A slot value of zero means empty; out_ starts with the eight-byte header, so no object offset is
// below 8, as the reader requires.
BinaryWriter::BinaryWriter() : slots_(1024, 0) {
    out_.assign({'b', 'p', 'l', 'i', 's', 't', '0', '0'});
}

void BinaryWriter::put(std::uint64_t v, unsigned size) {
    const std::size_t at = out_.size();
    out_.resize(at + size);
    Cursor{out_.data() + at}.put(v, size);
}

void BinaryWriter::marker(unsigned kind, std::uint64_t length) {
    if (length < 15) {
        out_.push_back(static_cast<std::uint8_t>((kind << 4) | length));
        return;
    }
    out_.push_back(static_cast<std::uint8_t>((kind << 4) | 0x0f));
    const unsigned size = bytesFor(length);
    out_.push_back(static_cast<std::uint8_t>(0x10 | log2Of(size)));
    put(length, size);
}

std::size_t BinaryWriter::leafLength(std::uint64_t at) const {
    // Recomputes from the marker alone how many bytes an earlier leaf occupies, to compare it with
    // a new one: ASCII "hello" (0x55) is 6 bytes, integer 0x11 is 3, UID 0x81 is 3, and UTF-16
    // counts two bytes per unit.
    const std::uint8_t m = out_[at];
    const unsigned kind = m >> 4;
    const unsigned info = m & 0x0f;
    switch (kind) {
    case 0x0:
        return 1;
    case 0x1:
    case 0x2:
    case 0x3:
        return 1 + (std::size_t{1} << info);
    case 0x8:
        return 2 + info;
    default:
        break;
    }
    std::size_t header = 1;
    std::uint64_t length = info;
    if (info == 0x0f) {
        const unsigned size = 1u << (out_[at + 1] & 0x0f);
        length = 0;
        for (unsigned k = 0; k < size; ++k)
            length = (length << 8) | out_[at + 2 + k];
        header = 2 + size;
    }
    return header + static_cast<std::size_t>(length) * (kind == 0x6 ? 2 : 1);
}

BinaryWriter::Ref BinaryWriter::leaf(std::size_t start) {
    // The candidate is everything appended since start. Each slot packs the 32-bit hash above ref
    // + 1, so zero stays free; probing is linear.
    const std::size_t length = out_.size() - start;
    const std::string_view bytes(reinterpret_cast<const char*>(out_.data() + start), length);
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>()(bytes));
    std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i] != 0; i = (i + 1) & mask) {
        if (static_cast<std::uint32_t>(slots_[i] >> 32) != hash)
            continue;
        const Ref earlier = static_cast<Ref>((slots_[i] & 0xffffffffu) - 1);
        const std::uint64_t at = offsets_[earlier];
        if (leafLength(at) == length && std::memcmp(out_.data() + at, bytes.data(), length) == 0) {
            // An equal earlier leaf wins: the new bytes are cut off again and its Ref answered, so
            // no offset is added.
            out_.resize(start);
            return earlier;
        }
    }
    const Ref ref = added(start);
    slots_[i] = (std::uint64_t{hash} << 32) | (std::uint64_t{ref} + 1);
    // The table doubles once more than half its slots are used (the 513th leaf of 1024 slots),
    // reinserting by the stored hash so no leaf bytes are hashed again.
    if (++leaves_ * 2 > slots_.size()) {
        LargeVector<std::uint64_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        mask = slots_.size() - 1;
        for (std::uint64_t slot : old) {
            if (slot == 0)
                continue;
            std::size_t j = (slot >> 32) & mask;
            while (slots_[j] != 0)
                j = (j + 1) & mask;
            slots_[j] = slot;
        }
    }
    return ref;
}

BinaryWriter::Ref BinaryWriter::added(std::size_t start) {
    // Refs are positions in offsets_, counting up from 0 in the order objects are added.
    const auto ref = static_cast<Ref>(offsets_.size());
    offsets_.push_back(start);
    return ref;
}

BinaryWriter::Ref BinaryWriter::string(std::string_view text) {
    // Text ends at a NUL, as C text does for libplist.
    if (const void* nul = std::memchr(text.data(), 0, text.size()))
        text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
    RecentText* recent = nullptr;
    // Only texts that fit a cache entry use the recent cache, and only once keepsRecent allows;
    // the cache is direct-mapped, so a miss overwrites its slot.
    if (text.size() <= sizeof recent->text && keepsRecent()) {
        recent = &recentText_[recentSlot(std::hash<std::string_view>()(text))];
        if (recent->length == text.size() && std::memcmp(recent->text, text.data(), text.size()) == 0)
            return recent->ref;
    }
    // newString still finds an equal earlier string through leaf(); the cache spares writing and
    // hashing its bytes.
    const Ref ref = newString(text);
    if (recent) {
        recent->length = static_cast<std::uint8_t>(text.size());
        std::memcpy(recent->text, text.data(), text.size());
        recent->ref = ref;
    }
    return ref;
}

BinaryWriter::Ref BinaryWriter::newString(std::string_view text) {
    const std::size_t start = out_.size();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t ascii = 0;
    // Pure ASCII is stored one byte per character under marker 0x5.
    while (ascii < n && s[ascii] < 0x80)
        ++ascii;
    if (ascii == n) {
        marker(0x5, n);
        out_.insert(out_.end(), s, s + n);
        return leaf(start);
    }
    // UTF-16 big endian, each byte that is not well-formed UTF-8 as U+FFFD.
    std::vector<std::uint16_t> units;
    units.reserve(n);
    for (std::size_t i = 0; i < n;) {
        std::uint32_t cp = nextCodePoint(s, n, i);
        // Code points above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, giving D83D and
        // DE00. The marker then states units, not bytes.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 | (cp >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 | (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(cp));
        }
    }
    marker(0x6, units.size());
    for (std::uint16_t u : units)
        put(u, 2);
    return leaf(start);
}

bool BinaryWriter::keepsRecent() {
    // A small list (a record copied through an archive) is done before the tables would pay.
    if (!recentNumbers_.empty())
        return true;
    // recentNumbers_ being non-empty is the flag that the tables exist; they are made once 256
    // leaves have been written.
    if (leaves_ < 256)
        return false;
    recentText_.resize(kRecentSlots);
    recentNumbers_.resize(kRecentSlots);
    return true;
}

BinaryWriter::Ref BinaryWriter::number(std::uint8_t marker, std::uint64_t bits, unsigned size) {
    // The cache key mixes marker and bits, and a hit needs both to match, so an integer and a real
    // with equal bits stay apart.
    RecentNumber* recent = keepsRecent() ? &recentNumbers_[recentSlot(bits ^ marker)] : nullptr;
    if (recent && recent->kind == marker && recent->bits == bits)
        return recent->ref;
    const std::size_t start = out_.size();
    out_.push_back(marker);
    put(bits, size);
    const Ref ref = leaf(start);
    if (recent)
        *recent = {bits, marker, ref};
    return ref;
}

BinaryWriter::Ref BinaryWriter::integer(std::int64_t v) {
    const auto bits = static_cast<std::uint64_t>(v);
    // Negative numbers (and anything from 2^32) take all eight bytes, as the desktop writes them.
    const unsigned size = bits >= (std::uint64_t{1} << 32) ? 8 : bytesFor(bits);
    // 300 takes two bytes under marker 0x11; -1 has bits 0xFFFFFFFFFFFFFFFF and takes eight under
    // 0x13.
    return number(static_cast<std::uint8_t>(0x10 | log2Of(size)), bits, size);
}

BinaryWriter::Ref BinaryWriter::real(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    // 0x23 is an eight-byte real; date below uses 0x33, the eight-byte date.
    return number(0x23, bits, 8);
}

BinaryWriter::Ref BinaryWriter::boolean(bool v) {
    // With size 0 put writes nothing, leaving the bare marker 0x08 or 0x09.
    return number(v ? 0x09 : 0x08, 0, 0);
}

// uids_ stores ref + 1, so a zero entry means that number has no object yet.
BinaryWriter::Ref BinaryWriter::uid(std::uint64_t v) {
    // Every reference of an archive is one of these: the object of each number is kept by the
    // number, so that it is found without hashing its bytes again.
    if (v < uids_.size() && uids_[v] != 0)
        return uids_[v] - 1;
    const std::size_t start = out_.size();
    const unsigned size = bytesFor(v);
    // The marker holds the byte count minus one, so 1, 2, 4 and 8 bytes give 0x80, 0x81, 0x83 and
    // 0x87.
    out_.push_back(static_cast<std::uint8_t>(0x80 | (size - 1)));
    put(v, size);
    // A UID the table below keeps is new here (no other kind of leaf has its bytes), so it is
    // not looked for among the leaves.
    const bool kept = v < (std::uint64_t{1} << 26);
    const Ref ref = kept ? added(start) : leaf(start);
    if (kept) {
        // Grows to cover v, at least doubling, so a run of rising UIDs resizes only now and then.
        if (v >= uids_.size())
            uids_.resize(std::max<std::size_t>(static_cast<std::size_t>(v) + 1, uids_.size() * 2), 0);
        uids_[v] = ref + 1;
    }
    return ref;
}

BinaryWriter::Ref BinaryWriter::date(double secondsSince2001) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &secondsSince2001, sizeof bits);
    return number(0x33, bits, 8);
}

BinaryWriter::Ref BinaryWriter::data(std::span<const std::uint8_t> bytes) {
    // Written where it occurs: pictures are large and seldom equal.
    const auto ref = static_cast<Ref>(offsets_.size());
    // Data bypasses leaf(): equal data blocks are written again each time.
    offsets_.push_back(out_.size());
    marker(0x4, bytes.size());
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return ref;
}

BinaryWriter::Ref BinaryWriter::array(std::span<const Ref> items) {
    const auto ref = static_cast<Ref>(offsets_.size());
    // The offset is known only in finish(); the record keeps where its references start in refs_,
    // whether it is a dictionary, its Ref and how many references it has.
    offsets_.push_back(kContainer);
    containers_.push_back({refs_.size(), false, ref, static_cast<std::uint32_t>(items.size())});
    refs_.insert(refs_.end(), items.begin(), items.end());
    return ref;
}

BinaryWriter::Ref BinaryWriter::dictionary(std::span<const Ref> keys, std::span<const Ref> values) {
    const auto ref = static_cast<Ref>(offsets_.size());
    offsets_.push_back(kContainer);
    // values must be as long as keys, since only keys.size() is counted; all keys go before all
    // values, as the format lays out a dictionary.
    containers_.push_back({refs_.size(), true, ref, static_cast<std::uint32_t>(keys.size() * 2)});
    refs_.insert(refs_.end(), keys.begin(), keys.end());
    refs_.insert(refs_.end(), values.begin(), values.end());
    return ref;
}

BinaryWriter::Ref BinaryWriter::dictionary(std::span<const Pair> entries) {
    const auto ref = static_cast<Ref>(offsets_.size());
    offsets_.push_back(kContainer);
    const std::size_t first = refs_.size();
    containers_.push_back({first, true, ref, static_cast<std::uint32_t>(entries.size() * 2)});
    // Same layout as the overload above, filled in place from the pairs.
    refs_.resize(first + entries.size() * 2);
    Ref* keys = refs_.data() + first;
    Ref* values = keys + entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        keys[i] = entries[i].key;
        values[i] = entries[i].value;
    }
    return ref;
}

Bytes BinaryWriter::finish(Ref top) {
    BytesSink into;
    finish(top, into);
    return std::move(into.bytes);
}

bool BinaryWriter::finish(Ref top, Sink& sink) {
    // The containers follow the text and scalars, now that the size of a reference is known.
    const std::uint64_t count = offsets_.size();
    // Reference width follows the object count: 300 objects need two bytes per reference.
    const unsigned refSize = minimalBytes(count);
    std::uint64_t at = out_.size();
    for (const Container& c : containers_) {
        // Containers go after the leaves in the order they were made; an array of three with
        // one-byte references takes 1 + 3 = 4 bytes.
        offsets_[c.ref] = at;
        at += markerLength(c.dictionary ? c.count / 2 : c.count) + std::uint64_t{c.count} * refSize;
    }
    const std::uint64_t tableAt = at;
    // Every offset is below tableAt, so its width covers them all; the total is leaves,
    // containers, offset table and 32-byte trailer.
    const unsigned offsetSize = minimalBytes(tableAt);
    sink.begin(static_cast<std::size_t>(tableAt + count * offsetSize + 32));

    // When the leaves cannot be written the writer is reset to an empty state before answering
    // false.
    if (!sink.write({out_.data(), out_.size()})) {
        *this = BinaryWriter();
        return false;
    }
    // The leaf buffer is freed before the tail is written, so memory holds only the tables still
    // needed.
    LargeVector<std::uint8_t>().swap(out_);
    Pieces pieces(sink);
    for (const Container& c : containers_) {
        pieces.room().marker(c.dictionary ? 0xD : 0xA, c.dictionary ? c.count / 2 : c.count);
        const Ref* refs = refs_.data() + c.first;
        for (std::uint32_t i = 0; i < c.count; ++i)
            pieces.room().put(refs[i], refSize);
    }
    for (std::uint64_t off : offsets_)
        pieces.room().put(off, offsetSize);
    Cursor& trailer = pieces.room();
    // The trailer the reader's constructor reads: six zero bytes, the two widths, then count, top
    // and table position.
    for (int i = 0; i < 6; ++i)
        *trailer.p++ = 0;
    *trailer.p++ = static_cast<std::uint8_t>(offsetSize);
    *trailer.p++ = static_cast<std::uint8_t>(refSize);
    trailer.put(count, 8);
    trailer.put(top, 8);
    trailer.put(tableAt, 8);
    // After the last flush the writer is reset for a new list, and every block the per-thread
    // cache still holds is unmapped.
    const bool ok = pieces.flush();
    *this = BinaryWriter();
    releaseFreedBlocks();
    return ok;
}

} // namespace platform::plist::internal
