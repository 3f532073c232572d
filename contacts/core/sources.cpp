#include "contacts/core/sources.h"

#include "contacts/core/vcardreader.h"
#include "platform/atomicfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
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
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) {
            result.error = tr("“%1” does not exist.").arg(path);
            result.people.clear();
            return result;
        }
        if (!info.isDir()) {
            if (!readOneFile(path, true, result)) {
                result.people.clear();
                return result;
            }
            continue;
        }
        if (!info.isReadable() || !info.isExecutable()) {
            result.error = tr("The folder “%1” cannot be read.").arg(path);
            result.people.clear();
            return result;
        }
        QStringList files;
        QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (isVCardFileName(file))
                files.append(file);
            if (files.size() > kMaxFilesInFolder) {
                result.error =
                    tr("The folder “%1” holds more than %2 files.").arg(path).arg(kMaxFilesInFolder);
                result.people.clear();
                return result;
            }
        }
        std::sort(files.begin(), files.end());
        for (const QString& file : files) {
            if (!readOneFile(file, false, result)) {
                result.people.clear();
                return result;
            }
        }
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
