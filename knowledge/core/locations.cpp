/*
 * Registers the factory values of the data-folder and web preferences, and builds paths below the
 * chosen folder, expanding "~" after joining.
 */
#include "knowledge/core/locations.h"

#include "knowledge/core/rules.h"
#include "platform/paths.h"
#include "platform/preferences.h"

namespace lorestash {

void registerDefaults(platform::PreferencesStore& prefs) {
    prefs.registerDefaults({{kLoadAndSavePathKey, kDefaultLoadAndSavePath},
                            {kStartPageKey, QString()},
                            {kSearchServiceKey, kWebSearchBase}});
}

QString Locations::expanded(const QString& rest) const {
    // Joined before expanding: "~/Documents/" and "Lorestash/" become "~/Documents/Lorestash/",
    // then the leading "~" is expanded.
    return platform::expandTilde(base_ + rest);
}

} // namespace lorestash
