// SalatrixApp: Salatrix's process-wide state and commands. It joins the preferences
// (GeneralPrefs in the program's store), the prayer monitor with its notice (D-Bus
// notifications) and sound (QtMultimedia), the qibla windows in their stacking order, the
// preferences window, the about window, the tray icon, the GPS link (gpsd) and the watchers of
// sleep and of the clock. It runs the start-up and the quit of the program.
#pragma once

#include "prayer/app/generalprefs.h"
#include "prayer/atlas/atlasengine.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <memory>
#include <optional>

class QAction;
class QDBusConnection;
class QIcon;
class QMenu;
class QSystemTrayIcon;

namespace platform {
class Notifier;
class PreferencesStore;
} // namespace platform

namespace salatrix {

class AboutWindow;
class AdhanSoundPlayer;
class CityBox;
class ClockWatcher;
class GpsdClient;
class PrayerMonitor;
class PrefsWindow;
class QiblaWindow;
class SoundPlayer;
class WakeWatcher;

class SalatrixApp : public QObject {
    Q_OBJECT
public:
    static SalatrixApp* instance();
    ~SalatrixApp() override;

    // --- Set-up (tests replace these before start) ----------------------------------------
    void setStore(platform::PreferencesStore* store); // nullptr: the program's own file
    platform::PreferencesStore& store();
    void setAtlasLocation(const AtlasLocation& location);
    const AtlasLocation& atlasLocation();
    // The sound player and notifier of the monitor; nullptr: QtMultimedia and the desktop's
    // notification service.
    void setSoundPlayer(SoundPlayer* player);
    void setNotifier(platform::Notifier* notifier);
    // Whether start() connects to the desktop (tray icon, gpsd, logind, clock watch).
    void setDesktopIntegration(bool on) { desktopIntegration_ = on; }

    // --- Preferences ----------------------------------------------------------------------
    GeneralPrefs& prefs() { return prefs_; }
    void Prefs_ReadGeneralPrefs();
    bool Prefs_WriteGeneralPrefs(bool quitting);

    // --- Start and quit -------------------------------------------------------------------
    bool start();
    void quit();
    bool quitting() const { return quitting_; }

    // --- Qibla windows --------------------------------------------------------------------
    // A new window for the home city (cascading), or one at a position with a city.
    QiblaWindow* Qibla_NewWindow(bool isNew, const CityRecord& city = {}, QPoint position = {},
                                 bool disclosed = true);
    // The open windows, the front one first.
    QList<QiblaWindow*> windows() const;
    void QiblaRecomputeAllWindows();

    // --- Other windows and commands -------------------------------------------------------
    PrefsWindow* PrefsWindow_Open();
    PrefsWindow* prefsWindow() const;
    AboutWindow* About_Open();
    void selectCityFor(CityBox* box);
    void stopAdhan();
    QAction* stopAction() const { return stopAction_; }
    QAction* webAction() const { return webAction_; }
    QAction* mailAction() const { return mailAction_; }
    // The addresses of the web and mail commands (settings "WebAddress" and "MailAddress").
    QString webAddress();
    QString mailAddress();

    // --- The call to prayer ---------------------------------------------------------------
    PrayerMonitor* monitor() const { return monitor_; }
    // The monitor takes the preferences in force and schedules its next firing.
    void rescheduleMonitor();
    // The sound files the monitor plays: the chosen ones, else the default sound.
    QString baseSoundFile() const;
    QString fajrSoundFile() const;
    // The tray icon's tooltip: the next prayer of the adhan city and the time to it.
    QString nextPrayerSummary() const;

    // --- Desktop links --------------------------------------------------------------------
    GpsdClient* gps() const { return gps_; }
    // Asks gpsd at an address ("host:port"; empty for the "GPSDAddress" setting) from now on.
    GpsdClient* startGps(const QString& address = {});
    // Connects the sleep watcher to a bus (the system bus at start; tests a private one).
    WakeWatcher* watchSleep(const QDBusConnection& bus);
    ClockWatcher* clockWatcher() const { return clockWatcher_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }
    // The prefs window and the windows call this when they close.
    void prefsWindowFinished(bool ok);

Q_SIGNALS:
    void favoritesChanged();
    void gpsAvailabilityChanged(bool available);

private:
    SalatrixApp();
    void windowActivated(QiblaWindow* window);
    void windowClosing(QiblaWindow* window);
    void startDesktopIntegration();
    void createTrayIcon();
    void updateTray();
    void openAddress(const QString& address, bool mail);
    PrefsDefaults defaults();

    std::unique_ptr<platform::PreferencesStore> ownStore_;
    platform::PreferencesStore* store_ = nullptr;
    std::optional<AtlasLocation> atlasLocation_;
    std::optional<PrefsDefaults> defaults_;
    GeneralPrefs prefs_;
    PrayerMonitor* monitor_ = nullptr;
    SoundPlayer* player_ = nullptr;
    AdhanSoundPlayer* ownSound_ = nullptr;
    platform::Notifier* notifier_ = nullptr;
    std::unique_ptr<platform::Notifier> ownNotifier_;
    QList<QPointer<QiblaWindow>> windows_; // front first
    QPointer<PrefsWindow> prefsWindow_;
    QPointer<AboutWindow> aboutWindow_;
    QAction* stopAction_ = nullptr;
    QAction* webAction_ = nullptr;
    QAction* mailAction_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    GpsdClient* gps_ = nullptr;
    WakeWatcher* wakeWatcher_ = nullptr;
    ClockWatcher* clockWatcher_ = nullptr;
    QPoint lastNewPosition_;
    bool desktopIntegration_ = true;
    bool quitting_ = false;
    bool started_ = false;
};

// The program's icon, drawn as the installed salatrix.svg shows it.
QIcon salatrixIcon();

} // namespace salatrix
