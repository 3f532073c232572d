/*
 * Tests GeneralPrefs against a preferences store: factory values from an empty store, a full write
 * and read back, values stored with the wrong type or size, the daylight flag when the home city
 * changes, and a named store reopened after the first one is gone.
 */
#include "platform/preferences.h"
#include "prayer/app/generalprefs.h"

#include <gtest/gtest.h>

using namespace salatrix;

namespace {
// Fixed country and offset, so these records differ only in city name.
CityRecord named(const char* city) {
    CityRecord c;
    c.setCityName(city);
    c.setCountryName("Somewhere");
    c.setGmtOffset(3600);
    return c;
}
} // namespace

TEST(GeneralPrefs, EmptyStoreGivesTheFactoryValues) {
    auto store = platform::PreferencesStore::inMemory();
    const GeneralPrefs p = Prefs_ReadGeneralPrefs(*store, builtInDefaults());
    EXPECT_TRUE(p.firstRun);
    EXPECT_EQ(p.lowLatRule, 1);
    EXPECT_EQ(p.highLatRule, 1);
    EXPECT_EQ(p.asrRule, 1);
    EXPECT_EQ(p.calendarShift, 1);
    // Consistent with the days being the stored value minus 3: 1 gives -2 here, and 5 gives 2
    // below.
    EXPECT_EQ(p.calendarShiftDays(), -2);
    EXPECT_EQ(p.adhanVolume, 127);
    EXPECT_FALSE(p.adhanAlerts);
    EXPECT_FALSE(p.adhanSounds);
    EXPECT_EQ(p.masterSortField, SortField::City);
    EXPECT_EQ(p.customSortField, SortField::City);
    // Pins the raw enum values, so any change to them fails here.
    EXPECT_EQ(static_cast<std::uint32_t>(SortField::City), 0x43697479u);
    EXPECT_EQ(static_cast<std::uint32_t>(SortField::Country), 0x436E7479u);
    EXPECT_EQ(p.currentTab, 1);
    EXPECT_TRUE(p.localDSTActive);
    EXPECT_EQ(p.homeLocation, meccaCity());
    EXPECT_EQ(p.adhanCity, meccaCity());
    // The default custom list holds two cities.
    EXPECT_EQ(p.customList.count(), 2u);
    EXPECT_FALSE(p.adhanBaseAlias.has_value());
    EXPECT_TRUE(p.openWindows.isEmpty());
    // Mecca's coordinates.
    EXPECT_NEAR(TranslateCoordinates(meccaCity()).latitude, 21.4233, 1e-4);
    EXPECT_NEAR(TranslateCoordinates(meccaCity()).longitude, 39.8233, 1e-4);
}

TEST(GeneralPrefs, EverythingWrittenReadsBack) {
    auto store = platform::PreferencesStore::inMemory();
    GeneralPrefs p = Prefs_ReadGeneralPrefs(*store, builtInDefaults());
    p.firstRun = false;
    p.homeLocation = named("Oslo");
    p.localDSTActive = false;
    // Emptying the list first means the round trip checks exactly one item.
    p.customList.setData({});
    p.customList.Atlas_FavoritesAddItem(named("Rome"));
    p.customSortField = SortField::Country;
    p.currentTab = 2;
    p.lowLatRule = 2;
    p.highLatRule = 3;
    p.asrRule = 2;
    p.calendarShift = 5;
    p.adhanCity = named("Cairo");
    p.adhanAlerts = true;
    p.adhanSounds = true;
    p.adhanVolume = 200;
    p.adhanFajrAlias = QByteArray("/home/me/fajr.mp3");
    p.openWindows = {{named("A"), 10, 20, true}, {named("B"), 30, 40, false}, {named("C"), 50, 60, true}};
    // true marks a write at quit, which also stores openWindows.
    ASSERT_TRUE(Prefs_WriteGeneralPrefs(*store, p, true));
    const GeneralPrefs q = Prefs_ReadGeneralPrefs(*store, builtInDefaults());
    EXPECT_FALSE(q.firstRun);
    EXPECT_EQ(q.homeLocation, named("Oslo"));
    EXPECT_FALSE(q.localDSTActive);
    ASSERT_EQ(q.customList.count(), 1u);
    EXPECT_EQ(q.customList.items()[0], named("Rome"));
    EXPECT_EQ(q.customSortField, SortField::Country);
    EXPECT_EQ(q.rules().lowLatRule, 2);
    EXPECT_EQ(q.rules().highLatRule, 3);
    EXPECT_EQ(q.rules().asrRule, 2);
    // A stored shift of 5 reads back as 2 days.
    EXPECT_EQ(q.calendarShiftDays(), 2);
    EXPECT_EQ(q.adhanCity, named("Cairo"));
    EXPECT_TRUE(q.adhanAlerts);
    EXPECT_EQ(q.adhanVolume, 200);
    // No base alias was set, so it stays absent.
    EXPECT_FALSE(q.adhanBaseAlias.has_value());
    EXPECT_EQ(q.adhanFajrAlias, QByteArray("/home/me/fajr.mp3"));
    // Three windows at quit, in their order.
    ASSERT_EQ(q.openWindows.size(), 3);
    EXPECT_EQ(q.openWindows[0], (OpenWindowPrefs{named("A"), 10, 20, true}));
    EXPECT_EQ(q.openWindows[2], (OpenWindowPrefs{named("C"), 50, 60, true}));

    // A write that is not at quit keeps the windows of the last quit.
    GeneralPrefs r = q;
    r.openWindows.clear();
    // false is a write not at quit, so the cleared window list is not written.
    ASSERT_TRUE(Prefs_WriteGeneralPrefs(*store, r, false));
    EXPECT_EQ(Prefs_ReadGeneralPrefs(*store, builtInDefaults()).openWindows.size(), 3);
}

