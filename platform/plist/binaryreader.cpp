/*
 * Reads objects of a binary property list in place, from bytes the caller keeps alive. The
 * constructor takes the widths and positions from the 32-byte trailer; object() decodes one marker
 * into an Object pointing into the buffer, checking every length against the end of the object
 * area. integer, real, text, textEquals and find then read typed values from such an Object,
 * answering 0, empty or npos for the wrong kind.
 */
#include "platform/plist/internal.h"

#include <cstring>

namespace platform::plist::internal {

BinaryPlist::BinaryPlist(std::span<const std::uint8_t> bytes) : data_(bytes.data()) {
    // checkBinary has accepted the trailer; it is read again here only for its numbers.
    const std::uint8_t* trailer = data_ + bytes.size() - 32;
    // Trailer layout: six unused bytes, offset width, reference width, then object count, top
    // object and offset-table position as eight-byte big-endian numbers.
    offsetSize_ = trailer[6];
    refSize_ = trailer[7];
    count_ = readBigEndian(trailer + 8, 8);
    top_ = readBigEndian(trailer + 16, 8);
    objectsEnd_ = readBigEndian(trailer + 24, 8);
}

BinaryPlist::Object BinaryPlist::object(std::uint64_t index) const {
    Object o;
    if (index >= count_)
        return o;
    // The offset table starts at objectsEnd_, so objects lie between the eight-byte header and it;
    // an offset outside that span gives an Object of no kind.
    const std::uint64_t off = readBigEndian(data_ + objectsEnd_ + index * offsetSize_, offsetSize_);
    if (off < 8 || off >= objectsEnd_)
        return o;
    const std::uint8_t marker = data_[off];
    const unsigned kind = marker >> 4;
    const unsigned info = marker & 0x0f;
    std::uint64_t pos = off + 1;
    // Lengths of 15 or more are the nibble 0xF followed by an integer object, a marker 0x1n then
    // 2^n bytes: 0x5F 0x10 0x14 is an ASCII string of 20 bytes.
    auto lengthField = [&](std::uint64_t& length) -> bool {
        if (info != 0x0f) {
            length = info;
            return true;
        }
        if (pos >= objectsEnd_ || (data_[pos] >> 4) != 0x1)
            return false;
        const unsigned bytes = 1u << (data_[pos] & 0x0f);
        if (bytes > 8 || pos + 1 + bytes > objectsEnd_)
            return false;
        length = readBigEndian(data_ + pos + 1, bytes);
        pos += 1 + bytes;
        return true;
    };
    // Dividing keeps count times unit from overflowing: with 10 bytes left and two-byte units, a
    // count of 5 fits and 6 does not.
    auto fits = [&](std::uint64_t count, std::uint64_t unit) { return count <= (objectsEnd_ - pos) / unit; };
    auto set = [&](Kind k, std::uint64_t count, unsigned width) {
        o.kind = k;
        o.count = count;
        o.width = width;
        o.at = data_ + pos;
        return o;
    };
    std::uint64_t length = 0;
    switch (kind) {
    // 0x08 and 0x09 are false and true; other markers of this kind, such as null, keep the default
    // kind.
    case 0x0:
        if (info == 0x8 || info == 0x9) {
            o.kind = Kind::Bool;
            o.boolean = info == 0x9;
        }
        return o;
    case 0x1:
        if (info <= 4 && fits(std::uint64_t{1} << info, 1))
            return set(Kind::Integer, 0, 1u << info);
        return o;
    case 0x2:
        if ((info == 2 || info == 3) && fits(std::uint64_t{1} << info, 1))
            return set(Kind::Real, 0, 1u << info);
        return o;
    case 0x3:
        if (info == 3 && fits(8, 1))
            return set(Kind::Date, 0, 8);
        return o;
    case 0x4:
        if (lengthField(length) && fits(length, 1))
            return set(Kind::Data, length, 0);
        return o;
    case 0x5:
        if (lengthField(length) && fits(length, 1))
            return set(Kind::Ascii, length, 0);
        return o;
    case 0x6:
        if (lengthField(length) && fits(length, 2))
            return set(Kind::Utf16, length, 0);
        return o;
    case 0x8:
        // A UID takes info plus one bytes, from 1 to 8.
        if (info <= 7 && fits(info + 1, 1))
            return set(Kind::Uid, 0, info + 1);
        return o;
    case 0xA:
        if (lengthField(length) && fits(length, refSize_))
            return set(Kind::Array, length, 0);
        return o;
    case 0xD:
        // Checking length against objectsEnd_ first keeps length * 2 from wrapping before fits
        // divides.
        if (lengthField(length) && length <= objectsEnd_ && fits(length * 2, refSize_))
            return set(Kind::Dict, length, 0);
        return o;
    default:
        return o;
    }
}

std::uint64_t BinaryPlist::integer(const Object& o) const {
    if (o.kind != Kind::Integer && o.kind != Kind::Uid)
        return 0;
    // A 16-byte integer is read as libplist reads it: its low eight bytes.
    return o.width > 8 ? readBigEndian(o.at + (o.width - 8), 8) : readBigEndian(o.at, o.width);
}

double BinaryPlist::real(const Object& o) const {
    if (o.kind != Kind::Real && o.kind != Kind::Date)
        return 0;
    // Four-byte reals are floats widened to double; dates always arrive here with eight bytes.
    if (o.width == 4) {
        const auto bits = static_cast<std::uint32_t>(readBigEndian(o.at, 4));
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    const std::uint64_t bits = readBigEndian(o.at, 8);
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::string BinaryPlist::text(const Object& o) const {
    if (o.kind == Kind::Ascii) {
        // libplist keeps a string as C text: it ends at the first NUL.
        const auto* p = reinterpret_cast<const char*>(o.at);
        const void* nul = std::memchr(p, 0, o.count);
        return std::string(p, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - p) : o.count);
    }
    if (o.kind != Kind::Utf16)
        return {};
    // UTF-16 as libplist converts it: an unpaired surrogate is skipped.
    std::string out;
    out.reserve(o.count);
    bool lead = false;
    std::uint32_t w = 0;
    for (std::uint64_t i = 0; i < o.count; ++i) {
        // Each unit is two big-endian bytes, encoded to UTF-8 in one to four bytes: U+00E9 becomes
        // C3 A9, and the pair D83D DE00 builds w = 0x1F600, giving F0 9F 98 80.
        const auto wc = static_cast<std::uint16_t>((o.at[2 * i] << 8) | o.at[2 * i + 1]);
        if (wc >= 0xD800 && wc <= 0xDBFF) {
            if (!lead) {
                lead = true;
                w = 0x010000 + ((wc & 0x3FFu) << 10);
            } else {
                // Two lead surrogates in a row drop both.
                lead = false;
            }
        } else if (wc >= 0xDC00 && wc <= 0xDFFF) {
            if (lead) {
                lead = false;
                w |= wc & 0x3FFu;
                out += static_cast<char>(0xF0 + ((w >> 18) & 0x7));
                out += static_cast<char>(0x80 + ((w >> 12) & 0x3F));
                out += static_cast<char>(0x80 + ((w >> 6) & 0x3F));
                out += static_cast<char>(0x80 + (w & 0x3F));
            }
        } else if (wc >= 0x800) {
            out += static_cast<char>(0xE0 + ((wc >> 12) & 0xF));
            out += static_cast<char>(0x80 + ((wc >> 6) & 0x3F));
            out += static_cast<char>(0x80 + (wc & 0x3F));
        } else if (wc >= 0x80) {
            out += static_cast<char>(0xC0 + ((wc >> 6) & 0x1F));
            out += static_cast<char>(0x80 + (wc & 0x3F));
        } else {
            out += static_cast<char>(wc);
        }
    }
    return out;
}

bool BinaryPlist::textEquals(const Object& o, std::string_view s) const {
    if (o.kind == Kind::Ascii) {
        const auto* p = reinterpret_cast<const char*>(o.at);
        // Matches exactly what text() would answer: stored "abc\0x" with count 5 equals "abc",
        // because the byte after the prefix is a NUL.
        if (s.size() > o.count || std::memcmp(p, s.data(), s.size()) != 0)
            return false;
        return s.size() == o.count || p[s.size()] == 0;
    }
    if (o.kind != Kind::Utf16)
        return false;
    // Compared as libplist compares, as C text.
    const std::string t = text(o);
    return std::string_view(t.c_str()) == s;
}

std::uint64_t BinaryPlist::find(const Object& dict, std::string_view key) const {
    if (dict.kind != Kind::Dict)
        return npos;
    // The first count references are the keys and the next count the values in the same order, so
    // key i pairs with reference count + i; the search is linear.
    for (std::uint64_t i = 0; i < dict.count; ++i)
        if (textEquals(object(ref(dict, i)), key))
            return ref(dict, dict.count + i);
    return npos;
}

} // namespace platform::plist::internal
