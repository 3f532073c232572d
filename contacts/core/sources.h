// Where the people come from. The desktop's address books are those of evolution-data-server
// (GNOME's contacts store): every contact of every enabled address book. A vCard source is one
// file holding one or many cards, or a folder of them (the vdir layout that CardDAV sync tools
// write), read with the tolerant reader.
#pragma once

#include "contacts/core/csvexport.h"
#include "contacts/core/person.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace carddrop {

struct LoadResult {
    bool ok = false;
    QString error;        // a sentence for the user when ok is false
    QStringList warnings; // books or files that were left out, each with its reason
    std::vector<Person> people;
};

struct Source {
    enum class Kind { Desktop, VCard };
    Kind kind = Kind::Desktop;
    QStringList paths; // files or folders, for Kind::VCard

    static Source desktop() { return {}; }
    static Source vcard(QStringList paths) { return {Kind::VCard, std::move(paths)}; }
    // "the desktop's address books" or the paths joined.
    QString description() const;
};

// Reads every card of the files, and of the .vcf and .vcard files inside the folders (and their
// sub-folders, in name order). A path that does not exist or cannot be read, or a file with text
// but no card, fails the whole load with the reason.
LoadResult loadVCardPaths(const QStringList& paths);

// The contacts file of the vCard files and folders, written as the cards are read: the same
// bytes as the file of loadVCardPaths' people, or the same failure, without a list of people.
struct CsvResult {
    bool ok = false;
    QString error;
    QByteArray bytes;
};
CsvResult exportVCardPaths(const QStringList& paths, const NameOrdering& book, TextEncoding encoding);

// Reads every contact of every enabled address book of evolution-data-server. Fails with a
// clear reason, never hangs, when there is no session bus, no address book service, or the
// service does not answer within timeoutMs. The reader (libebook and the many libraries it
// brings) is the carddrop_eds module, loaded on the first read (platform/modules.h).
LoadResult loadDesktopAddressBooks(int timeoutMs = 20000);
// Given by the module's code as it loads (or as a test that links it starts).
using DesktopBooksReader = LoadResult (*)(int timeoutMs);
void setDesktopBooksReader(DesktopBooksReader reader);

LoadResult loadSource(const Source& source, int desktopTimeoutMs = 20000);

struct Summary {
    int people = 0;
    int addresses = 0;
};
Summary summarize(const std::vector<Person>& people);

} // namespace carddrop
