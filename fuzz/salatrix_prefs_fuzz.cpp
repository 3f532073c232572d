// Feeds any bytes to the readers of Salatrix's preference values: the bytes become the stored
// home city, adhan city, favourites and rule numbers of the "GeneralPrefs" dictionary; what is
// read back then goes through everything a city record feeds (names, coordinates, qibla, the
// city sheet, daylight saving and a day's prayer times).
#include "platform/preferences.h"
#include "prayer/app/generalprefs.h"
#include "prayer/astro/prayertimes.h"
#include "prayer/astro/qibla.h"
#include "prayer/atlas/citysheet.h"

#include <QVariantMap>
#include <cstddef>
#include <cstdint>

using namespace salatrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray all(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto store = platform::PreferencesStore::inMemory();
    QVariantMap d;
    d.insert(QStringLiteral("HomeLocation"), all);
    d.insert(QStringLiteral("AdhanCity"), all.mid(100));
    d.insert(QStringLiteral("CustomList"), all);
    if (size >= 6) {
        d.insert(QStringLiteral("LowLatRule"), static_cast<int>(data[0]) - 128);
        d.insert(QStringLiteral("HighLatRule"), static_cast<int>(data[1]));
        d.insert(QStringLiteral("AsrRule"), static_cast<int>(data[2]) - 128);
        d.insert(QStringLiteral("CalendarShift"), static_cast<int>(data[3]) - 128);
    }
    QVariantMap window;
    window.insert(QStringLiteral("Location"), all.left(60));
    d.insert(QStringLiteral("OpenWindows"), QVariantList{window, all});
    store->setDictionary(QLatin1String(kGeneralPrefsKey), d);
    const GeneralPrefs prefs = Prefs_ReadGeneralPrefs(*store, builtInDefaults());

    for (const CityRecord& city : {prefs.homeLocation, prefs.adhanCity}) {
        GetLocationName(city, true);
        const Coordinates c = TranslateCoordinates(city);
        DirectionOfMecca(city);
        Distance(c.latitude, c.longitude, kKaabaLatitude, kKaabaLongitude, size % 4);
        Atlas_ECGetSheetValues(Atlas_ECSetSheetValues(city));
        DateTimeRec day;
        day.year = 2000 + (size % 60);
        day.month = 1 + static_cast<int>(size % 12);
        day.day = 1 + static_cast<int>(size % 28);
        const TimeValue t = DateToSeconds(day);
        DaylightSavingTime(city, t);
        GetLocalMidnightAsGMT(city, t);
        PrayerTimes times;
        Islam_DailyPrayerTimes(city, t, times, true, prefs.rules());
        Islam_GetTimeRemaining(t + 43200, times);
    }
    for (const CityRecord& c : prefs.customList.items())
        GetLocationName(c, true);
    return 0;
}
