/*
 * Manages a login-autostart desktop entry in the user's generic config folder; the file's presence
 * is what makes startsAtLogin true. autostartEntry builds the entry text around a quoted Exec
 * line. setStartAtLogin either removes the file, or makes its folder and writes the entry
 * atomically.
 */
#include "prayer/app/autostart.h"

#include "platform/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace salatrix {

QString autostartPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/salatrix.desktop");
}

bool startsAtLogin() {
    return QFileInfo::exists(autostartPath());
}

QByteArray autostartEntry(const QString& executable) {
    // Exec quoting: a path with blanks or quotes goes in double quotes, with ", `, $ and \ escaped.
    QString exec = executable;
    // Quoting happens only when the path holds whitespace, a quote, a backtick, a dollar or a
    // backslash; a plain path goes in unchanged, while "/opt/my app" becomes "\"/opt/my app\"".
    if (exec.contains(QRegularExpression(QStringLiteral("[\\s\"'`$\\\\]")))) {
        // Backslashes are doubled first, so the backslashes added before the other characters are
        // not doubled again.
        exec.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        for (const char* c : {"\"", "`", "$"})
            exec.replace(QLatin1String(c), QLatin1String("\\") + QLatin1String(c));
        exec = QLatin1Char('"') + exec + QLatin1Char('"');
    }
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Salatrix\n"
                          "Comment=Calls to prayer at the prayer times of your city\n"
                          "Exec=%1\n"
                          "Icon=salatrix\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec)
        .toUtf8();
}

platform::WriteResult setStartAtLogin(bool on, const QString& executable) {
    const QString path = autostartPath();
    if (!on) {
        // Turning the option off when no entry exists succeeds with a default result.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return {false, QStringLiteral("The autostart entry \"%1\" could not be removed.").arg(path)};
        return {};
    }
    // The autostart folder may not exist yet, so it is made before the write.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return {false, QStringLiteral("The folder of \"%1\" could not be made.").arg(path)};
    return platform::writeFileAtomically(path, autostartEntry(executable));
}

} // namespace salatrix
