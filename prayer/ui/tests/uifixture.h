// What the window tests share: a small atlas in a folder of its own, a preferences store in
// memory, the scripted desktop services with a fake clock, and the application set up on them.
#pragma once

#include "platform/fakes/fakes.h"
#include "platform/preferences.h"
#include "prayer/app/generalprefs.h"
#include "prayer/app/monitor.h"
#include "prayer/app/tests/fakeplayer.h"
#include "prayer/astro/tests/testcities.h"
#include "prayer/atlas/atlasengine.h"
#include "prayer/atlas/tests/atlasfixture.h"
#include "prayer/ui/citysheet.h"
#include "prayer/ui/prefswindow.h"
#include "prayer/ui/qiblawindow.h"
#include "prayer/ui/salatrixapp.h"
#include "prayer/ui/welcomesheet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace salatrix::testing {

using FakeSound = FakePlayer;

inline void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

inline CityRecord findSample(const char* name) {
    for (const CityRecord& c : sampleMaster())
        if (c.cityField().substr(0, FindFieldLength(c.cityField())) == utf8ToMacRoman(name))
            return c;
    return {};
}

struct UiFixture {
    QTemporaryDir dir;
    std::unique_ptr<platform::PreferencesStore> store = platform::PreferencesStore::inMemory();
    platform::fakes::ScopedFakes fakes;
    FakeSound sound;
    SalatrixApp* app = SalatrixApp::instance();

    UiFixture() {
        const QString shipped = dir.path() + "/shipped";
        QDir().mkpath(shipped);
        const QByteArray master = atlasBytes(sampleMaster());
        writeFile(shipped + "/" + kMasterAtlasName, master);
        writeFile(shipped + "/" + kMasterIndexName, sampleIndex(master));
        app->setStore(store.get());
        app->setAtlasLocation({dir.path() + "/support", shipped});
        app->setDesktopIntegration(false);
        app->setSoundPlayer(&sound);
        app->setNotifier(&fakes.notifier);
        // 15 January 2024, 12:00 in New York (the tests' time zone).
        fakes.clock.time = QDateTime(QDate(2024, 1, 15), QTime(12, 0));
        SetCurrentGMTSource(&clockGmtNow);
        app->Prefs_ReadGeneralPrefs();
        app->prefs().firstRun = false;
    }
    ~UiFixture() {
        for (QiblaWindow* w : app->windows())
            delete w;
        if (app->prefsWindow())
            delete app->prefsWindow();
        QApplication::processEvents();
        app->setSoundPlayer(nullptr);
        app->setNotifier(nullptr);
        app->setStore(nullptr);
        SetCurrentGMTSource(nullptr);
    }
    UiFixture(const UiFixture&) = delete;
    UiFixture& operator=(const UiFixture&) = delete;

    // A local time value of a date at noon.
    static TimeValue day(int y, int m, int d, int hour = 12) { return at(y, m, d, hour); }
};

} // namespace salatrix::testing
