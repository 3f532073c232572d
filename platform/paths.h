// The per-user folders of the Linux desktop (XDG). Folders are created on demand with
// owner-only permissions.
#pragma once

#include <QString>

namespace platform {

// ~/.config/<program> is QSettings' business; these are the others.
QString dataFolder(const QString& program);   // $XDG_DATA_HOME/<program>, ~/.local/share/<program>
QString cacheFolder(const QString& program);  // $XDG_CACHE_HOME/<program>, ~/.cache/<program>
QString configFolder(const QString& program); // $XDG_CONFIG_HOME/<program>, ~/.config/<program>
// "~" and "~/..." expanded to the home folder; other paths unchanged.
QString expandTilde(const QString& path);
// Creates the folder and its parents; the last level gets owner-only permissions.
bool makePrivateFolder(const QString& path);

} // namespace platform
