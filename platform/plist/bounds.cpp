#include "platform/plist/internal.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <vector>

// Every byte string from outside is checked here before libplist sees it, because libplist
// recurses without a depth limit, expands a binary plist's shared references into copies and
// trusts the offsets of a binary plist's tables.
namespace platform::plist::internal {

namespace {

std::uint64_t readBigEndian(const std::uint8_t* p, unsigned size) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

// A date libplist can hand out: it converts the seconds to a 32-bit integer (undefined beyond).
bool dateInRange(double seconds) {
    return seconds >= -2147483648.0 && seconds <= 2147483647.0;
}

// Dates to replace before libplist sees them: where their text starts (XML) or which object
// they are (binary), how long the text is, and what to put there.
struct Patch {
    std::size_t at;
    std::size_t length;
    Bytes replacement;
};

// Checks the structure of a binary property list: the trailer, the offset table, each reachable
// object's extent, the references, cycles and nesting. For libplist (patches given) also the
// number of nodes it expands shared references to, and the dates it can not hold.
bool checkBinary(std::span<const std::uint8_t> data, std::string* why, std::vector<Patch>* patches) {
    const bool forLibplist = patches != nullptr;
    const std::size_t n = data.size();
    const std::uint8_t* b = data.data();
    auto fail = [&](const char* what) {
        *why = std::string("The binary property list is damaged (") + what + ").";
        return false;
    };
    if (n < 8 + 32)
        return fail("too short");
    const std::uint8_t* trailer = b + n - 32;
    const unsigned offsetSize = trailer[6];
    const unsigned refSize = trailer[7];
    const std::uint64_t numObjects = readBigEndian(trailer + 8, 8);
    const std::uint64_t topObject = readBigEndian(trailer + 16, 8);
    const std::uint64_t tableOffset = readBigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8)
        return fail("bad integer sizes");
    if (numObjects == 0 || numObjects > n || topObject >= numObjects)
        return fail("bad object count");
    if (tableOffset < 8 || tableOffset > n - 32 || numObjects > (n - 32 - tableOffset) / offsetSize)
        return fail("bad offset table");
    const std::uint64_t objectsEnd = tableOffset;

    auto offsetOf = [&](std::uint64_t index) {
        return readBigEndian(b + tableOffset + index * offsetSize, offsetSize);
    };

    struct Extent {
        std::uint8_t kind = 0; // marker's high nibble
        std::uint64_t count = 0;
        std::uint64_t refsAt = 0; // containers: where the references start; strings: the text
    };
    // Reads the object's marker and checks that its payload lies before the offset table.
    auto examine = [&](std::uint64_t index, Extent& e) -> bool {
        const std::uint64_t off = offsetOf(index);
        if (off < 8 || off >= objectsEnd)
            return false;
        const std::uint8_t marker = b[off];
        const unsigned kind = marker >> 4;
        const unsigned info = marker & 0x0f;
        std::uint64_t pos = off + 1;
        e.kind = static_cast<std::uint8_t>(kind);
        auto lengthField = [&](std::uint64_t& length) -> bool {
            if (info != 0x0f) {
                length = info;
                return true;
            }
            if (pos >= objectsEnd || (b[pos] >> 4) != 0x1)
                return false;
            const unsigned bytes = 1u << (b[pos] & 0x0f);
            if (bytes > 8 || pos + 1 + bytes > objectsEnd)
                return false;
            length = readBigEndian(b + pos + 1, bytes);
            pos += 1 + bytes;
            return true;
        };
        auto fits = [&](std::uint64_t count, std::uint64_t unit) {
            return count <= (objectsEnd - pos) / unit; // pos <= objectsEnd holds here
        };
        std::uint64_t length = 0;
        switch (kind) {
        case 0x0:
            return info == 0x8 || info == 0x9;
        case 0x1:
            return info <= 4 && fits(std::uint64_t{1} << info, 1);
        case 0x2:
            return (info == 2 || info == 3) && fits(std::uint64_t{1} << info, 1);
        case 0x3: {
            if (info != 3 || !fits(8, 1))
                return false;
            std::uint64_t bits = readBigEndian(b + pos, 8);
            double seconds = 0;
            std::memcpy(&seconds, &bits, sizeof seconds);
            if (forLibplist && !dateInRange(seconds)) {
                seconds = seconds > 0 ? 2147483647.0 : -2147483648.0; // NaN becomes the earliest
                std::memcpy(&bits, &seconds, sizeof bits);
                Bytes clamped(8);
                for (int k = 0; k < 8; ++k)
                    clamped[k] = static_cast<std::uint8_t>(bits >> (56 - 8 * k));
                patches->push_back({static_cast<std::size_t>(index), 8, std::move(clamped)});
            }
            return true;
        }
        case 0x4:
            return lengthField(length) && fits(length, 1);
        case 0x5:
        case 0x6:
            if (!lengthField(length) || !fits(length, kind == 0x5 ? 1 : 2))
                return false;
            // libplist refuses the whole list over an empty UTF-16 string.
            if (kind == 0x6 && length == 0)
                return false;
            e.count = length;
            e.refsAt = pos;
            return true;
        case 0x8:
            // libplist refuses the whole list over a UID beyond 32 bits.
            return info <= 7 && fits(info + 1, 1) && readBigEndian(b + pos, info + 1) <= 0xFFFFFFFFu;
        case 0xA:
            if (!lengthField(length) || !fits(length, refSize))
                return false;
            e.count = length;
            e.refsAt = pos;
            return true;
        case 0xD:
            if (!lengthField(length) || length > objectsEnd || !fits(length * 2, refSize))
                return false;
            e.count = length * 2;
            e.refsAt = pos;
            return true;
        default:
            return false;
        }
    };

