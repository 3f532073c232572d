#include "platform/plist/internal.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace platform::plist::internal {

namespace {

constexpr std::uint64_t kContainer = ~std::uint64_t{0}; // an offset not known before finish()

// References and offsets take as many bytes as the largest needs (3 is common in large files).
unsigned minimalBytes(std::uint64_t maxValue) {
    unsigned size = 1;
    while (size < 8 && (maxValue >> (8 * size)) != 0)
        ++size;
    return size;
}

// Integers and lengths are 1, 2, 4 or 8 bytes long.
unsigned bytesFor(std::uint64_t maxValue) {
    if (maxValue < (1u << 8))
        return 1;
    if (maxValue < (1u << 16))
        return 2;
    if (maxValue < (std::uint64_t{1} << 32))
        return 4;
    return 8;
}

unsigned log2Of(unsigned size) {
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

} // namespace

BinaryWriter::BinaryWriter() : slots_(1024, 0) {
    out_.assign({'b', 'p', 'l', 'i', 's', 't', '0', '0'});
}

void BinaryWriter::put(std::uint64_t v, unsigned size) {
    std::uint8_t bytes[8];
    for (unsigned i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(v >> (8 * (size - 1 - i)));
    out_.insert(out_.end(), bytes, bytes + size);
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
            out_.resize(start);
            return earlier;
        }
    }
    const auto ref = static_cast<Ref>(offsets_.size());
    offsets_.push_back(start);
    slots_[i] = (std::uint64_t{hash} << 32) | (std::uint64_t{ref} + 1);
    if (++leaves_ * 2 > slots_.size()) {
        std::vector<std::uint64_t> old(slots_.size() * 2, 0);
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

BinaryWriter::Ref BinaryWriter::string(std::string_view text) {
    // Text ends at a NUL, as C text does for libplist.
    if (const void* nul = std::memchr(text.data(), 0, text.size()))
        text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
    const std::size_t start = out_.size();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t ascii = 0;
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

BinaryWriter::Ref BinaryWriter::integer(std::int64_t v) {
    const std::size_t start = out_.size();
    const auto bits = static_cast<std::uint64_t>(v);
    // Negative numbers (and anything from 2^32) take all eight bytes, as the desktop writes them.
    const unsigned size = bits >= (std::uint64_t{1} << 32) ? 8 : bytesFor(bits);
    out_.push_back(static_cast<std::uint8_t>(0x10 | log2Of(size)));
    put(bits, size);
    return leaf(start);
}

BinaryWriter::Ref BinaryWriter::real(double v) {
    const std::size_t start = out_.size();
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    out_.push_back(0x23);
    put(bits, 8);
    return leaf(start);
}

BinaryWriter::Ref BinaryWriter::boolean(bool v) {
    const std::size_t start = out_.size();
    out_.push_back(v ? 0x09 : 0x08);
    return leaf(start);
}

BinaryWriter::Ref BinaryWriter::uid(std::uint64_t v) {
    // Every reference of an archive is one of these: the object of each number is kept by the
    // number, so that it is found without hashing its bytes again.
    if (v < uids_.size() && uids_[v] != 0)
        return uids_[v] - 1;
    const std::size_t start = out_.size();
    const unsigned size = bytesFor(v);
    out_.push_back(static_cast<std::uint8_t>(0x80 | (size - 1)));
    put(v, size);
    const Ref ref = leaf(start);
    if (v < (std::uint64_t{1} << 26)) {
        if (v >= uids_.size())
            uids_.resize(std::max<std::size_t>(static_cast<std::size_t>(v) + 1, uids_.size() * 2), 0);
        uids_[v] = ref + 1;
    }
    return ref;
}

BinaryWriter::Ref BinaryWriter::date(double secondsSince2001) {
    const std::size_t start = out_.size();
    std::uint64_t bits = 0;
    std::memcpy(&bits, &secondsSince2001, sizeof bits);
    out_.push_back(0x33);
    put(bits, 8);
    return leaf(start);
}

BinaryWriter::Ref BinaryWriter::data(std::span<const std::uint8_t> bytes) {
    // Written where it occurs: pictures are large and seldom equal.
    const auto ref = static_cast<Ref>(offsets_.size());
    offsets_.push_back(out_.size());
    marker(0x4, bytes.size());
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return ref;
}

BinaryWriter::Ref BinaryWriter::array(std::span<const Ref> items) {
    const auto ref = static_cast<Ref>(offsets_.size());
    offsets_.push_back(kContainer);
    containers_.push_back({ref, false, refs_.size(), items.size()});
    refs_.insert(refs_.end(), items.begin(), items.end());
    return ref;
}

BinaryWriter::Ref BinaryWriter::dictionary(std::span<const Ref> keys, std::span<const Ref> values) {
    const auto ref = static_cast<Ref>(offsets_.size());
    offsets_.push_back(kContainer);
    containers_.push_back({ref, true, refs_.size(), keys.size() * 2});
    refs_.insert(refs_.end(), keys.begin(), keys.end());
    refs_.insert(refs_.end(), values.begin(), values.end());
    return ref;
}

Bytes BinaryWriter::finish(Ref top) {
    const std::uint64_t count = offsets_.size();
    const unsigned refSize = minimalBytes(count);
    // The containers follow the text and scalars, now that the size of a reference is known.
    std::size_t containerBytes = 0;
    for (const Container& c : containers_)
        containerBytes += 10 + c.count * refSize;
    out_.reserve(out_.size() + containerBytes + count * 8 + 32);
    for (const Container& c : containers_) {
        offsets_[c.ref] = out_.size();
        marker(c.dictionary ? 0xD : 0xA, c.dictionary ? c.count / 2 : c.count);
        for (std::size_t i = 0; i < c.count; ++i)
            put(refs_[c.first + i], refSize);
    }
    const std::uint64_t tableAt = out_.size();
    const unsigned offsetSize = minimalBytes(tableAt);
    for (std::uint64_t off : offsets_)
        put(off, offsetSize);
    for (int i = 0; i < 6; ++i)
        out_.push_back(0);
    out_.push_back(static_cast<std::uint8_t>(offsetSize));
    out_.push_back(static_cast<std::uint8_t>(refSize));
    put(count, 8);
    put(top, 8);
    put(tableAt, 8);
    Bytes result = std::move(out_);
    *this = BinaryWriter();
    return result;
}

} // namespace platform::plist::internal
