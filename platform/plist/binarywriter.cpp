#include "platform/plist/internal.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace platform::plist::internal {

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