    // Depth-first walk without recursion. Each object is examined once; its expanded node count
    // is remembered so that shared references are summed without walking them again.
    std::vector<std::uint8_t> state(numObjects, 0); // 0 new, 1 on the path, 2 done
    std::vector<std::uint64_t> nodes(forLibplist ? numObjects : 0, 0);
    std::vector<std::uint8_t> keyChecked(numObjects, 0);
    struct Step {
        std::uint64_t index;
        Extent e;
        std::uint64_t next = 0;
        std::uint64_t total = 1;
    };
    std::vector<Step> path;
    auto enter = [&](std::uint64_t index) -> bool {
        Step s{index, {}, 0, 1};
        if (!examine(index, s.e))
            return false;
        state[index] = 1;
        path.push_back(s);
        return true;
    };
    if (!enter(topObject))
        return fail("bad object");
    while (!path.empty()) {
        Step& s = path.back();
        const bool container = s.e.kind == 0xA || s.e.kind == 0xD;
        if (container && s.next < s.e.count) {
            const std::uint64_t ref = readBigEndian(b + s.e.refsAt + s.next * refSize, refSize);
            const bool isKey = s.e.kind == 0xD && s.next < s.e.count / 2;
            ++s.next;
            if (ref >= numObjects)
                return fail("reference out of range");
            if (isKey && !keyChecked[ref]) {
                keyChecked[ref] = 1;
                Extent k;
                if (!examine(ref, k) || (k.kind != 0x5 && k.kind != 0x6))
                    return fail("dictionary key is not a string");
                // libplist aborts on a key holding a NUL character.
                const std::uint64_t unit = k.kind == 0x5 ? 1 : 2;
                for (std::uint64_t c = 0; c < k.count; ++c) {
                    const std::uint8_t* at = b + k.refsAt + c * unit;
                    if (at[0] == 0 && (unit == 1 || at[1] == 0))
                        return fail("dictionary key holds a NUL character");
                }
            }
            if (state[ref] == 1)
                return fail("an object contains itself");
            if (state[ref] == 2) {
                if (forLibplist) {
                    s.total = std::min(kMaxNodes + 1, s.total + nodes[ref]);
                    if (s.total > kMaxNodes)
                        return fail("too many objects");
                }
                continue;
            }
            if (path.size() >= static_cast<std::size_t>(kMaxNesting))
                return fail("nested too deeply");
            if (!enter(ref))
                return fail("bad object");
            continue;
        }
        const std::uint64_t done = s.total;
        state[s.index] = 2;
        path.pop_back();
        if (!forLibplist)
            continue;
        nodes[s.index] = done;
        if (!path.empty()) {
            path.back().total = std::min(kMaxNodes + 1, path.back().total + done);
            if (path.back().total > kMaxNodes)
                return fail("too many objects");
        }
    }
    return true;
}

// Bounds the element nesting and count of an XML property list. It counts every element, so it
// never underestimates what libplist will build.
bool checkXml(std::span<const std::uint8_t> data, std::string* why) {
    const char* s = reinterpret_cast<const char*>(data.data());
    const std::size_t n = data.size();
    auto skipTo = [&](std::size_t from, const char* end) -> std::size_t {
        const std::size_t len = std::strlen(end);
        for (std::size_t i = from; i + len <= n; ++i)
            if (std::memcmp(s + i, end, len) == 0)
                return i + len;
        return n;
    };
    auto startsWith = [&](std::size_t i, const char* what) {
        const std::size_t len = std::strlen(what);
        return i + len <= n && std::memcmp(s + i, what, len) == 0;
    };
    long depth = 0;
    std::uint64_t elements = 0;
    // Keys counted per open element: libplist looks each new key up among the dictionary's
    // earlier ones, so a huge dictionary costs time growing with the square of its size.
    std::vector<std::uint32_t> keys(1, 0);
    std::size_t i = 0;
    while (i < n) {
        const void* lt = std::memchr(s + i, '<', n - i);
        if (!lt)
            break;
        i = static_cast<std::size_t>(static_cast<const char*>(lt) - s);
        if (startsWith(i, "<!--")) {
            i = skipTo(i + 4, "-->");
        } else if (startsWith(i, "<![CDATA[")) {
            i = skipTo(i + 9, "]]>");
        } else if (startsWith(i, "<?")) {
            i = skipTo(i + 2, "?>");
        } else if (startsWith(i, "<!")) {
            i = skipTo(i + 2, ">");
        } else if (startsWith(i, "</")) {
            depth = depth > 0 ? depth - 1 : 0;
            if (keys.size() > 1)
                keys.pop_back();
            i = skipTo(i + 2, ">");
        } else {
            const std::size_t end = skipTo(i + 1, ">");
            const bool selfClosing = end >= 2 && end <= n && s[end - 1] == '>' && s[end - 2] == '/';
            if (startsWith(i, "<key") && ++keys.back() > kMaxDictionaryKeys) {
                *why = "The XML property list holds a dictionary with too many keys.";
                return false;
            }
            if (!selfClosing) {
                ++depth;
                keys.push_back(0);
            }
            if (depth > kMaxNesting) {
                *why = "The XML property list is nested too deeply.";
                return false;
            }
            if (++elements > kMaxNodes) {
                *why = "The XML property list holds too many elements.";
                return false;
            }
            i = end;
        }
    }
    return true;
}

// libplist reads a date's year with strptime (a missing one counts as 1900), and the seconds
// must fit 32 bits: a year outside 1933-2068 becomes the nearest of the two before it sees it.
// Every "<date" is looked at, wherever it stands, so that no reading of comments, CDATA or
// doctype sections can differ from libplist's.
void clampXmlDates(std::span<const std::uint8_t> data, std::vector<Patch>* patches) {
    const char* s = reinterpret_cast<const char*>(data.data());
    const std::size_t n = data.size();
    static const char tag[] = "<date";
    std::size_t i = 0;
    while (i + 5 < n) {
        const void* found = memmem(s + i, n - i, tag, 5);
        if (!found)
            break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - s);
        i = at + 5;
        if (i >= n || !(s[i] == '>' || s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
            continue;
        const void* gt = std::memchr(s + i, '>', n - i);
        if (!gt)
            break;
        const auto textAt = static_cast<std::size_t>(static_cast<const char*>(gt) - s) + 1;
        if (s[textAt - 2] == '/')
            continue; // <date/>
        std::size_t textEnd = textAt;
        while (textEnd < n && s[textEnd] != '<')
            ++textEnd;
        std::size_t p = textAt;
        while (p < textEnd && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r'))
            ++p;
        const std::size_t yearAt = p;
        int year = 1900;
        if (p < textEnd && s[p] >= '0' && s[p] <= '9') {
            year = 0;
            for (int digits = 0; digits < 4 && p < textEnd && s[p] >= '0' && s[p] <= '9'; ++digits, ++p)
                year = year * 10 + (s[p] - '0');
        }
        // Only the year's digits change (or a year is put in front of text that has none), so
        // nothing else of the document moves.
        if (year < 1933 || year > 2068) {
            const std::string replacement = year < 1933 ? "1933" : "2068";
            patches->push_back({yearAt, p - yearAt, Bytes(replacement.begin(), replacement.end())});
        }
        i = textEnd;
    }
}

// libplist reads XML reals with atof, which follows the locale's decimal separator; the
// programs run in the user's locale, so the parse runs with the C conventions for numbers.
class CNumericScope {
public:
    CNumericScope() : c_(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (c_)
            previous_ = uselocale(c_);
    }
    ~CNumericScope() {
        if (c_) {
            uselocale(previous_);
            freelocale(c_);
        }
    }
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    locale_t c_;
    locale_t previous_ = nullptr;
};

// XML: the texts of the dates replaced where they stand.
Bytes replaceText(std::span<const std::uint8_t> data, std::vector<Patch> patches) {
    std::sort(patches.begin(), patches.end(), [](const Patch& a, const Patch& b) { return a.at < b.at; });
    Bytes out;
    out.reserve(data.size() + 4 * patches.size());
    std::size_t from = 0;
    for (const Patch& p : patches) {
        if (p.at < from)
            continue;
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
                   data.begin() + static_cast<std::ptrdiff_t>(p.at));
        out.insert(out.end(), p.replacement.begin(), p.replacement.end());
        from = p.at + p.length;
    }
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(from), data.end());
    return out;
}

// Binary: each date is written anew after the last object and its offset pointed there, so that
// bytes it shares with other objects (a crafted list may overlap them) stay as they were. The
// offset table and the trailer follow, rewritten.
Bytes relocateDates(std::span<const std::uint8_t> data, const std::vector<Patch>& patches) {
    const std::uint8_t* trailer = data.data() + data.size() - 32;
    const unsigned offsetSize = trailer[6];
    const std::uint64_t count = readBigEndian(trailer + 8, 8);
    const std::uint64_t tableAt = readBigEndian(trailer + 24, 8);
    std::vector<std::uint64_t> offsets(count);
    for (std::uint64_t i = 0; i < count; ++i)
        offsets[i] = readBigEndian(data.data() + tableAt + i * offsetSize, offsetSize);
    Bytes out(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(tableAt));
    for (const Patch& p : patches) {
        offsets[p.at] = out.size();
        out.push_back(0x33);
        out.insert(out.end(), p.replacement.begin(), p.replacement.end());
    }
    unsigned newOffsetSize = offsetSize;
    while (newOffsetSize < 8 && (out.size() >> (8 * newOffsetSize)) != 0)
        ++newOffsetSize;
    const std::uint64_t newTableAt = out.size();
    auto put = [&](std::uint64_t v, unsigned size) {
        for (unsigned k = size; k-- > 0;)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    for (std::uint64_t off : offsets)
        put(off, newOffsetSize);
    out.insert(out.end(), trailer, trailer + 6);
    out.push_back(static_cast<std::uint8_t>(newOffsetSize));
    out.push_back(trailer[7]);
    out.insert(out.end(), trailer + 8, trailer + 24);
    put(newTableAt, 8);
    return out;
}

} // namespace

OwnedPlist parse(std::span<const std::uint8_t> data, std::string* error) {
    std::string why;
    auto refuse = [&](std::string message) -> OwnedPlist {
        if (error)
            *error = std::move(message);
        return nullptr;
    };
    if (data.empty())
        return refuse("The file is empty.");
    if (data.size() > kMaxInputSize)
        return refuse("The file is too large to be a property list.");
    plist_t root = nullptr;
    static const char magic[] = "bplist00";
    const bool binary = data.size() >= 8 && std::memcmp(data.data(), magic, 8) == 0;
    std::vector<Patch> patches;
    if (!(binary ? checkBinary(data, &why, &patches) : checkXml(data, &why)))
        return refuse(why);
    if (!binary)
        clampXmlDates(data, &patches);
    std::span<const std::uint8_t> input = data;
    Bytes patched;
    if (!patches.empty()) {
        patched = binary ? relocateDates(data, patches) : replaceText(data, std::move(patches));
        if (patched.size() > kMaxInputSize)
            return refuse("The file is too large to be a property list.");
        input = patched;
    }
    const char* bytes = reinterpret_cast<const char*>(input.data());
    const auto length = static_cast<std::uint32_t>(input.size());
    if (binary) {
        plist_from_bin(bytes, length, &root);
    } else {
        const CNumericScope numbers;
        plist_from_xml(bytes, length, &root);
    }
    if (!root)
        return refuse("The data is not a property list.");
    return OwnedPlist(root);
}

bool checkBinary(std::span<const std::uint8_t> data, std::string* why) {
    return checkBinary(data, why, nullptr);
}

} // namespace platform::plist::internal
