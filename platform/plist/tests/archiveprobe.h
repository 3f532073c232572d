// Reads a keyed archive without knowing its records and describes everything it decodes as one
// text, so that two readers of the same bytes can be compared. Records of the suite's classes
// (and of the tests' and fuzz targets') decode as probes that read every key they hold; the text
// numbers each record and container the first time it is met, so shared objects and cycles show.
#pragma once

#include "platform/plist/keyedarchive.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace archiveprobe {

using platform::ArchiveValue;

class Probe;

// Every probe made, so that the cycles among them can be broken when a reading is done.
inline std::vector<std::shared_ptr<Probe>>& made() {
    static std::vector<std::shared_ptr<Probe>> probes;
    return probes;
}

class Probe : public platform::Archivable, public std::enable_shared_from_this<Probe> {
public:
    explicit Probe(std::string name) : name_(std::move(name)) {}
    std::string name_;
    std::vector<std::pair<std::string, ArchiveValue>> entries;

    std::string archiveClassName() const override { return name_; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override {
        for (const auto& [key, value] : entries)
            coder.encodeObject(key, value);
    }
    void initWithCoder(platform::KeyedUnarchiver& coder) override {
        made().push_back(shared_from_this());
        std::size_t generated = 0;
        for (const std::string& key : coder.allKeys()) {
            const bool isGenerated = key.size() > 1 && key[0] == '$' &&
                                     key.find_first_not_of("0123456789", 1) == std::string::npos;
            if (isGenerated)
                ++generated;
            else
                entries.emplace_back(key, coder.decodeObject(key));
        }
        // Generated keys ("$0", "$1" ...) are read in order, as records read them.
        for (std::size_t i = 0; i < generated; ++i)
            entries.emplace_back("$" + std::to_string(i), coder.decodeObject());
    }
};

inline void registerProbes() {
    static const bool done = [] {
        for (const char* name : {"ZVNode", "SolverFields", "AmortItem", "TotalsItem", "AssetImage",
                                 "AssetField", "Assets", "OldAssets", "AssetGroups", "ZVAmortEntry",
                                 "FuzzNode", "TestNode", "ScalarRecord", "ZVFixtureNode", "ZVTestNoteRecord"})
            platform::ArchiveClassRegistry::registerClass(
                name, [n = std::string(name)] { return std::make_shared<Probe>(n); });
        return true;
    }();
    (void)done;
}

class Describer {
public:
    std::string text;

    void value(const ArchiveValue& v, int depth = 0) {
        if (depth > 2000) {
            text += "<deep>";
            return;
        }
        using T = ArchiveValue::Type;
        switch (v.type()) {
        case T::Null:
            text += "null";
            break;
        case T::Bool:
            text += v.toBool() ? "true" : "false";
            break;
        case T::Integer:
            text += "i" + std::to_string(v.toInteger());
            break;
        case T::Real:
            text += "r" + bits(v.toReal());
            break;
        case T::String:
            text += "s" + std::to_string(v.toString().size()) + ":" + v.toString();
            break;
        case T::Data:
            text += "d" + std::to_string(v.toData().size()) + ":";
            text.append(v.toData().begin(), v.toData().end());
            break;
        case T::Date:
            text += "t" + bits(v.toDate().secondsSince2001);
            break;
        case T::Array:
            if (seen(&v.toArray()))
                break;
            text += "[";
            for (const ArchiveValue& item : v.toArray()) {
                value(item, depth + 1);
                text += ",";
            }
            text += "]";
            break;
        case T::Dictionary:
            if (seen(&v.toDictionary()))
                break;
            text += "{";
            for (const auto& [key, item] : v.toDictionary()) {
                text += std::to_string(key.size()) + ":" + key.str() + "=";
                value(item, depth + 1);
                text += ",";
            }
            text += "}";
            break;
        case T::Object: {
            const auto object = v.toObject();
            if (seen(object.get()))
                break;
            const auto probe = std::dynamic_pointer_cast<Probe>(object);
            if (!probe) {
                text += "<record>";
                break;
            }
            text += "<" + probe->name_ + " ";
            for (const auto& [key, item] : probe->entries) {
                text += key + "=";
                value(item, depth + 1);
                text += ",";
            }
            text += ">";
            break;
        }
        }
        if (!v.className().empty())
            text += "@" + v.className();
    }

private:
    std::unordered_map<const void*, std::size_t> ids_;

    // Numbers an object the first time it is met; later meetings write only its number.
    bool seen(const void* p) {
        auto [it, added] = ids_.emplace(p, ids_.size());
        text += "#" + std::to_string(it->second);
        return !added;
    }

    static std::string bits(double d) {
        std::uint64_t b = 0;
        std::memcpy(&b, &d, sizeof b);
        char buffer[24];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, b, 16);
        return std::string(buffer, r.ptr);
    }
};

// What a reader makes of an archive: its refusal, or every top value, then the errors and the
// classes it did not know.
inline std::string describe(std::unique_ptr<platform::KeyedUnarchiver> coder, const std::string& error) {
    if (!coder)
        return "refused: " + error;
    Describer d;
    for (const std::string& key : coder->allKeys()) {
        d.text += key + "=";
        d.value(coder->decodeObject(key));
        d.text += "\n";
    }
    d.text += "unkeyed=";
    d.value(coder->decodeObject());
    d.text += "\nerror=" + coder->error() + "\nunknown=";
    for (const std::string& name : coder->unknownClasses())
        d.text += name + ",";
    for (const auto& probe : made())
        probe->entries.clear();
    made().clear();
    return d.text;
}

// The two readings of the same bytes: the reader of binary lists in place, and libplist's tree.
inline std::pair<std::string, std::string> bothWays(const platform::Bytes& bytes) {
    registerProbes();
    std::string error;
    auto inPlace = platform::KeyedUnarchiver::openView(bytes, &error);
    const std::string first = describe(std::move(inPlace), error);
    error.clear();
    auto tree = platform::KeyedUnarchiver::openWithLibplist(bytes, &error);
    const std::string second = describe(std::move(tree), error);
    return {first, second};
}

} // namespace archiveprobe
