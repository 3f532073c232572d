#include "contacts/core/sources.h"

#include "contacts/core/vcardreader.h"
#include "platform/atomicfile.h"
#include "platform/filenames.h"
#include "platform/modules.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <functional>

namespace carddrop {

namespace {

using CardReader = std::function<qsizetype(QByteArrayView bytes)>;

QString tr(const char* text) {
    return QCoreApplication::translate("carddrop::Sources", text);
}

// Folders hold the user's own files; this only stops a loop of links or a mistaken "/" from
// reading the whole disk.
constexpr int kMaxFilesInFolder = 200000;

bool isVCardFileName(const QString& name) {
    return name.endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".vcard"), Qt::CaseInsensitive);
}

// Reads one file with read(path, bytes), which answers the number of cards it found. A file named
// on its own (not found in a folder) that holds text but no card fails the load.
bool readOneFile(const QString& path, bool named, QString& error, const CardReader& read) {
    const platform::MappedFile file = platform::MappedFile::open(path);
    if (!file.ok()) {
        error = file.error().isEmpty() ? tr("The file “%1” cannot be read.").arg(path) : file.error();
        return false;
    }
    const qsizetype cards = read(file.bytes());
    if (cards == 0 && named && !file.bytes().trimmed().isEmpty()) {
        error = tr("The file “%1” holds no vCard.").arg(path);
        return false;
    }
    return true;
}

// Every vCard file of a folder and its sub-folders, found by the bytes of their names so that no
// card is left out for a name that is not UTF-8; sorted by those bytes. false with the reason.
bool vcardFilesIn(const QString& path, QStringList& files, QString& error) {
    QStringList folders{path};
    while (!folders.isEmpty()) {
        const QString folder = folders.takeFirst();
        const platform::FolderEntries entries = platform::folderEntries(folder);
        if (!entries.ok) {
            error = tr("The folder “%1” cannot be read: %2").arg(folder, entries.error);
            return false;
        }
        for (const QString& name : entries.names) {
            const QString entry = folder + QLatin1Char('/') + name;
            const platform::FileStatus s = platform::fileStatus(entry);
            // A linked folder is not followed: a link back up would never end.
            if (s.isFolder && !s.isLink)
                folders.append(entry);
            else if (!s.isFolder && isVCardFileName(name))
                files.append(entry);
            if (files.size() > kMaxFilesInFolder) {
                error = tr("The folder “%1” holds more than %2 files.").arg(path).arg(kMaxFilesInFolder);
                return false;
            }
        }
    }
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return platform::encodeFileName(a) < platform::encodeFileName(b);
    });
    return true;
}

// Reads every file of the paths (folders in name order) through read; false with the reason.
bool readVCardPaths(const QStringList& paths, QString& error, const CardReader& read) {
    for (const QString& path : paths) {
        const platform::FileStatus status = platform::fileStatus(path);
        if (!status.exists) {
            error = tr("“%1” does not exist.").arg(path);
            return false;
        }
        if (!status.isFolder) {
            if (!readOneFile(path, true, error, read))
                return false;
            continue;
        }
        QStringList files;
        if (!vcardFilesIn(path, files, error))
            return false;
        for (const QString& file : files) {
            if (!readOneFile(file, false, error, read))
                return false;
        }
    }
    return true;
}

} // namespace

QString Source::description() const {
    if (kind == Kind::Desktop)
        return tr("the desktop’s address books");
    return paths.join(QLatin1String(", "));
}

LoadResult loadVCardPaths(const QStringList& paths) {
    LoadResult result;
    result.ok = readVCardPaths(paths, result.error, [&](QByteArrayView bytes) {
        qsizetype cards = 0;
        forEachVCard(bytes, [&](VCard&& card) {
            ++cards;
            if (isPersonCard(card))
                result.people.push_back(personFromVCard(card));
        });
        return cards;
    });
    if (!result.ok)
        result.people.clear();
    return result;
}

CsvResult exportVCardPaths(const QStringList& paths, const NameOrdering& book, TextEncoding encoding) {
    CsvResult result;
    result.bytes = kCsvHeader;
    result.ok = readVCardPaths(paths, result.error, [&](QByteArrayView bytes) {
        return appendCsvLines(result.bytes, bytes, book, encoding);
    });
    if (!result.ok)
        result.bytes.clear();
    return result;
}

namespace {
std::atomic<DesktopBooksReader> desktopBooksReader{nullptr};
}

void setDesktopBooksReader(DesktopBooksReader reader) {
    desktopBooksReader = reader;
}

LoadResult loadDesktopAddressBooks(int timeoutMs) {
    QString error;
    if (!desktopBooksReader && platform::loadModule(QStringLiteral("carddrop_eds"), &error) &&
        !desktopBooksReader)
        error = QStringLiteral("the module carddrop_eds has no reader");
    if (const DesktopBooksReader reader = desktopBooksReader)
        return reader(timeoutMs);
    LoadResult missing;
    missing.error =
        QCoreApplication::translate("carddrop::Sources", "The desktop’s address books cannot be read: %1")
            .arg(error);
    return missing;
}

LoadResult loadSource(const Source& source, int desktopTimeoutMs) {
    if (source.kind == Source::Kind::VCard)
        return loadVCardPaths(source.paths);
    return loadDesktopAddressBooks(desktopTimeoutMs);
}

Summary summarize(const std::vector<Person>& people) {
    Summary s;
    s.people = int(people.size());
    for (const Person& p : people)
        s.addresses += int(p.allValues().size());
    return s;
}

} // namespace carddrop
