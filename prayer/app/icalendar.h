// A month's prayer times as an iCalendar file (RFC 5545) that calendar programs import: one
// event per prayer (Fajr, Zohr, Asr, Maghrib, Isha), dated in the city's own time zone, which
// the file describes from the city record's offset and daylight saving rules.
#pragma once

#include "prayer/astro/cityrecord.h"
#include "prayer/astro/prayertimes.h"
#include "prayer/astro/timevalue.h"

#include <QByteArray>
#include <QString>

namespace salatrix {

// The events of the Gregorian month of `date` (a local time value of the city). `stampGmt` is
// the creation time written into every event.
QByteArray monthCalendarData(const CityRecord& city, TimeValue date, const PrayerRules& rules,
                             TimeValue stampGmt);

// The yearly recurrence of a daylight saving rule ("FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU").
QString dstRecurrence(std::uint32_t rule);

} // namespace salatrix
