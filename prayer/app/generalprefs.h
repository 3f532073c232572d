// Salatrix's settings: one dictionary stored under "GeneralPrefs" in the program's preferences
// store, read into memory at start-up (and when the preferences window is cancelled) and
// written back when it closes with OK and at quit. City records are stored as their raw 100
// bytes, the favourites as n x 100 bytes.
#pragma once

#include "prayer/astro/cityrecord.h"
#include "prayer/astro/prayertimes.h"
#include "prayer/atlas/atlasindex.h"
#include "prayer/atlas/favorites.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace platform {
class PreferencesStore;
}

namespace salatrix {

constexpr char kGeneralPrefsKey[] = "GeneralPrefs";

// One qibla window open at the last quit.
struct OpenWindowPrefs {
    CityRecord location;
    int posH = 0;
    int posV = 0;
    bool disclosure = false;
    bool operator==(const OpenWindowPrefs&) const = default;
};

struct GeneralPrefs {
    bool firstRun = true;
    CityRecord homeLocation;
    bool localDSTActive = true;
    Favorites customList;
    SortField masterSortField = SortField::City;
    SortField customSortField = SortField::City;
    int currentTab = 1;
    int lowLatRule = 1;
    int highLatRule = 1;
    int asrRule = 1;
    int calendarShift = 1; // the pop-up position; the shift in days is calendarShift - 3
    CityRecord adhanCity;
    bool adhanAlerts = false;
    bool adhanSounds = false;
    int adhanVolume = 127;
    std::optional<QByteArray> adhanBaseAlias; // the sound file's path, UTF-8
    std::optional<QByteArray> adhanFajrAlias;
    QList<OpenWindowPrefs> openWindows; // read at start-up; written only when quitting

    PrayerRules rules() const { return {lowLatRule, highLatRule, asrRule}; }
    int calendarShiftDays() const { return calendarShift - 3; }
};

// The defaults of the keys whose factory value is a city or a list of cities.
struct PrefsDefaults {
    CityRecord homeCity;                // home and adhan city
    std::vector<CityRecord> favourites; // the favourites list
};

// Mecca (21 25' 24" N, 39 49' 24" E, GMT+3, no daylight saving).
CityRecord meccaCity();
// Mecca as the home city and the favourites Mecca and Medina.
PrefsDefaults builtInDefaults();

// A new home city: "LocalDSTActive" follows whether daylight saving is in force there now (a
// local time of the machine clock), and is false for a city without daylight saving. Answers
// whether the user may still toggle the flag.
bool setHomeCity(GeneralPrefs& prefs, const CityRecord& home, TimeValue machineClock);

// Reads every key, using the defaults where a key is missing. A value of another type is
// converted as the store converts it; a record shorter than 100 bytes is padded with zeros,
// a longer one cut; the favourites take whole records only, at most 30.
GeneralPrefs Prefs_ReadGeneralPrefs(const platform::PreferencesStore& store, const PrefsDefaults& defaults);
// Writes every key (the sound files only when set, "OpenWindows" only when quitting) and syncs.
bool Prefs_WriteGeneralPrefs(platform::PreferencesStore& store, const GeneralPrefs& prefs, bool quitting,
                             QString* error = nullptr);

} // namespace salatrix
