#include "platform/filelock.h"

#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <cstring>

namespace platform {

FileLock::FileLock(const QString& path) : path_(path), lock_(path + QStringLiteral(".lock")) {
    // A lock is stale only when its process has ended. Its age says nothing: a holder may be
    // a slow disk or a large file, and taking the lock from a live process loses its work.
    lock_.setStaleLockTime(0);
}

FileLock::~FileLock() {
    unlock();
}

bool FileLock::lock(std::chrono::milliseconds wait) {
    error_.clear();
    if (lock_.isLocked())
        return true;
    errno = 0;
    if (lock_.tryLock(wait))
        return true;
    // QLockFile does not say why it could not write the lock file (a full disk); errno does.
    const int why = errno;
    const QString name = QFileInfo(path_).fileName();
    switch (lock_.error()) {
    case QLockFile::LockFailedError:
        error_ = QStringLiteral("\"%1\" is being changed by %2; nothing was changed. Try again when it "
                                "has finished (its lock is \"%3\").")
                     .arg(name, holderDescription(), lockFilePath());
        break;
    case QLockFile::PermissionError:
        error_ = QStringLiteral("\"%1\" can not be locked for changing: no permission to create \"%2\".")
                     .arg(name, lockFilePath());
        break;
    default: {
        const QString folder = QFileInfo(lockFilePath()).absolutePath();
        error_ =
            QFileInfo(folder).isDir()
                ? QStringLiteral("\"%1\" can not be locked for changing: \"%2\" could not be created%3.")
                      .arg(name, lockFilePath(),
                           why != 0 ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(why)))
                                    : QString())
                : QStringLiteral("\"%1\" can not be locked for changing: the folder \"%2\" does not "
                                 "exist.")
                      .arg(name, folder);
        break;
    }
    }
    return false;
}

void FileLock::unlock() {
    lock_.unlock();
}

QString FileLock::holderDescription() const {
    qint64 pid = 0;
    QString host;
    QString app;
    if (!lock_.getLockInfo(&pid, &host, &app))
        return QStringLiteral("another program");
    const QString who =
        app.isEmpty() ? QStringLiteral("another program") : QStringLiteral("another program (%1)").arg(app);
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return QStringLiteral("%1, process %2 on %3").arg(who).arg(pid).arg(host);
    return QStringLiteral("%1, process %2").arg(who).arg(pid);
}

} // namespace platform
