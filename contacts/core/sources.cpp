#include "contacts/core/sources.h"

#include "contacts/core/vcardreader.h"
#include "platform/atomicfile.h"
#include "platform/filenames.h"

#include <QCoreApplication>
#include <algorithm>

namespace carddrop {

namespace {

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

bool readOneFile(const QString& path, bool named, LoadResult& result) {
    const platform::ReadResult read = platform::readFile(path);
    if (!read.ok) {
        result.error = read.error.isEmpty() ? tr("The file “%1” cannot be read.").arg(path) : read.error;
        return false;
    }
    std::vector<VCard> cards = readVCards(read.data);
    if (cards.empty() && named && !read.data.trimmed().isEmpty()) {
        result.error = tr("The file “%1” holds no vCard.").arg(path);
        return false;
    }
    for (const VCard& card : cards) {
        if (isPersonCard(card))
            result.people.push_back(personFromVCard(card));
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
    auto fail = [&](const QString& error) {
        result.error = error;
        result.people.clear();
        return result;
    };
    for (const QString& path : paths) {
        const platform::FileStatus status = platform::fileStatus(path);
        if (!status.exists)
            return fail(tr("“%1” does not exist.").arg(path));
        if (!status.isFolder) {
            if (!readOneFile(path, true, result))
                return fail(result.error);
            continue;
        }
        // Every file of the folder and its sub-folders by the bytes of its name, so that no card
        // is left out for a name that is not UTF-8.
        QStringList files;
        QStringList folders{path};
        while (!folders.isEmpty()) {
            const QString folder = folders.takeFirst();
            const platform::FolderEntries entries = platform::folderEntries(folder);
            if (!entries.ok)
                return fail(tr("The folder “%1” cannot be read: %2").arg(folder, entries.error));
            for (const QString& name : entries.names) {
                const QString entry = folder + QLatin1Char('/') + name;
                const platform::FileStatus s = platform::fileStatus(entry);
                // A linked folder is not followed: a link back up would never end.
                if (s.isFolder && !s.isLink)
                    folders.append(entry);
                else if (!s.isFolder && isVCardFileName(name))
                    files.append(entry);
                if (files.size() > kMaxFilesInFolder)
                    return fail(
                        tr("The folder “%1” holds more than %2 files.").arg(path).arg(kMaxFilesInFolder));
            }
        }
        std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
            return platform::encodeFileName(a) < platform::encodeFileName(b);
        });
        for (const QString& file : files)
            if (!readOneFile(file, false, result))
                return fail(result.error);
    }
    result.ok = true;
    return result;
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
