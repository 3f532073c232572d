// The export as a whole: the people of a source written to a file in one atomic replacement,
// and the settings that shape it.
#pragma once

#include "contacts/core/csvexport.h"
#include "contacts/core/person.h"

#include "platform/atomicfile.h"

#include <QString>
#include <vector>

namespace platform {
class PreferencesStore;
}

namespace carddrop {

// The preferences of Carddrop: the book's default name ordering (kABFirstNameFirst unless the
// user chose kABLastNameFirst), the file's encoding ("latin1" or "utf8") and the vCard files or
// folders last chosen (empty for the desktop's address books).
namespace prefs {
inline const QString kProgram = QStringLiteral("Carddrop");
inline const QString kNameOrdering = QStringLiteral("DefaultNameOrdering");
inline const QString kEncoding = QStringLiteral("Encoding");
inline const QString kSourcePaths = QStringLiteral("SourcePaths");
void registerDefaults(platform::PreferencesStore& store);
NameOrdering nameOrdering(const platform::PreferencesStore& store);
TextEncoding encoding(const platform::PreferencesStore& store);
} // namespace prefs

// Writes the contacts file for the people to path, replacing it atomically; on failure the old
// file is whole and the result says why.
platform::WriteResult exportAddressBookToFile(const QString& path, const std::vector<Person>& people,
                                              const NameOrdering& book, TextEncoding encoding);

} // namespace carddrop
