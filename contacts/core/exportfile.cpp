/*
 * Registers the export's preference defaults, reads them back as the name ordering and encoding
 * the export uses, and writes the file bytes in one atomic write.
 */
#include "contacts/core/exportfile.h"

#include "platform/preferences.h"

namespace carddrop {

namespace prefs {

void registerDefaults(platform::PreferencesStore& store) {
    store.registerDefaults({{kNameOrdering, int(kABFirstNameFirst)},
                            {kEncoding, QStringLiteral("latin1")},
                            {kSourcePaths, QStringList()}});
}

NameOrdering nameOrdering(const platform::PreferencesStore& store) {
    NameOrdering book;
    // Any stored value other than kABLastNameFirst, a bad one included, reads as first name first.
    book.defaultOrdering =
        store.intValue(kNameOrdering) == kABLastNameFirst ? kABLastNameFirst : kABFirstNameFirst;
    return book;
}

TextEncoding encoding(const platform::PreferencesStore& store) {
    // An unknown stored encoding name falls back to Latin-1.
    return encodingFromName(store.stringValue(kEncoding)).value_or(TextEncoding::Latin1);
}

} // namespace prefs

platform::WriteResult exportAddressBookToFile(const QString& path, const std::vector<Person>& people,
                                              const NameOrdering& book, TextEncoding encoding) {
    return platform::writeFileAtomically(path, csvFormatDatabaseForPersonEnumerator(people, book, encoding));
}

} // namespace carddrop
