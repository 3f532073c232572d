#include "platform/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace platform {

WriteResult writeFileAtomically(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {false, QStringLiteral("Could not write \"%1\": %2").arg(path, file.errorString())};
    }
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {false, QStringLiteral("Could not write \"%1\": %2").arg(path, reason)};
    }
    if (!file.commit()) {
        return {false, QStringLiteral("Could not write \"%1\": %2").arg(path, file.errorString())};
    }
    return {};
}

ReadResult readFile(const QString& path, qint64 maxBytes) {
    ReadResult r;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("Could not read \"%1\": %2").arg(path, file.errorString());
        return r;
    }
    const qint64 size = file.size();
    if (size > maxBytes) {
        r.error = QStringLiteral("Could not read \"%1\": the file is larger than %2 MB")
                      .arg(path)
                      .arg(maxBytes / (1024 * 1024));
        return r;
    }
    // Read with a bound rather than trusting size() (pipes and special files report 0), in
    // pieces, so a generous bound costs nothing for a small file.
    const qint64 chunk = 1 << 20;
    // Room for the size the file reports, so that a large file is not copied as it grows.
    r.data.reserve(std::min(size, maxBytes) + 1);
    while (r.data.size() <= maxBytes) {
        const QByteArray piece = file.read(std::min(chunk, maxBytes + 1 - r.data.size()));
        if (piece.isEmpty())
            break;
        r.data += piece;
    }
    if (r.data.size() > maxBytes) {
        r.data.clear();
        r.error = QStringLiteral("Could not read \"%1\": the file is larger than %2 MB")
                      .arg(path)
                      .arg(maxBytes / (1024 * 1024));
        return r;
    }
    if (file.error() != QFile::NoError) {
        r.data.clear();
        r.error = QStringLiteral("Could not read \"%1\": %2").arg(path, file.errorString());
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace platform
