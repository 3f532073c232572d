// Writing the user's data: the file is replaced atomically, so a failed write leaves the old
// file whole.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

struct WriteResult {
    bool ok = true;
    QString error; // a sentence for the user: what failed and why
    explicit operator bool() const { return ok; }
};

// Writes data to path by writing a temporary file beside it and renaming it over the old one.
// New files get the permissions given (owner read/write by default).
WriteResult writeFileAtomically(const QString& path, const QByteArray& data);

// Reads a whole file of at most maxBytes; nullopt-like: ok false with the reason.
struct ReadResult {
    bool ok = false;
    QByteArray data;
    QString error;
};
ReadResult readFile(const QString& path, qint64 maxBytes = 256 * 1024 * 1024);

} // namespace platform
