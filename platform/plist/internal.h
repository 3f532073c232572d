// What the property-list and keyed-archive files share and nothing outside this folder uses:
// the bounds every outside property list is checked against, the bounded libplist parser, the
// writers, and the conversions between libplist nodes and values.
#pragma once

#include "platform/plist/value.h"

#include <plist/plist.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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

struct PlistDeleter {
    void operator()(plist_t p) const {
        if (p)
            plist_free(p);
    }
};
using OwnedPlist = std::unique_ptr<void, PlistDeleter>;

// Parses a binary or XML property list after bounding it (bounds.cpp). Returns nullptr and sets
// *error when the bytes are not a property list.
OwnedPlist parse(const Bytes& data, std::string* error);

// The text with every byte that is not part of well-formed UTF-8 replaced by U+FFFD: libplist
// and the binary format both assume well-formed text.
std::string validUtf8(const std::string& in);

// Serialises a property list as XML (xmlwriter.cpp) and in the binary format (binarywriter.cpp).
std::string toXml(plist_t root);
Bytes toBinary(plist_t root);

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

} // namespace platform::plist::internal
