/*
 * Loads optional shared-library modules at most once per name per process. Loaded names sit in a
 * list guarded by a mutex, so concurrent callers neither load twice nor race on the list.
 */
#include "platform/modules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

namespace platform {

QStringList moduleCandidates(const QString& name) {
    const QString bin = QCoreApplication::applicationDirPath();
    const QString file = QStringLiteral("lib%1.so").arg(name);
    return {bin + QStringLiteral("/../lib/zelvox/") + file, bin + QStringLiteral("/../lib/") + file};
}

bool loadModule(const QString& name, QString* error) {
    static QMutex mutex;
    static QStringList loaded;
    const QMutexLocker lock(&mutex);
    if (loaded.contains(name))
        return true;
    QString reason = QCoreApplication::translate("platform", "The module %1 was not found.").arg(name);
    // Candidates are tried in order, installed folder first; reason ends as the last load error,
    // or "not found" when no candidate file exists.
    for (const QString& path : moduleCandidates(name)) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path);
        // Every symbol now: a module that does not fit the program fails here, not in a click.
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (library.load()) {
            loaded << name;
            return true;
        }
        reason = library.errorString();
    }
    if (error)
        *error = reason;
    return false;
}

} // namespace platform
