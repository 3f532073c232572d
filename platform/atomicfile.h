// Writing and reading the user's files. A regular file is replaced atomically, so a failed
// write leaves the old file whole; every write, the flush to the disk and the rename are
// checked, and a failure says why ("No space left on device").
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace platform {

struct WriteResult {
    bool ok = true;
    QString error; // a sentence for the user: what failed and why
    explicit operator bool() const { return ok; }
};

// Writes data to path.
// - A regular file (or a new one) is replaced in one step: the data goes to a temporary file
//   beside it, is flushed to the disk and renamed over the old file. Readers see the old file or
//   the new one, never a part of either; on failure the temporary file is removed.
// - A symbolic link is followed: the file it names is replaced and the link stays a link.
// - A special file (a pipe, a FIFO, a terminal, a device) cannot be replaced without turning it
//   into a regular file, so it is written through; so are the names of the process's own open
//   descriptors (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N), which write to that
//   descriptor, at its offset.
// - A replaced file keeps its permissions (and, where allowed, its owner and group). A new file
//   gets read and write permission for everyone less the user's umask, as every editor gives it.
WriteResult writeFileAtomically(const QString& path, const QByteArray& data);

// The same for contents made piece by piece, so that no copy of the whole is held: produce
// hands each piece to write in order (write answers false once one could not be written) and
// answers whether it made all of them; when it did not, the old file stays.
using PieceWriter = std::function<bool(QByteArrayView piece)>;
WriteResult writeFileAtomically(const QString& path,
                                const std::function<bool(const PieceWriter& write)>& produce);

// Copies the file at from to the path to, in the same way, reading and writing piece by piece so
// a file of any size is copied. A source that cannot be read fails with its own reason.
WriteResult copyFileAtomically(const QString& from, const QString& to);

// Reads a whole file of at most maxBytes; ok false with the reason otherwise.
struct ReadResult {
    bool ok = false;
    QByteArray data;
    QString error;
};
ReadResult readFile(const QString& path, qint64 maxBytes = 256 * 1024 * 1024);

// A whole file of at most maxBytes, read-only: a regular file is mapped into memory, anything
// else (a pipe, standard input) is read into a buffer. Move-only.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    static MappedFile open(const QString& path, qint64 maxBytes = 256 * 1024 * 1024);

    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }
    QByteArrayView bytes() const { return m_view; }

private:
    void release();

    bool m_ok = false;
    QString m_error;
    void* m_map = nullptr;
    qsizetype m_mapSize = 0;
    QByteArray m_buffer;
    QByteArrayView m_view;
};

} // namespace platform
