#include "platform/propertylist.h"

#include <plist/plist.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

// The parsing here is shared with the keyed archive reader (keyedarchive.cpp declares the same
// functions): every byte string from outside is checked before libplist sees it, because libplist
// recurses without a depth limit, expands a binary plist's shared references into copies and trusts
// the offsets of a binary plist's tables.
namespace platform::plist::internal {

// Outside files larger than this are refused before anything is parsed.
constexpr std::size_t kMaxInputSize = 256u << 20;
// Nesting of arrays and dictionaries in the property list itself. Archives nest by reference,
// so their property list is only a few levels deep; plain lists are shallow too.
constexpr int kMaxNesting = 512;
// Nodes libplist would build (a binary plist's shared references counted once per use). An
// inventory of 100000 assets makes about 14 million; this keeps a crafted file's expansion of
// shared references to a few gigabytes at the most.
constexpr std::uint64_t kMaxNodes = 32'000'000;
// Keys of one dictionary in an XML property list (see checkXml).
constexpr std::uint32_t kMaxDictionaryKeys = 32768;

namespace {

struct PlistDeleter {
    void operator()(plist_t p) const {
        if (p)
            plist_free(p);
    }
};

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

// Dates to replace before libplist sees them: where their text or value starts, how long it is,
// and what to put there.
struct Patch {
    std::size_t at;
    std::size_t length;
    Bytes replacement;
};

// Checks the structure of a binary property list: the trailer, the offset table, each reachable
// object's extent, the references, cycles, nesting and the number of nodes it expands to.
bool checkBinary(const Bytes& data, std::string* why, std::vector<Patch>* patches) {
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
            if (!dateInRange(seconds)) {
                seconds = seconds > 0 ? 2147483647.0 : -2147483648.0; // NaN becomes the earliest
                std::memcpy(&bits, &seconds, sizeof bits);
                Bytes clamped(8);
                for (int k = 0; k < 8; ++k)
                    clamped[k] = static_cast<std::uint8_t>(bits >> (56 - 8 * k));
                patches->push_back({static_cast<std::size_t>(pos), 8, std::move(clamped)});
            }
            return true;
        }
        case 0x4:
            return lengthField(length) && fits(length, 1);
        case 0x5:
        case 0x6:
            if (!lengthField(length) || !fits(length, kind == 0x5 ? 1 : 2))
                return false;
            e.count = length;
            e.refsAt = pos;
            return true;
        case 0x8:
            return info <= 7 && fits(info + 1, 1);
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
    std::vector<std::uint64_t> nodes(numObjects, 0);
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
                s.total = std::min(kMaxNodes + 1, s.total + nodes[ref]);
                if (s.total > kMaxNodes)
                    return fail("too many objects");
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
        nodes[s.index] = done;
        path.pop_back();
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
bool checkXml(const Bytes& data, std::string* why) {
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

} // namespace

namespace {

// libplist reads a date's year with strptime (a missing one counts as 1900), and the seconds
// must fit 32 bits: a year outside 1933-2068 becomes the nearest of the two before it sees it.
// Every "<date" is looked at, wherever it stands, so that no reading of comments, CDATA or
// doctype sections can differ from libplist's.
void clampXmlDates(const Bytes& data, std::vector<Patch>* patches) {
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

} // namespace

// libplist converts strings to UTF-16 for binary lists and assumes well-formed UTF-8; strings
// are made well-formed first (each bad byte becomes U+FFFD).
std::string validUtf8(const std::string& in) {
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    std::size_t i = 0;
    bool clean = true;
    while (i < n) {
        const unsigned char c = s[i];
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        }
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (ok) {
            static const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= minimum[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            if (!clean)
                out.append(in, i, len);
            i += len;
            continue;
        }
        if (clean) {
            out.assign(in, 0, i);
            clean = false;
        }
        out += "\xEF\xBF\xBD";
        ++i;
    }
    return clean ? in : out;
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

// libplist copies the bytes with memcpy, which must not be given a null pointer even for none.
plist_t newData(const Bytes& bytes) {
    static const char none = 0;
    return plist_new_data(bytes.empty() ? &none : reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Parses a binary or XML property list after bounding it. Returns nullptr and sets *error when the
// bytes are not a property list. The caller frees the result with plist_free.
plist_t parse(const Bytes& data, std::string* error) {
    std::string why;
    auto refuse = [&](std::string message) -> plist_t {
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
    const Bytes* input = &data;
    Bytes patched;
    if (!patches.empty()) {
        // Patches come in order of position for XML; binary objects may come in any order.
        std::sort(patches.begin(), patches.end(), [](const Patch& a, const Patch& b) { return a.at < b.at; });
        patched.reserve(data.size() + 32 * patches.size());
        std::size_t from = 0;
        for (const Patch& p : patches) {
            if (p.at < from)
                continue;
            patched.insert(patched.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
                           data.begin() + static_cast<std::ptrdiff_t>(p.at));
            patched.insert(patched.end(), p.replacement.begin(), p.replacement.end());
            from = p.at + p.length;
        }
        patched.insert(patched.end(), data.begin() + static_cast<std::ptrdiff_t>(from), data.end());
        if (patched.size() > kMaxInputSize)
            return refuse("The file is too large to be a property list.");
        input = &patched;
    }
    const char* bytes = reinterpret_cast<const char*>(input->data());
    const auto length = static_cast<std::uint32_t>(input->size());
    if (binary) {
        plist_from_bin(bytes, length, &root);
    } else {
        const CNumericScope numbers;
        plist_from_xml(bytes, length, &root);
    }
    if (!root)
        return refuse("The data is not a property list.");
    return root;
}

namespace {

// Takes the reals out of the tree in document order, leaving 0 in their place: libplist's XML
// writer converts each real to a 64-bit integer to size its buffer, which is undefined for
// NaN, infinities and huge values.
void collectReals(plist_t node, std::vector<double>& out) {
    switch (plist_get_node_type(node)) {
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        out.push_back(v);
        plist_set_real_val(node, 0);
        break;
    }
    case PLIST_ARRAY: {
        const std::uint32_t count = plist_array_get_size(node);
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        for (std::uint32_t i = 0; i < count; ++i) {
            plist_t item = nullptr;
            plist_array_next_item(node, it, &item);
            if (item)
                collectReals(item, out);
        }
        free(it);
        break;
    }
    case PLIST_DICT: {
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            free(key);
            if (!item)
                break;
            collectReals(item, out);
        }
        free(it);
        break;
    }
    default:
        break;
    }
}

} // namespace

// Serialises a property list as XML. libplist writes reals with 17 significant digits
// (644.29999999999995); the values are rewritten here in their shortest form that reads back
// to the same double (644.3), as the desktop writes them.
std::string toXml(plist_t root) {
    std::vector<double> reals;
    collectReals(root, reals);
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    if (!xml)
        return {};
    std::string text(xml, length);
    plist_to_xml_free(xml);
    if (reals.empty())
        return text;
    // The writer emits <real> in the order of the tree; text content is escaped, so the tag
    // can not appear inside a string.
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    std::size_t index = 0;
    static const std::string open = "<real>";
    static const std::string close = "</real>";
    for (;;) {
        const std::size_t at = text.find(open, pos);
        if (at == std::string::npos || index >= reals.size())
            break;
        const std::size_t valueAt = at + open.size();
        const std::size_t end = text.find(close, valueAt);
        if (end == std::string::npos)
            break;
        out.append(text, pos, valueAt - pos);
        const double v = reals[index++];
        if (std::isnan(v)) {
            out += "nan";
        } else if (std::isinf(v)) {
            out += v > 0 ? "+infinity" : "-infinity";
        } else {
            char buffer[64];
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
            out.append(buffer, r.ptr);
        }
        pos = end;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

namespace {

// Writes the binary property list format itself: libplist 2.2's writer takes time that grows
// with the square of the number of objects (seconds for a document of 20000 rows). Strings
// (keys included) are stored once; everything else is written where it occurs.
class BinaryWriter {
public:
    Bytes write(plist_t root) {
        const std::uint64_t top = add(root);
        const std::uint64_t count = objects_.size();
        refSize_ = minimalBytes(count);
        std::vector<std::uint64_t> offsets;
        offsets.reserve(count);
        out_.assign({'b', 'p', 'l', 'i', 's', 't', '0', '0'});
        for (const Object& o : objects_) {
            offsets.push_back(out_.size());
            emit(o);
        }
        const std::uint64_t tableAt = out_.size();
        const unsigned offsetSize = minimalBytes(tableAt);
        for (std::uint64_t off : offsets)
            put(off, offsetSize);
        for (int i = 0; i < 6; ++i)
            out_.push_back(0);
        out_.push_back(static_cast<std::uint8_t>(offsetSize));
        out_.push_back(static_cast<std::uint8_t>(refSize_));
        put(count, 8);
        put(top, 8);
        put(tableAt, 8);
        return std::move(out_);
    }

private:
    struct Object {
        plist_t node = nullptr; // null for a string made from a dictionary key
        std::string key;        // that key
        std::vector<std::uint64_t> refs;
    };

    // References and offsets take as many bytes as the largest needs (3 is common in large files).
    static unsigned minimalBytes(std::uint64_t maxValue) {
        unsigned size = 1;
        while (size < 8 && (maxValue >> (8 * size)) != 0)
            ++size;
        return size;
    }

    // Integers and lengths are 1, 2, 4 or 8 bytes long.
    static unsigned bytesFor(std::uint64_t maxValue) {
        if (maxValue < (1u << 8))
            return 1;
        if (maxValue < (1u << 16))
            return 2;
        if (maxValue < (std::uint64_t{1} << 32))
            return 4;
        return 8;
    }

    void put(std::uint64_t v, unsigned size) {
        for (unsigned i = size; i-- > 0;)
            out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    void marker(unsigned kind, std::uint64_t length) {
        if (length < 15) {
            out_.push_back(static_cast<std::uint8_t>((kind << 4) | length));
            return;
        }
        out_.push_back(static_cast<std::uint8_t>((kind << 4) | 0x0f));
        const unsigned size = bytesFor(length);
        out_.push_back(static_cast<std::uint8_t>(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
        put(length, size);
    }

    void putDouble(double d) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        put(bits, 8);
    }

    std::uint64_t addString(const std::string& text, plist_t node) {
        auto it = strings_.find(text);
        if (it != strings_.end())
            return it->second;
        const std::uint64_t index = objects_.size();
        objects_.push_back({node, node ? std::string() : text, {}});
        strings_.emplace(text, index);
        return index;
    }

    static std::string stringOf(plist_t node) {
        std::uint64_t length = 0;
        const char* p = plist_get_string_ptr(node, &length);
        return p ? std::string(p, length) : std::string();
    }

    // Equal scalars are stored once too: an archive repeats the same references and numbers.
    std::uint64_t addScalar(plist_t node, int kind, std::uint64_t bits) {
        auto [it, added] = scalars_[kind].try_emplace(bits, objects_.size());
        if (added)
            objects_.push_back({node, {}, {}});
        return it->second;
    }

    std::uint64_t add(plist_t node) {
        const plist_type type = plist_get_node_type(node);
        if (type == PLIST_STRING)
            return addString(stringOf(node), node);
        std::uint64_t bits = 0;
        switch (type) {
        case PLIST_BOOLEAN: {
            std::uint8_t v = 0;
            plist_get_bool_val(node, &v);
            return addScalar(node, 0, v);
        }
        case PLIST_UINT:
            plist_get_uint_val(node, &bits);
            return addScalar(node, 1, bits);
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            std::memcpy(&bits, &v, sizeof bits);
            return addScalar(node, 2, bits);
        }
        case PLIST_UID:
            plist_get_uid_val(node, &bits);
            return addScalar(node, 3, bits);
        default:
            break;
        }
        const std::uint64_t index = objects_.size();
        objects_.push_back({node, {}, {}});
        if (type == PLIST_ARRAY) {
            std::vector<std::uint64_t> refs;
            const std::uint32_t count = plist_array_get_size(node);
            refs.reserve(count);
            plist_array_iter it = nullptr;
            plist_array_new_iter(node, &it);
            for (std::uint32_t i = 0; i < count; ++i) {
                plist_t item = nullptr;
                plist_array_next_item(node, it, &item);
                if (item)
                    refs.push_back(add(item));
            }
            free(it);
            objects_[index].refs = std::move(refs);
        } else if (type == PLIST_DICT) {
            std::vector<std::uint64_t> keys;
            std::vector<std::uint64_t> values;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                if (!item) {
                    free(key);
                    break;
                }
                keys.push_back(addString(key ? std::string(key) : std::string(), nullptr));
                free(key);
                values.push_back(add(item));
            }
            free(it);
            keys.insert(keys.end(), values.begin(), values.end());
            objects_[index].refs = std::move(keys);
        }
        return index;
    }

    void emitString(const std::string& s) {
        const bool ascii =
            std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            marker(0x5, s.size());
            out_.insert(out_.end(), s.begin(), s.end());
            return;
        }
        // UTF-16 big endian; the text is well-formed UTF-8 (the writers check it).
        std::vector<std::uint16_t> units;
        units.reserve(s.size());
        const auto* p = reinterpret_cast<const unsigned char*>(s.data());
        const std::size_t n = s.size();
        for (std::size_t i = 0; i < n;) {
            std::uint32_t cp = p[i];
            std::size_t len = 1;
            if (cp >= 0xF0) {
                len = 4;
                cp = cp & 0x07;
            } else if (cp >= 0xE0) {
                len = 3;
                cp = cp & 0x0F;
            } else if (cp >= 0xC0) {
                len = 2;
                cp = cp & 0x1F;
            }
            if (i + len > n) {
                units.push_back(0xFFFD);
                break;
            }
            for (std::size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (p[i + k] & 0x3F);
            i += len;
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
    }

    void emitRefs(const std::vector<std::uint64_t>& refs) {
        for (std::uint64_t r : refs)
            put(r, refSize_);
    }

    void emit(const Object& o) {
        if (!o.node) {
            emitString(o.key);
            return;
        }
        switch (plist_get_node_type(o.node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t v = 0;
            plist_get_bool_val(o.node, &v);
            out_.push_back(v ? 0x09 : 0x08);
            break;
        }
        case PLIST_UINT: {
            std::uint64_t v = 0;
            plist_get_uint_val(o.node, &v);
            // Negative numbers (and anything from 2^63) take all eight bytes, as the desktop writes them.
            const unsigned size = v >= (std::uint64_t{1} << 32) ? 8 : bytesFor(v);
            out_.push_back(static_cast<std::uint8_t>(0x10 | (size == 1   ? 0
                                                             : size == 2 ? 1
                                                             : size == 4 ? 2
                                                                         : 3)));
            put(v, size);
            break;
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(o.node, &v);
            out_.push_back(0x23);
            putDouble(v);
            break;
        }
        case PLIST_DATE: {
            std::int32_t sec = 0;
            std::int32_t usec = 0;
            plist_get_date_val(o.node, &sec, &usec);
            out_.push_back(0x33);
            putDouble(static_cast<double>(sec) + static_cast<double>(usec) / 1e6);
            break;
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* p = plist_get_data_ptr(o.node, &length);
            marker(0x4, p ? length : 0);
            if (p)
                out_.insert(out_.end(), p, p + length);
            break;
        }
        case PLIST_STRING:
            emitString(stringOf(o.node));
            break;
        case PLIST_UID: {
            std::uint64_t v = 0;
            plist_get_uid_val(o.node, &v);
            const unsigned size = bytesFor(v);
            out_.push_back(static_cast<std::uint8_t>(0x80 | (size - 1)));
            put(v, size);
            break;
        }
        case PLIST_ARRAY:
            marker(0xA, o.refs.size());
            emitRefs(o.refs);
            break;
        case PLIST_DICT:
            marker(0xD, o.refs.size() / 2);
            emitRefs(o.refs);
            break;
        default:
            out_.push_back(0x00);
            break;
        }
    }

    std::vector<Object> objects_;
    std::unordered_map<std::string, std::uint64_t> strings_;
    std::unordered_map<std::uint64_t, std::uint64_t> scalars_[4];
    unsigned refSize_ = 1;
    Bytes out_;
};

} // namespace

Bytes toBinary(plist_t root) {
    return BinaryWriter().write(root);
}

} // namespace platform::plist::internal

namespace platform::plist {

namespace {

using internal::PlistDeleter;
using Owned = std::unique_ptr<void, PlistDeleter>;

ArchiveValue fromNode(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return {v != 0};
    }
    case PLIST_UINT: {
        std::uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return {static_cast<std::int64_t>(v)};
    }
    case PLIST_UID: {
        std::uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return {static_cast<std::int64_t>(v)};
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return {v};
    }
    case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* p = plist_get_string_ptr(node, &length);
        return {p ? std::string(p, length) : std::string()};
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        const auto* u = reinterpret_cast<const std::uint8_t*>(p);
        return ArchiveValue::fromData(p ? Bytes(u, u + length) : Bytes());
    }
    case PLIST_DATE: {
        std::int32_t sec = 0;
        std::int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return ArchiveValue(ArchiveDate{static_cast<double>(sec) + static_cast<double>(usec) / 1e6});
    }
    case PLIST_ARRAY: {
        ArchiveValue::Array items;
        const std::uint32_t count = plist_array_get_size(node);
        items.reserve(count);
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        for (std::uint32_t i = 0; i < count; ++i) {
            plist_t item = nullptr;
            plist_array_next_item(node, it, &item);
            if (item)
                items.push_back(fromNode(item));
        }
        free(it);
        return {std::move(items)};
    }
    case PLIST_DICT: {
        ArchiveValue::Dictionary entries;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) {
                free(key);
                break;
            }
            entries.emplace_back(key ? std::string(key) : std::string(), fromNode(item));
            free(key);
        }
        free(it);
        return {std::move(entries)};
    }
    default:
        return {};
    }
}

// libplist keeps dates as whole seconds (32 bits) and microseconds since 2001.
plist_t newDate(double secondsSince2001) {
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (!std::isfinite(secondsSince2001))
        secondsSince2001 = 0;
    const double whole = std::floor(std::clamp(secondsSince2001, lo, hi));
    auto usec = static_cast<std::int32_t>(std::llround((secondsSince2001 - whole) * 1e6));
    auto sec = static_cast<std::int32_t>(whole);
    if (usec >= 1'000'000) {
        usec = 0;
        if (sec < std::numeric_limits<std::int32_t>::max())
            ++sec;
    }
    if (usec < 0)
        usec = 0;
    return plist_new_date(sec, usec);
}

// Builds libplist nodes; nulls and objects have no property-list form and are left out.
plist_t toNode(const ArchiveValue& v) {
    switch (v.type()) {
    case ArchiveValue::Type::Null:
    case ArchiveValue::Type::Object:
        return nullptr;
    case ArchiveValue::Type::Bool:
        return plist_new_bool(v.toBool() ? 1 : 0);
    case ArchiveValue::Type::Integer:
        return plist_new_uint(static_cast<std::uint64_t>(v.toInteger()));
    case ArchiveValue::Type::Real:
        return plist_new_real(v.toReal());
    case ArchiveValue::Type::String:
        return plist_new_string(internal::validUtf8(v.toString()).c_str());
    case ArchiveValue::Type::Data: {
        const Bytes& d = v.toData();
        return internal::newData(d);
    }
    case ArchiveValue::Type::Date:
        return newDate(v.toDate().secondsSince2001);
    case ArchiveValue::Type::Array: {
        plist_t a = plist_new_array();
        for (const ArchiveValue& item : v.toArray())
            if (plist_t n = toNode(item))
                plist_array_append_item(a, n);
        return a;
    }
    case ArchiveValue::Type::Dictionary: {
        plist_t d = plist_new_dict();
        for (const auto& [key, item] : v.toDictionary())
            if (plist_t n = toNode(item))
                plist_dict_set_item(d, internal::validUtf8(key).c_str(), n);
        return d;
    }
    }
    return nullptr;
}

} // namespace

std::optional<ArchiveValue> read(const Bytes& data, std::string* error) {
    Owned root(internal::parse(data, error));
    if (!root)
        return std::nullopt;
    return fromNode(root.get());
}

std::string writeXml(const ArchiveValue& root) {
    Owned node(toNode(root));
    if (!node)
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\"/>\n";
    return internal::toXml(node.get());
}

Bytes writeBinary(const ArchiveValue& root) {
    Owned node(toNode(root));
    if (!node)
        return {};
    return internal::toBinary(node.get());
}

} // namespace platform::plist
