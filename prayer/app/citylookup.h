// Finding a city of the atlas by the name a user types.
#pragma once

#include "prayer/astro/cityrecord.h"
#include "prayer/atlas/atlasengine.h"

#include <QByteArray>
#include <optional>
#include <string>

namespace salatrix {

// A city by name (Mac Roman): among the cities of exactly that name (ignoring case and
// accents), one of the user's own first, else the largest (the master atlas lists cities by
// population); without an exact name, the first city in atlas order whose name begins with it.
// A country narrows both to the cities whose country name begins with it.
std::optional<CityRecord> findCity(AtlasEngine& engine, const std::string& name,
                                   const std::string& country = {});

// The city a time zone identifier names ("Europe/London" names London): a city of that name
// whose standard GMT offset is the zone's, the largest first; nullopt when there is none.
std::optional<CityRecord> cityForTimeZone(AtlasEngine& engine, const QByteArray& zoneId);

// The factory home city, adhan city and favourites for this user: Mecca, or the atlas city the
// system's time zone names.
struct PrefsDefaults;
PrefsDefaults userPrefsDefaults(AtlasEngine* engine, const QByteArray& zoneId);

} // namespace salatrix