TEST(GeneralPrefs, ValuesOfTheWrongShapeAreReadSafely) {
    auto store = platform::PreferencesStore::inMemory();
    QVariantMap d;
    // Each entry has the wrong shape: a short record, an overlong one, a list that is not a whole
    // number of records, text for a number, a volume beyond int16, and text for a list.
    d.insert(QStringLiteral("HomeLocation"), QByteArray("short"));
    d.insert(QStringLiteral("AdhanCity"), QByteArray(300, 'x'));
    d.insert(QStringLiteral("CustomList"), QByteArray(250, 'y'));
    d.insert(QStringLiteral("LowLatRule"), QStringLiteral("not a number"));
    d.insert(QStringLiteral("AdhanVolume"), 70000);
    d.insert(QStringLiteral("OpenWindows"), QStringLiteral("nonsense"));
    store->setDictionary(QLatin1String(kGeneralPrefsKey), d);
    const GeneralPrefs p = Prefs_ReadGeneralPrefs(*store, builtInDefaults());
    // The short record is NUL-padded after "short".
    EXPECT_EQ(std::string(p.homeLocation.cityField().substr(0, 6)), std::string("short\0", 6));
    // The overlong record is cut, leaving 32 bytes in the city field.
    EXPECT_EQ(p.adhanCity.cityField(), std::string(32, 'x'));
    EXPECT_EQ(p.customList.count(), 2u); // whole records only
    // Text where a number belongs reads as 0.
    EXPECT_EQ(p.lowLatRule, 0);
    // 70000 is kept as its int16 conversion rather than clamped.
    EXPECT_EQ(p.adhanVolume, static_cast<std::int16_t>(70000));
    EXPECT_TRUE(p.openWindows.isEmpty());
}

TEST(GeneralPrefs, DaylightFlagFollowsTheHomeCity) {
    auto store = platform::PreferencesStore::inMemory();
    GeneralPrefs p = Prefs_ReadGeneralPrefs(*store, builtInDefaults());
    CityRecord london = named("London");
    london.setGmtOffset(0);
    london.setDstShift(3600);
    // A one-hour shift with start and end rules built by nthWeekday.
    london.setDstStart(DSTRule::nthWeekday(5, 1, 3, 1).encode());
    london.setDstEnd(DSTRule::nthWeekday(5, 1, 10, 2).encode());
    DateTimeRec july;
    july.year = 2026;
    july.month = 7;
    july.day = 1;
    DateTimeRec january = july;
    january.month = 1;
    // setHomeCity returns true for a city with a shift and sets localDSTActive by date: true in
    // July, false in January.
    EXPECT_TRUE(setHomeCity(p, london, DateToSeconds(july)));
    EXPECT_TRUE(p.localDSTActive);
    EXPECT_TRUE(setHomeCity(p, london, DateToSeconds(january)));
    EXPECT_FALSE(p.localDSTActive);
    p.localDSTActive = true;
    // A city with no shift returns false and clears a flag that was set.
    EXPECT_FALSE(setHomeCity(p, meccaCity(), DateToSeconds(july)));
    EXPECT_FALSE(p.localDSTActive);
    EXPECT_EQ(p.homeLocation, meccaCity());
}

TEST(GeneralPrefs, SurvivesTheSettingsFile) {
    GeneralPrefs p;
    {
        // Scoped so this store is gone before a second store of the same name reads the values
        // back.
        platform::PreferencesStore store(QStringLiteral("SalatrixPrefsTest"));
        p = Prefs_ReadGeneralPrefs(store, builtInDefaults());
        p.firstRun = false;
        p.asrRule = 2;
        p.customSortField = SortField::Country;
        p.homeLocation = named("Oslo");
        // A negative window position must survive too.
        p.openWindows = {{named("A"), -10, 20, true}};
        ASSERT_TRUE(Prefs_WriteGeneralPrefs(store, p, true));
    }
    platform::PreferencesStore store(QStringLiteral("SalatrixPrefsTest"));
    const GeneralPrefs q = Prefs_ReadGeneralPrefs(store, builtInDefaults());
    EXPECT_FALSE(q.firstRun);
    EXPECT_EQ(q.asrRule, 2);
    EXPECT_EQ(q.customSortField, SortField::Country);
    EXPECT_EQ(q.homeLocation, named("Oslo")); // NUL padding and all
    // The custom list's bytes come back unchanged.
    EXPECT_EQ(q.customList.toData(), p.customList.toData());
    ASSERT_EQ(q.openWindows.size(), 1);
    EXPECT_EQ(q.openWindows[0], (OpenWindowPrefs{named("A"), -10, 20, true}));
}
