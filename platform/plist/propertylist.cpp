/*
 * Reads property lists into ArchiveValue trees and writes them back as XML or binary. Reading
 * parses with libplist and copies its tree out through fromNode. Binary writing goes through the
 * internal BinaryWriter, where each written value is known by the Ref it returns and containers
 * are built from those Refs. XML is written directly by XmlText when the value holds no data or
 * dates; otherwise toNode builds a libplist tree and libplist prints it. Both writers drop nulls
 * and records, and pass dates through dateParts so that they store what libplist would.
 */
#include "platform/plist/propertylist.h"

#include "platform/plist/internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace platform::plist {

namespace {

using Owned = internal::OwnedPlist;

// scalarOf is tried first with UIDs read as integers and dates allowed, so this switch only has to
// recurse into arrays and dictionaries. Any other node type becomes a null value.
ArchiveValue fromNode(plist_t node) {
    if (auto scalar = internal::scalarOf(node, {.uidAsInteger = true, .dates = true}))
        return std::move(*scalar);
    switch (plist_get_node_type(node)) {
    case PLIST_ARRAY: {
        ArchiveValue::Array items;
        items.reserve(plist_array_get_size(node));
        internal::forEachItem(node, [&](plist_t item) {
            // Items the iterator hands over as null pointers are skipped rather than converted.
            if (item)
                items.push_back(fromNode(item));
            return true;
        });
        return {std::move(items)};
    }
    case PLIST_DICT: {
        ArchiveValue::Dictionary entries;
        internal::forEachEntry(node, [&](const char* key, plist_t item) {
            // A key that libplist gives as null becomes the empty string. Entries keep the order
            // libplist iterates them in.
            entries.emplace_back(key ? std::string(key) : std::string(), fromNode(item));
            return true;
        });
        return {std::move(entries)};
    }
    default:
        // Node types that are neither scalars nor containers read back as a null value rather than
        // failing the read.
        return {};
    }
}

// libplist keeps dates as whole seconds (32 bits) and microseconds since 2001; both writers store
// what it would.
std::pair<std::int32_t, std::int32_t> dateParts(double secondsSince2001) {
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // NaN and infinities have no seconds to store, so they become the reference date itself.
    if (!std::isfinite(secondsSince2001))
        secondsSince2001 = 0;
    // Clamping first keeps the later cast to int32 in range. floor leaves the fraction on the
    // positive side, e.g. -1.25 gives whole -2 and a usec of 750000.
    const double whole = std::floor(std::clamp(secondsSince2001, lo, hi));
    // Rounding can reach a full second, e.g. 0.9999996 gives a usec of 1000000; the next step
    // carries it.
    auto usec = static_cast<std::int32_t>(std::llround((secondsSince2001 - whole) * 1e6));
    auto sec = static_cast<std::int32_t>(whole);
    // The rounded-up second is carried, e.g. 4.9999999 becomes sec 5 and usec 0. At the int32
    // maximum the second cannot grow, so the fraction is simply dropped.
    if (usec >= 1'000'000) {
        usec = 0;
        if (sec < std::numeric_limits<std::int32_t>::max())
            ++sec;
    }
    // A value clamped up to the minimum leaves a negative remainder; its fraction is dropped, so
    // the date lands exactly on the minimum.
    if (usec < 0)
        usec = 0;
    return {sec, usec};
}

// Date nodes get the same split as the binary writer, so both paths store the same seconds and
// microseconds.
plist_t newDate(double secondsSince2001) {
    const auto [sec, usec] = dateParts(secondsSince2001);
    return plist_new_date(sec, usec);
}

// Writes a value into the binary writer; nulls and objects have no property-list form and are
// left out. A key given twice keeps its first place and its last value, as libplist keeps it.
std::optional<internal::BinaryWriter::Ref> writeValue(internal::BinaryWriter& w, const ArchiveValue& v) {
    using Ref = internal::BinaryWriter::Ref;
    switch (v.type()) {
    case ArchiveValue::Type::Null:
    case ArchiveValue::Type::Object:
        return std::nullopt;
    case ArchiveValue::Type::Bool:
        return w.boolean(v.toBool());
    case ArchiveValue::Type::Integer:
        return w.integer(v.toInteger());
    case ArchiveValue::Type::Real:
        return w.real(v.toReal());
    case ArchiveValue::Type::String:
        return w.string(v.toString());
    case ArchiveValue::Type::Data:
        return w.data(v.toData());
    case ArchiveValue::Type::Date: {
        // The date is rounded through dateParts and rebuilt as a double, so the binary file holds
        // what the libplist tree would, e.g. 5.0000004 is written as 5.0.
        const auto [sec, usec] = dateParts(v.toDate().secondsSince2001);
        return w.date(static_cast<double>(sec) + static_cast<double>(usec) / 1e6);
    }
    case ArchiveValue::Type::Array: {
        std::vector<Ref> items;
        items.reserve(v.toArray().size());
        // Items with no property-list form give no Ref and are dropped, so the array shrinks
        // rather than keeping a gap.
        for (const ArchiveValue& item : v.toArray())
            if (auto ref = writeValue(w, item))
                items.push_back(*ref);
        return w.array(items);
    }
    case ArchiveValue::Type::Dictionary: {
        std::vector<Ref> keys;
        std::vector<Ref> values;
        // Duplicate keys are found by the Ref of their key string. Equal keys are therefore caught
        // as far as the writer gives equal strings the same Ref.
        std::unordered_map<Ref, std::size_t> at;
        for (const auto& [key, item] : v.toDictionary()) {
            // The value is written before the key. An entry whose value has no form is skipped
            // before its key string is ever written.
            const auto ref = writeValue(w, item);
            if (!ref)
                continue;
            const Ref k = w.string(key);
            if (auto [it, added] = at.emplace(k, keys.size()); !added) {
                // A repeated key replaces the value at its first slot, e.g. a=1, b=2, a=3 writes
                // a=3 then b=2.
                values[it->second] = *ref;
                continue;
            }
            keys.push_back(k);
            values.push_back(*ref);
        }
        return w.dictionary(keys, values);
    }
    }
    // Reached only for a type outside the enumerators handled above.
    return std::nullopt;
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
        // Negative integers are stored as their unsigned bit pattern, which scalarOf casts back,
        // e.g. -5 round-trips.
        return plist_new_uint(static_cast<std::uint64_t>(v.toInteger()));
    case ArchiveValue::Type::Real:
        return plist_new_real(v.toReal());
    case ArchiveValue::Type::String:
        // The text is made well-formed by validUtf8 and passed as a C string, so it ends at the
        // first NUL.
        return plist_new_string(internal::validUtf8(v.toString()).c_str());
    case ArchiveValue::Type::Data: {
        const Bytes& d = v.toData();
        return internal::newData(d);
    }
    case ArchiveValue::Type::Date:
        return newDate(v.toDate().secondsSince2001);
    case ArchiveValue::Type::Array: {
        plist_t a = plist_new_array();
        // Items with no form give nullptr and are not appended.
        for (const ArchiveValue& item : v.toArray())
            if (plist_t n = toNode(item))
                plist_array_append_item(a, n);
        return a;
    }
    case ArchiveValue::Type::Dictionary: {
        plist_t d = plist_new_dict();
        // Keys are cleaned and cut at a NUL the same way. plist_dict_set_item replaces the value
        // of a key already present, which is where the first-place, last-value rule comes from.
        for (const auto& [key, item] : v.toDictionary())
            if (plist_t n = toNode(item))
                plist_dict_set_item(d, internal::validUtf8(key).c_str(), n);
        return d;
    }
    }
    return nullptr;
}

