// "Start at login": an autostart entry in the user's ~/.config/autostart, as the desktops of
// the freedesktop autostart specification read it.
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
