// Property lists (XML and binary) of plain values: the exports' XML property lists and the
// version list. Objects (records) are not property-list values; nulls are skipped on writing.
#pragma once

#include "platform/plist/value.h"

#include <optional>
#include <string>

namespace platform::plist {

// Reads a binary or XML property list. Returns nullopt and sets *error on bad input.
std::optional<ArchiveValue> read(const Bytes& data, std::string* error);
std::string writeXml(const ArchiveValue& root);
// The same text through the tree libplist builds: slower, kept to check writeXml against.
std::string writeXmlWithLibplist(const ArchiveValue& root);
Bytes writeBinary(const ArchiveValue& root);

} // namespace platform::plist