// Whether a value holds only what the XML writer below writes itself: everything but data and
// dates, which libplist writes in forms of its own.
bool plainForXml(const ArchiveValue& v) {
    switch (v.type()) {
    case ArchiveValue::Type::Data:
    case ArchiveValue::Type::Date:
        return false;
    case ArchiveValue::Type::Array:
        // Any data or date anywhere below makes the whole value go through the libplist writer.
        return std::all_of(v.toArray().begin(), v.toArray().end(), plainForXml);
    case ArchiveValue::Type::Dictionary:
        return std::all_of(v.toDictionary().begin(), v.toDictionary().end(),
                           [](const auto& entry) { return plainForXml(entry.second); });
    default:
        return true;
    }
}

// Writes XML as libplist writes the same list, without building its tree: a tab per level,
// empty containers as <array/> and <dict/>, only <, > and & escaped in text, text cut at a NUL
// and made well-formed UTF-8, a key given twice in its first place with its last value. Reals
// are written in their shortest form, as toXml leaves them.
class XmlText {
public:
    // Huge-page memory: a large list's text grows to tens of megabytes.
    internal::LargeVector<char> out;
    // Appends raw text with no escaping; callers escape content themselves through text or
    // escaped.
    XmlText& operator+=(std::string_view text) {
        out.insert(out.end(), text.begin(), text.end());
        return *this;
    }

