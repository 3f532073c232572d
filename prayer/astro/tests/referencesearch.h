// The sun searches written plainly: every altitude evaluated with the solar model itself, one
// search at a time, nothing remembered. The program's searches must give exactly these answers.
#pragma once

#include "prayer/astro/sun.h"

namespace salatrix::reference {

void FindSunrise(double target, const CityRecord& city, TimeValue day, TimeValue& time, SearchStatus& status);
void FindSunset(double target, const CityRecord& city, TimeValue day, TimeValue& time, SearchStatus& status);
void FindSunnoon(const CityRecord& city, TimeValue day, TimeValue& time, SearchStatus& status);
TimeValue GetLocalSolarNoonAsGMT(const CityRecord& city, TimeValue day);

} // namespace salatrix::reference
