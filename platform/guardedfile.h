// Saving a file that another program may rewrite too. A document remembers the version of its
// file it last read or wrote (FileVersion); a save takes the file's lock (FileLock), compares the
// file on the disk with that version and replaces it atomically (writeFileAtomically) only when
// nobody changed it in between, or when the user said to overwrite.
//
//     platform::FileVersion disk_; // kept by the document
//     ...
//     const platform::GuardedWriteResult r = platform::writeGuarded(
//         path, bytes, disk_, platform::FileFingerprint::Contents, platform::OnChange::Keep);
//     if (r.changedElsewhere) ... ask, then again with OnChange::Overwrite
#pragma once

#include "platform/atomicfile.h"
#include "platform/filelock.h"
#include "platform/plist/keyedarchive.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

namespace platform {

// How one version of a file is told from the next.
enum class FileFingerprint {
    // A digest of the bytes: only a change of the contents counts. Comparing reads the file.
    Contents,
    // The file itself (a replacement is a new file), its size and the times of its last change to
    // the nanosecond, for files too large to read at every save: writing the same bytes again
    // counts as a change.
    Stamp,
};

// The version of a file a document last read or wrote.
struct FileVersion {
    QString path; // canonical; empty while the document has no file
    QByteArray fingerprint;

    // The version of the file at path as it is now (an empty fingerprint when there is none).
    // With Stamp, take it before reading: a save by another program in between then shows as a
    // change at the next save instead of being overwritten unasked.
    static FileVersion current(const QString& path, FileFingerprint kind,
                               qint64 maxBytes = 256 * 1024 * 1024);
    // The version that holds bytes, as just read from or written to path.
    static FileVersion ofContents(const QString& path, QByteArrayView bytes);
};

// The path with links and "." and ".." resolved, or the absolute path when there is no file yet.
QString canonicalPath(const QString& path);

struct GuardedWriteResult : WriteResult {
    // The file was changed by another program since known's version; it was left as it is.
    bool changedElsewhere = false;
};
enum class OnChange { Keep, Overwrite };

// Writes bytes to path while holding its lock, waiting at most lockWait for another holder.
// When path is known's file and onChange is Keep, a file that is no longer known's version (or
// cannot be read to tell, with Contents of at most maxBytes) is left alone: changedElsewhere.
// A file that is gone, or a path other than known's, is simply written ("Save As"). After a
// write known is the version written.
GuardedWriteResult writeGuarded(const QString& path, const QByteArray& bytes, FileVersion& known,
                                FileFingerprint kind, OnChange onChange,
                                std::chrono::milliseconds lockWait = FileLock::kDefaultWait,
                                qint64 maxBytes = 256 * 1024 * 1024);
// The same for a file made piece by piece (see writeFileAtomically): no copy of the whole file
// is held, and its digest is taken on the way.
GuardedWriteResult writeGuarded(const QString& path,
                                const std::function<bool(const PieceWriter& write)>& produce,
                                FileVersion& known, FileFingerprint kind, OnChange onChange,
                                std::chrono::milliseconds lockWait = FileLock::kDefaultWait,
                                qint64 maxBytes = 256 * 1024 * 1024);

// A document's keyed archive in its binary form: as one block, or piece by piece into a file as
// it is finished (the produce of writeGuarded and writeFileAtomically).
QByteArray archiveBytes(KeyedArchiver& archiver);
bool writeArchive(KeyedArchiver& archiver, const PieceWriter& write);

// What a document that saves through writeGuarded keeps of its file: the version it last read
// or wrote, told apart by kind, and how long a save waits for another program's lock. Files
// larger than maxBytes are not read.
class GuardedDocument {
public:
    using SaveResult = GuardedWriteResult;
    using OnChange = platform::OnChange;

    // How long a save waits for another program's lock on the file.
    void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

protected:
    GuardedDocument(FileFingerprint kind, qint64 maxBytes) : kind_(kind), maxBytes_(maxBytes) {}
    ~GuardedDocument() = default;
    // Maps the file at path and hands its bytes to load, which must not keep them past its return;
    // the file's version is kept when load takes them.
    bool readGuarded(const QString& path,
                     const std::function<bool(QByteArrayView data, QString* error)>& load, QString* error);
    // Writes archiver's archive to path, piece by piece as it is finished (see writeGuarded).
    SaveResult writeGuarded(const QString& path, KeyedArchiver& archiver, OnChange onChange);

private:
    FileFingerprint kind_;
    qint64 maxBytes_;
    FileVersion known_;
    std::chrono::milliseconds lockWait_ = FileLock::kDefaultWait;
};

} // namespace platform
