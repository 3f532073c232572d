/*
 * Builds the per-user data, cache and config folders under the standard writable locations and
 * creates them owner-only on first use; also expands a leading tilde.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace platform {

namespace {

QString underLocation(QStandardPaths::StandardLocation location, const QString& program) {
    const QString base = QStandardPaths::writableLocation(location);
    const QString path = base + QLatin1Char('/') + program;
    // The result of creating is not checked: the path is returned even when the folder could not
    // be made.
    makePrivateFolder(path);
    return path;
}

} // namespace

QString dataFolder(const QString& program) {
    return underLocation(QStandardPaths::GenericDataLocation, program);
}

QString cacheFolder(const QString& program) {
    return underLocation(QStandardPaths::GenericCacheLocation, program);
}

QString configFolder(const QString& program) {
    return underLocation(QStandardPaths::GenericConfigLocation, program);
}

// "~/notes" becomes the home folder plus "/notes"; "~user/notes" is returned as it is.
QString expandTilde(const QString& path) {
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

bool makePrivateFolder(const QString& path) {
    QDir dir(path);
    // An existing folder keeps whatever permissions it has; only a newly made last level is set to
    // owner-only.
    if (dir.exists())
        return true;
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace platform
