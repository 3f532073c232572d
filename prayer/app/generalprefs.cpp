/*
 * Stores the general settings as one dictionary of named keys in the preferences store. Small
 * typed getters read each key with a fallback, so a missing key yields its factory value; the
 * write side builds the dictionary afresh with the same keys and encodings, so what
 * Prefs_WriteGeneralPrefs stores, Prefs_ReadGeneralPrefs reads back. Cities travel as their byte
 * records, and sort fields as unsigned 32-bit values widened to qint64.
 */
#include "prayer/app/generalprefs.h"

#include "platform/preferences.h"

#include <QVariantList>
#include <QVariantMap>

namespace salatrix {

namespace {

const QString kFirstRun = QStringLiteral("FirstRun");
const QString kHomeLocation = QStringLiteral("HomeLocation");
const QString kLocalDSTActive = QStringLiteral("LocalDSTActive");
const QString kCustomList = QStringLiteral("CustomList");
const QString kMasterSortField = QStringLiteral("MasterSortField");
const QString kCustomSortField = QStringLiteral("CustomSortField");
const QString kCurrentTab = QStringLiteral("CurrentTab");
const QString kLowLatRule = QStringLiteral("LowLatRule");
const QString kHighLatRule = QStringLiteral("HighLatRule");
const QString kAsrRule = QStringLiteral("AsrRule");
const QString kCalendarShift = QStringLiteral("CalendarShift");
const QString kAdhanCity = QStringLiteral("AdhanCity");
const QString kAdhanAlerts = QStringLiteral("AdhanAlerts");
const QString kAdhanSounds = QStringLiteral("AdhanSounds");
const QString kAdhanVolume = QStringLiteral("AdhanVolume");
const QString kAdhanBaseAlias = QStringLiteral("AdhanBaseAlias");
const QString kAdhanFajrAlias = QStringLiteral("AdhanFajrAlias");
const QString kOpenWindows = QStringLiteral("OpenWindows");
const QString kLocation = QStringLiteral("Location");
const QString kWPosH = QStringLiteral("WPosH");
const QString kWPosV = QStringLiteral("WPosV");
const QString kDisclosure = QStringLiteral("Disclosure");

bool getBool(const QVariantMap& d, const QString& key, bool fallback) {
    const auto it = d.find(key);
    return it == d.end() ? fallback : it->toBool();
}

// 16-bit numbers are kept as the store hands them, cut to 16 bits as the record would be.
int getShort(const QVariantMap& d, const QString& key, int fallback) {
    const auto it = d.find(key);
    // Example: a stored 40000 reads back as -25536.
    return it == d.end() ? fallback : static_cast<std::int16_t>(it->toInt());
}

SortField getSortField(const QVariantMap& d, const QString& key) {
    const auto it = d.find(key);
    if (it == d.end())
        return SortField::City;
    // Read through a 64-bit integer and cut to 32 unsigned bits, matching how the write side
    // stores it.
    return static_cast<SortField>(static_cast<std::uint32_t>(it->toLongLong()));
}

CityRecord getCity(const QVariantMap& d, const QString& key, const CityRecord& fallback) {
    const auto it = d.find(key);
    if (it == d.end())
        return fallback;
    const QByteArray b = it->toByteArray();
    return CityRecord::fromBytes(std::string_view(b.constData(), static_cast<std::size_t>(b.size())));
}

QByteArray cityData(const CityRecord& c) {
    const std::string b = c.toBytes();
    return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
}

CityRecord packedCity(const char* name, const char* country, PackedAngle lat, PackedAngle lon,
                      int gmtOffset) {
    CityRecord c;
    c.setCityName(name);
    c.setCountryName(country);
    c.setLatitude(PackAngle(lat));
    c.setLongitude(PackAngle(lon));
    // Only name, country, coordinates and GMT offset are set; every other field keeps CityRecord's
    // default.
    c.setGmtOffset(gmtOffset);
    return c;
}

} // namespace

// Coordinates in degrees, minutes and seconds; the offset is 3 hours in seconds.
CityRecord meccaCity() {
    return packedCity("Mecca", "Saudi Arabia", {21, 25, 24, false}, {39, 49, 24, false}, 3 * 3600);
}

PrefsDefaults builtInDefaults() {
    PrefsDefaults d;
    d.homeCity = meccaCity();
    d.favourites = {meccaCity(),
                    packedCity("Medina", "Saudi Arabia", {24, 28, 7, false}, {39, 36, 50, false}, 3 * 3600)};
    return d;
}

bool setHomeCity(GeneralPrefs& prefs, const CityRecord& home, TimeValue machineClock) {
    prefs.homeLocation = home;
    // A city without a shift cannot be in daylight saving, so the flag is forced off and the
    // caller learns that it may not be toggled.
    if (home.dstShift() == 0) {
        prefs.localDSTActive = false;
        return false;
    }
    // Otherwise the city's own rule decides, evaluated at machineClock.
    prefs.localDSTActive = DaylightSavingTime(home, machineClock);
    return true;
}

GeneralPrefs Prefs_ReadGeneralPrefs(const platform::PreferencesStore& store, const PrefsDefaults& defaults) {
    const QVariantMap d = store.dictionaryValue(QLatin1String(kGeneralPrefsKey));
    GeneralPrefs p;
    p.firstRun = getBool(d, kFirstRun, true);
    p.homeLocation = getCity(d, kHomeLocation, defaults.homeCity);
    // Defaults to true whichever home city was read.
    p.localDSTActive = getBool(d, kLocalDSTActive, true);
    p.masterSortField = getSortField(d, kMasterSortField);
    p.customSortField = getSortField(d, kCustomSortField);
    // These small integers default to 1, the volume to 127.
    p.currentTab = getShort(d, kCurrentTab, 1);
    p.lowLatRule = getShort(d, kLowLatRule, 1);
    p.highLatRule = getShort(d, kHighLatRule, 1);
    p.asrRule = getShort(d, kAsrRule, 1);
    p.calendarShift = getShort(d, kCalendarShift, 1);
    // The adhan city falls back to the default home city, not to the home location read just
    // above.
    p.adhanCity = getCity(d, kAdhanCity, defaults.homeCity);
    p.adhanAlerts = getBool(d, kAdhanAlerts, false);
    p.adhanSounds = getBool(d, kAdhanSounds, false);
    p.adhanVolume = getShort(d, kAdhanVolume, 127);
    // Absent aliases stay nullopt, which the writer mirrors by leaving them out.
    if (d.contains(kAdhanBaseAlias))
        p.adhanBaseAlias = d.value(kAdhanBaseAlias).toByteArray();
    if (d.contains(kAdhanFajrAlias))
        p.adhanFajrAlias = d.value(kAdhanFajrAlias).toByteArray();

    // The favourites list always starts sorted by city; the recorded column applies once the
    // user sorts again.
    if (d.contains(kCustomList)) {
        // A stored list, even an empty one, replaces the default favourites entirely.
        p.customList.setData(d.value(kCustomList).toByteArray());
    } else {
        for (const CityRecord& c : defaults.favourites)
            p.customList.Atlas_FavoritesAddItem(c);
    }

    // Only dictionaries describe windows; anything else in the list is no window.
    const QVariant stored = d.value(kOpenWindows);
    const QVariantList windows =
        stored.typeId() == QMetaType::QVariantList ? stored.toList() : QVariantList();
    for (const QVariant& w : windows) {
        if (w.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap m = w.toMap();
        OpenWindowPrefs o;
        // A window without a stored location gets a default-constructed record.
        o.location = getCity(m, kLocation, CityRecord{});
        o.posH = getShort(m, kWPosH, 0);
        o.posV = getShort(m, kWPosV, 0);
        o.disclosure = getBool(m, kDisclosure, false);
        p.openWindows.append(o);
    }
    return p;
}

bool Prefs_WriteGeneralPrefs(platform::PreferencesStore& store, const GeneralPrefs& p, bool quitting,
                             QString* error) {
    // The dictionary starts empty, so its keys come only from prefs; OpenWindows alone is carried
    // over from the stored dictionary.
    QVariantMap d;
    d.insert(kFirstRun, p.firstRun);
    d.insert(kHomeLocation, cityData(p.homeLocation));
    d.insert(kLocalDSTActive, p.localDSTActive);
    d.insert(kCustomList, p.customList.toData());
    // Widened through uint32 so that getSortField's toLongLong reads the same bits back.
    d.insert(kMasterSortField, static_cast<qint64>(static_cast<std::uint32_t>(p.masterSortField)));
    d.insert(kCustomSortField, static_cast<qint64>(static_cast<std::uint32_t>(p.customSortField)));
    d.insert(kCurrentTab, p.currentTab);
    d.insert(kLowLatRule, p.lowLatRule);
    d.insert(kHighLatRule, p.highLatRule);
    d.insert(kAsrRule, p.asrRule);
    d.insert(kCalendarShift, p.calendarShift);
    d.insert(kAdhanCity, cityData(p.adhanCity));
    d.insert(kAdhanAlerts, p.adhanAlerts);
    d.insert(kAdhanSounds, p.adhanSounds);
    d.insert(kAdhanVolume, p.adhanVolume);
    if (p.adhanBaseAlias)
        d.insert(kAdhanBaseAlias, *p.adhanBaseAlias);
    if (p.adhanFajrAlias)
        d.insert(kAdhanFajrAlias, *p.adhanFajrAlias);
    const QVariantMap old = store.dictionaryValue(QLatin1String(kGeneralPrefsKey));
    // Outside quitting, the windows recorded at the last quit stay as they were; prefs.openWindows
    // is written only here.
    if (quitting) {
        QVariantList windows;
        for (const OpenWindowPrefs& w : p.openWindows) {
            QVariantMap m;
            m.insert(kLocation, cityData(w.location));
            m.insert(kWPosH, w.posH);
            m.insert(kWPosV, w.posV);
            m.insert(kDisclosure, w.disclosure);
            windows.append(m);
        }
        // Each window becomes a dictionary with the same four keys the reader looks for.
        d.insert(kOpenWindows, windows);
    } else if (old.contains(kOpenWindows)) {
        d.insert(kOpenWindows, old.value(kOpenWindows));
    }
    // Hands the dictionary to the store, then sync flushes it; its result, and any message it puts
    // in error, is the answer.
    store.setDictionary(QLatin1String(kGeneralPrefsKey), d);
    return store.sync(error);
}

} // namespace salatrix