    // Writes one value indented by depth tabs. Nulls and records write nothing, matching the
    // libplist tree that leaves them out. Data and dates also write nothing, but writeXml keeps
    // them away from here through plainForXml.
    void value(const ArchiveValue& v, int depth) {
        switch (v.type()) {
        case ArchiveValue::Type::Null:
        case ArchiveValue::Type::Object:
        case ArchiveValue::Type::Data:
        case ArchiveValue::Type::Date:
            return;
        case ArchiveValue::Type::Bool:
            indent(depth);
            *this += v.toBool() ? "<true/>\n" : "<false/>\n";
            return;
        case ArchiveValue::Type::Integer: {
            // 24 characters are enough for the longest int64, -9223372036854775808, which takes
            // 20.
            char buffer[24];
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, v.toInteger());
            tagged(depth, "integer", std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer)));
            return;
        }
        case ArchiveValue::Type::Real:
            tagged(depth, "real", real(v.toReal()));
            return;
        case ArchiveValue::Type::String:
            indent(depth);
            *this += "<string>";
            text(v.toString());
            *this += "</string>\n";
            return;
        case ArchiveValue::Type::Array: {
            const auto& items = v.toArray();
            // An array whose items are all nulls or records prints as <array/>, as the libplist
            // tree without those items would.
            if (std::none_of(items.begin(), items.end(), written)) {
                indent(depth);
                *this += "<array/>\n";
                return;
            }
            indent(depth);
            *this += "<array>\n";
            // Unwritable items produce no output, so they vanish from the printed list.
            for (const ArchiveValue& item : items)
                value(item, depth + 1);
            indent(depth);
            *this += "</array>\n";
            return;
        }
        case ArchiveValue::Type::Dictionary:
            dictionary(v.toDictionary(), depth);
            return;
        }
    }

