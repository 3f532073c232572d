// "Start at login": an autostart entry in the user's ~/.config/autostart, which the freedesktop
// desktops read at login.
#pragma once

#include <QString>

namespace platform {
struct WriteResult;
}

namespace salatrix {

// ~/.config/autostart/salatrix.desktop ($XDG_CONFIG_HOME honoured).
QString autostartPath();
bool startsAtLogin();
// The entry that starts the program at `executable`.
QByteArray autostartEntry(const QString& executable);
// Writes the entry or removes it; a failure says why.
platform::WriteResult setStartAtLogin(bool on, const QString& executable);

} // namespace salatrix
