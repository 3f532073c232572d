#include "platform/guardedfile.h"

#include "platform/filenames.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr QCryptographicHash::Algorithm kDigest = QCryptographicHash::Blake2b_256;

// BLAKE2b tells versions apart as surely as SHA-256 and takes a third of its time in Qt, which
// counts when a large document is saved.
QByteArray digestOf(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, kDigest);
}

// Empty when there is no file.
QByteArray stampOf(const QString& path) {
    struct stat st {};
    if (::stat(encodeFileName(path).constData(), &st) != 0)
        return {};
    QByteArray stamp;
    for (const long long n :
         {static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino),
          static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
          static_cast<long long>(st.st_mtim.tv_nsec), static_cast<long long>(st.st_ctim.tv_sec),
          static_cast<long long>(st.st_ctim.tv_nsec)})
        stamp += QByteArray::number(n) + ' ';
    return stamp;
}

} // namespace

QString canonicalPath(const QString& path) {
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? info.absoluteFilePath() : real;
}

FileVersion FileVersion::current(const QString& path, FileFingerprint kind, qint64 maxBytes) {
    FileVersion version{canonicalPath(path), {}};
    if (kind == FileFingerprint::Stamp) {
        version.fingerprint = stampOf(path);
    } else if (QFileInfo::exists(path)) {
        // A file that cannot be read keeps an empty fingerprint, which no digest equals.
        const ReadResult r = readFile(path, maxBytes);
        if (r.ok)
            version.fingerprint = digestOf(r.data);
    }
    return version;
}

FileVersion FileVersion::ofContents(const QString& path, QByteArrayView bytes) {
    return {canonicalPath(path), digestOf(bytes)};
}

GuardedWriteResult writeGuarded(const QString& path, const QByteArray& bytes, FileVersion& known,
                                FileFingerprint kind, OnChange onChange, std::chrono::milliseconds lockWait,
                                qint64 maxBytes) {
    return writeGuarded(
        path, [&](const PieceWriter& write) { return write(bytes); }, known, kind, onChange, lockWait,
        maxBytes);
}

GuardedWriteResult writeGuarded(const QString& path,
                                const std::function<bool(const PieceWriter& write)>& produce,
                                FileVersion& known, FileFingerprint kind, OnChange onChange,
                                std::chrono::milliseconds lockWait, qint64 maxBytes) {
    GuardedWriteResult result;
    FileLock lock(path);
    if (!lock.lock(lockWait)) {
        result.ok = false;
        result.error = lock.error();
        return result;
    }
    // Under the lock the file is what another program last wrote: if that is no longer what this
    // document read or wrote, saving now would lose it.
    if (onChange == OnChange::Keep && !known.path.isEmpty() && canonicalPath(path) == known.path &&
        QFileInfo::exists(path) &&
        FileVersion::current(path, kind, maxBytes).fingerprint != known.fingerprint) {
        result.ok = false;
        result.changedElsewhere = true;
        result.error = QStringLiteral("The file was changed by another program since it was opened.");
        return result;
    }
    QCryptographicHash digest(kDigest);
    static_cast<WriteResult&>(result) = writeFileAtomically(path, [&](const PieceWriter& write) {
        return produce([&](QByteArrayView piece) {
            if (kind == FileFingerprint::Contents)
                digest.addData(piece);
            return write(piece);
        });
    });
    if (result)
        known = kind == FileFingerprint::Stamp ? FileVersion::current(path, kind, maxBytes)
                                               : FileVersion{canonicalPath(path), digest.result()};
    return result;
}

QByteArray archiveBytes(KeyedArchiver& archiver) {
    QByteArray bytes;
    archiver.finishBinary([&](std::size_t total) { bytes.reserve(static_cast<qsizetype>(total)); },
                          [&](std::span<const std::uint8_t> piece) {
                              bytes.append(reinterpret_cast<const char*>(piece.data()),
                                           static_cast<qsizetype>(piece.size()));
                              return true;
                          });
    return bytes;
}

bool writeArchive(KeyedArchiver& archiver, const PieceWriter& write) {
    return archiver.finishBinary(nullptr, [&](std::span<const std::uint8_t> piece) {
        return write(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
    });
}

bool GuardedDocument::readGuarded(const QString& path,
                                  const std::function<bool(QByteArrayView data, QString* error)>& load,
                                  QString* error) {
    // Saves replace the file in one step, so reading needs no lock. A stamp is taken first: a
    // save by another program between the two then makes this document's next save ask, where
    // the other order could let it write over that save unasked.
    const FileVersion stamp =
        kind_ == FileFingerprint::Stamp ? FileVersion::current(path, kind_, maxBytes_) : FileVersion{};
    const MappedFile file = MappedFile::open(path, maxBytes_);
    if (!file.ok()) {
        if (error)
            *error = file.error();
        return false;
    }
    if (!load(file.bytes(), error))
        return false;
    known_ = kind_ == FileFingerprint::Stamp ? stamp : FileVersion::ofContents(path, file.bytes());
    return true;
}

GuardedWriteResult GuardedDocument::writeGuarded(const QString& path, KeyedArchiver& archiver,
                                                 OnChange onChange) {
    return platform::writeGuarded(
        path, [&](const PieceWriter& write) { return writeArchive(archiver, write); }, known_, kind_,
        onChange, lockWait_, maxBytes_);
}

} // namespace platform