private:
    // Nulls and records have no XML form; data and dates are filtered out earlier by plainForXml.
    static bool written(const ArchiveValue& v) {
        return v.type() != ArchiveValue::Type::Null && v.type() != ArchiveValue::Type::Object;
    }

    void dictionary(const ArchiveValue::Dictionary& entries, int depth) {
        // The keys as libplist keeps them, each once, in the place it first came.
        std::vector<std::pair<std::string, const ArchiveValue*>> kept;
        std::unordered_map<std::string, std::size_t> at;
        for (const auto& [key, item] : entries) {
            if (!written(item))
                continue;
            std::string k = cleanText(key);
            // Up to 32 kept keys are matched by a linear search. When the 32nd is added, every key
            // goes into the map and the map takes over, e.g. the 33rd distinct key is checked
            // through at.
            if (kept.size() < 32 && at.empty()) {
                auto same =
                    std::find_if(kept.begin(), kept.end(), [&](const auto& e) { return e.first == k; });
                if (same != kept.end()) {
                    same->second = &item;
                    continue;
                }
                kept.emplace_back(std::move(k), &item);
                // From here on at is not empty, so the linear branch is not taken again for this
                // dictionary.
                if (kept.size() == 32)
                    for (std::size_t i = 0; i < kept.size(); ++i)
                        at.emplace(kept[i].first, i);
                continue;
            }
            // try_emplace records the next slot only for a new key; a known key gets its later
            // value in its earlier slot.
            if (auto [it, added] = at.try_emplace(k, kept.size()); !added) {
                kept[it->second].second = &item;
                continue;
            }
            kept.emplace_back(std::move(k), &item);
        }
        // The indent comes before the empty check because both forms start on the same indented
        // line.
        indent(depth);
        if (kept.empty()) {
            *this += "<dict/>\n";
            return;
        }
        *this += "<dict>\n";
        for (const auto& [key, item] : kept) {
            indent(depth + 1);
            *this += "<key>";
            escaped(key);
            *this += "</key>\n";
            value(*item, depth + 1);
        }
        indent(depth);
        *this += "</dict>\n";
    }

    static std::string cleanText(const std::string& s) {
        // Building the view from c_str cuts at the first NUL, e.g. "before\0after" becomes
        // "before".
        const std::string_view upToNul(s.c_str());
        const bool ascii = std::all_of(upToNul.begin(), upToNul.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        // ASCII text is already well-formed UTF-8, so validUtf8 is skipped. Otherwise the cleaned
        // result is cut at a NUL again through c_str.
        if (ascii)
            return std::string(upToNul);
        return std::string(internal::validUtf8(s).c_str());
    }

    // The same cut and cleaning as cleanText, but streamed straight into escaped without a copy
    // for ASCII text.
    void text(const std::string& s) {
        const std::string_view upToNul(s.c_str());
        const bool ascii = std::all_of(upToNul.begin(), upToNul.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii)
            escaped(upToNul);
        else
            escaped(std::string_view(internal::validUtf8(s).c_str()));
    }

    // Copies each run between special characters in one append, e.g. "a<b" appends "a", then
    // "&lt;", then "b". Quotes and control characters pass through unchanged.
    void escaped(std::string_view s) {
        std::size_t from = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char* entity = s[i] == '<'   ? "&lt;"
                                 : s[i] == '>' ? "&gt;"
                                 : s[i] == '&' ? "&amp;"
                                               : nullptr;
            if (!entity)
                continue;
            *this += s.substr(from, i - from);
            *this += entity;
            from = i + 1;
        }
        *this += s.substr(from);
    }

    // NaN and infinities are written as the words the reader turns back into them, as the
    // non-finite test checks.
    static std::string real(double v) {
        if (std::isnan(v))
            return "nan";
        if (std::isinf(v))
            return v > 0 ? "+infinity" : "-infinity";
        char buffer[64];
        // to_chars with no format gives the shortest text that reads back to the same double, e.g.
        // 644.3 rather than a long expansion.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        return std::string(buffer, r.ptr);
    }

    void tagged(int depth, std::string_view tag, std::string_view content) {
        indent(depth);
        *this += "<";
        *this += tag;
        *this += ">";
        *this += content;
        *this += "</";
        *this += tag;
        *this += ">\n";
    }

    // A tab for each level, e.g. depth 2 inserts two tabs.
    void indent(int depth) { out.insert(out.end(), static_cast<std::size_t>(depth), '\t'); }
};

} // namespace

std::optional<ArchiveValue> read(const Bytes& data, std::string* error) {
    // The parsed tree is copied fully into an ArchiveValue before root goes out of scope.
    const Owned root = internal::parse(data, error);
    if (!root)
        return std::nullopt;
    return fromNode(root.get());
}

std::string writeXml(const ArchiveValue& root) {
    // Null and record roots have no form; they take the libplist path, which writes an empty plist
    // element.
    if (plainForXml(root) && root.type() != ArchiveValue::Type::Null &&
        root.type() != ArchiveValue::Type::Object) {
        XmlText xml;
        xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n";
        xml.value(root, 0);
        xml += "</plist>\n";
        // Copies the huge-page buffer out into an ordinary string for the caller.
        return std::string(xml.out.data(), xml.out.size());
    }
    return writeXmlWithLibplist(root);
}

std::string writeXmlWithLibplist(const ArchiveValue& root) {
    // toNode gives nullptr for a null or record root, leaving nothing for libplist to print.
    Owned node(toNode(root));
    if (!node)
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\"/>\n";
    return internal::toXml(node.get());
}

Bytes writeBinary(const ArchiveValue& root) {
    internal::BinaryWriter writer;
    const auto top = writeValue(writer, root);
    // A root with no form gives empty bytes rather than a property list.
    if (!top)
        return {};
    return writer.finish(*top);
}

} // namespace platform::plist
