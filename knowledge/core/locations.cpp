#include "locations.h"

#include "platform/paths.h"
#include "platform/preferences.h"
#include "rules.h"

namespace lorestash {

void registerDefaults(platform::PreferencesStore& prefs) {
    prefs.registerDefaults({{kLoadAndSavePathKey, kDefaultLoadAndSavePath},
                            {kStartPageKey, QString()},
                            {kSearchServiceKey, kWebSearchBase}});
}

QString Locations::expanded(const QString& rest) const {
    return platform::expandTilde(base_ + rest);
}

} // namespace lorestash
