/*
 * Runs the program through a single SalatrixApp: it holds the preferences in memory, the open
 * qibla windows ordered front to back, the preferences and about windows, the prayer monitor with
 * its sound player and notifier, and the desktop links (sleep and clock watchers, the gpsd client,
 * the tray icon). start reads the preferences, schedules the monitor, reopens the recorded windows
 * and waits for the first window to be drawn before loading the atlas zones and starting the
 * desktop services; quit records the windows and writes the preferences. The store, atlas
 * location, sound player and notifier may be set before start; otherwise the app makes its own on
 * first use. Preference changes reach the monitor and windows through rescheduleMonitor and
 * QiblaRecomputeAllWindows.
 */
#include "prayer/ui/salatrixapp.h"

#include "platform/preferences.h"
#include "platform/qt/firstframe.h"
#include "platform/qt/qtservices.h"
#include "platform/services.h"
#include "prayer/app/citylookup.h"
#include "prayer/app/citymodels.h"
#include "prayer/app/monitor.h"
#include "prayer/app/texts.h"
#include "prayer/atlas/atlaszones.h"
#include "prayer/ui/aboutwindow.h"
#include "prayer/ui/adhansound.h"
#include "prayer/ui/citybox.h"
#include "prayer/ui/citysheet.h"
#include "prayer/ui/desktopwatch.h"
#include "prayer/ui/gpsdclient.h"
#include "prayer/ui/prefswindow.h"
#include "prayer/ui/qiblawindow.h"
#include "prayer/ui/selectcitysheet.h"
#include "prayer/ui/welcomesheet.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>

namespace salatrix {

namespace {
const QString kWebAddress = QStringLiteral("WebAddress");
const QString kMailAddress = QStringLiteral("MailAddress");
const QString kGpsdAddress = QStringLiteral("GPSDAddress");
// Where the first window opens when the window manager leaves the choice to us.
const QPoint kStandardPosition(60, 60);
// The notice closes by itself after a minute.
constexpr int kNoticeTimeoutMs = 60 * 1000;

QString soundOrDefault(const std::optional<QByteArray>& alias) {
    // A missing or empty alias falls back to defaultAdhanSound().
    if (alias && !alias->isEmpty())
        return QString::fromUtf8(*alias);
    return defaultAdhanSound();
}
} // namespace

QIcon salatrixIcon() {
    QIcon icon;
    // Each size is drawn on a 128-unit design scaled down: at 32 pixels the scale is 0.25, so the
    // 116-unit ring is 29 pixels wide.
    for (int side : {16, 22, 32, 48, 64, 128}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(side / 128.0, side / 128.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x5f, 0x4f));
        p.drawEllipse(QRectF(6, 6, 116, 116));
        p.setBrush(QColor(0xf6, 0xf1, 0xe3));
        p.drawEllipse(QRectF(18, 18, 92, 92));
        // The crescent.
        QPainterPath moon;
        moon.addEllipse(QRectF(30, 30, 56, 56));
        QPainterPath bite;
        bite.addEllipse(QRectF(44, 24, 54, 54));
        p.setBrush(QColor(0xd4, 0xa0, 0x2a));
        // The crescent is the 56-unit disc minus a 54-unit disc shifted up and to the right.
        p.drawPath(moon.subtracted(bite));
        // The needle to the qibla.
        QPainterPath needle;
        // A triangle from the centre (64, 64) pointing up and to the right.
        needle.moveTo(64, 64);
        needle.lineTo(100, 40);
        needle.lineTo(70, 72);
        needle.closeSubpath();
        p.setBrush(QColor(0x1f, 0x5f, 0x4f));
        p.drawPath(needle);
        // The painter is ended before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

SalatrixApp* SalatrixApp::instance() {
    // Created on the first call and kept for the rest of the process.
    static SalatrixApp* app = new SalatrixApp;
    return app;
}

SalatrixApp::SalatrixApp() {
    stopAction_ = new QAction(tr("&Stop the Call to Prayer"), this);
    stopAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    // Stays off until the monitor reports that a call to prayer can be stopped.
    stopAction_->setEnabled(false);
    connect(stopAction_, &QAction::triggered, this, &SalatrixApp::stopAdhan);
    webAction_ = new QAction(tr("Salatrix on the &Web"), this);
    connect(webAction_, &QAction::triggered, this, [this] { openAddress(webAddress(), false); });
    mailAction_ = new QAction(tr("Send &Mail about Salatrix"), this);
    connect(mailAction_, &QAction::triggered, this, [this] { openAddress(mailAddress(), true); });

    // The monitor starts without a notifier or player; rescheduleMonitor supplies them through
    // setServices.
    monitor_ = new PrayerMonitor(clockGmtNow, nullptr, nullptr, this);
    connect(monitor_, &PrayerMonitor::stopCommandEnabled, stopAction_, &QAction::setEnabled);
    // The tray tooltip is refreshed at each prayer time.
    connect(monitor_, &PrayerMonitor::prayerTime, this, [this] { updateTray(); });

    // Every city box gets the home city, the favourites and the select-city action; the lambdas
    // read prefs_ when called, so they always see its current values.
    CityBox::setSources({[this] { return prefs_.homeLocation; }, [this] { return prefs_.customList.items(); },
                         [this](CityBox* box) { selectCityFor(box); }});
}

SalatrixApp::~SalatrixApp() = default;

// --- Set-up --------------------------------------------------------------------------------------

void SalatrixApp::setStore(platform::PreferencesStore* store) {
    store_ = store;
    // The cached factory defaults are dropped so the next defaults() builds them again.
    defaults_.reset();
}

platform::PreferencesStore& SalatrixApp::store() {
    if (!store_) {
        // With no store set, one named "Salatrix" is made and kept for later calls.
        if (!ownStore_)
            ownStore_ = std::make_unique<platform::PreferencesStore>(QStringLiteral("Salatrix"));
        store_ = ownStore_.get();
    }
    // The addresses and the GPS service are settings; blank addresses leave their commands off.
    store_->registerDefaults({{kWebAddress, QString()},
                              {kMailAddress, QString()},
                              {kGpsdAddress, QStringLiteral("localhost:2947")}});
    return *store_;
}

void SalatrixApp::setAtlasLocation(const AtlasLocation& location) {
    atlasLocation_ = location;
    defaults_.reset();
}

const AtlasLocation& SalatrixApp::atlasLocation() {
    // The default location is taken on first use and kept until setAtlasLocation replaces it.
    if (!atlasLocation_)
        atlasLocation_ = defaultAtlasLocation();
    return *atlasLocation_;
}

void SalatrixApp::setSoundPlayer(SoundPlayer* player) {
    player_ = player;
}

void SalatrixApp::setNotifier(platform::Notifier* notifier) {
    notifier_ = notifier;
}

// --- Preferences ---------------------------------------------------------------------------------

PrefsDefaults SalatrixApp::defaults() {
    // Built once and cached; the temporary engine skips record checks and only serves to find the
    // factory home city.
    if (!defaults_) {
        // The factory home city is the atlas city the system's time zone names.
        AtlasEngine engine(atlasLocation(), false);
        engine.setChecksRecords(false);
        engine.Atlas_InitEngine();
        defaults_ = userPrefsDefaults(&engine, QTimeZone::systemTimeZoneId());
    }
    return *defaults_;
}

void SalatrixApp::Prefs_ReadGeneralPrefs() {
    // Replaces every preference in memory, then tells favourites listeners.
    prefs_ = salatrix::Prefs_ReadGeneralPrefs(store(), defaults());
    Q_EMIT favoritesChanged();
}

bool SalatrixApp::Prefs_WriteGeneralPrefs(bool quitting) {
    QString error;
    // Failure is logged and reported by the return value, without an alert.
    if (salatrix::Prefs_WriteGeneralPrefs(store(), prefs_, quitting, &error))
        return true;
    platform::Services::log().write(QStringLiteral("Salatrix: the preferences could not be written: ") +
                                    error);
    return false;
}

// --- Start and quit ------------------------------------------------------------------------------

bool SalatrixApp::start() {
    // The GMT source is set before the preferences and the monitor use the clock.
    SetCurrentGMTSource(&clockGmtNow);
    // Cleared so a start after a quit runs normally.
    quitting_ = false;
    Prefs_ReadGeneralPrefs();
    // windowClosing quits on the last window only after this is set.
    started_ = true;
    // The web and mail commands are enabled only when their addresses are not blank.
    webAction_->setEnabled(!webAddress().isEmpty());
    mailAction_->setEnabled(!mailAddress().isEmpty());
    if (qApp)
        QApplication::setWindowIcon(salatrixIcon());
    // Closing the last window leaves the tray icon to call to prayer from.
    if (desktopIntegration_)
        QApplication::setQuitOnLastWindowClosed(false);
    // The monitor is scheduled before any window opens.
    rescheduleMonitor();

    // The front window was recorded first; opening it last puts it in front again.
    const QList<OpenWindowPrefs> saved = prefs_.openWindows;
    QiblaWindow* front = nullptr;
    // Saved windows run front to back, so they open back to front; each one is prepended, so [A,
    // B, C] opens C, B, A and leaves windows_ as [A, B, C] with A in front.
    for (auto it = saved.crbegin(); it != saved.crend(); ++it)
        front = Qibla_NewWindow(false, it->location, QPoint(it->posH, it->posV), it->disclosure);
    // With no saved windows, one new window opens at the home city.
    if (saved.isEmpty())
        front = Qibla_NewWindow(true);
    // The first window needed the zones of its few cities, looked up in the atlas in place; the
    // table for every city, the desktop's services (the session and system buses, the tray,
    // gpsd: each a connection or a process started on the way) come once it is on screen.
    platform::whenFirstDrawn(front, this, [this] {
        prepareAtlasZones();
        if (desktopIntegration_ && !quitting_)
            startDesktopIntegration();
    });
    // First run with no preferences window: the welcome opens after the first draw. First run with
    // one already open: it is shown now. Otherwise an open preferences window is only raised.
    if (prefs_.firstRun && !prefsWindow_) {
        // The welcome comes in front of the first window, once that is on screen: the preferences
        // read the whole atlas for their list of cities.
        platform::whenFirstDrawn(front, this, [this] {
            // Checked again because the preferences may have been accepted, or a quit begun,
            // before the window was drawn.
            if (prefs_.firstRun && !quitting_)
                PrefsWindow_Open();
        });
    } else if (prefs_.firstRun) {
        PrefsWindow_Open();
    } else if (prefsWindow_) {
        prefsWindow_->raise();
    }
    return true;
}

void SalatrixApp::quit() {
    // Quitting is refused while the preferences window is open; it comes to the front instead.
    if (prefsWindow_) {
        prefsWindow_->raise();
        prefsWindow_->activateWindow();
        return;
    }
    quitting_ = true;
    prefs_.openWindows.clear();
    // Front to back, each window records itself as it closes.
    for (QiblaWindow* w : windows()) {
        prefs_.openWindows.append(w->windowPrefs());
        w->close();
    }
    windows_.clear();
    if (aboutWindow_)
        aboutWindow_->close();
    // Written only after every window has been recorded.
    Prefs_WriteGeneralPrefs(true);
    monitor_->timer().stop();
    if (tray_)
        tray_->hide();
    if (qApp)
        QCoreApplication::quit();
}

// --- Qibla windows -------------------------------------------------------------------------------

QiblaWindow* SalatrixApp::Qibla_NewWindow(bool isNew, const CityRecord& city, QPoint position,
                                          bool disclosed) {
    // A new window takes the home city and ignores the city and position arguments.
    auto* w = new QiblaWindow(isNew ? prefs_.homeLocation : city, disclosed);
    if (isNew) {
        // Cascading: the first new window, or one opened when none are listed, goes to (60, 60);
        // each later one 5 pixels right and down of the last, (65, 65), then (70, 70).
        lastNewPosition_ = lastNewPosition_.isNull() || windows().isEmpty() ? kStandardPosition
                                                                            : lastNewPosition_ + QPoint(5, 5);
        w->move(lastNewPosition_);
    } else {
        // A window recorded on a screen that is gone opens where a new one would.
        w->move(QGuiApplication::screenAt(position) ? position : kStandardPosition);
    }
    connect(w, &QiblaWindow::activated, this, &SalatrixApp::windowActivated);
    connect(w, &QiblaWindow::closing, this, &SalatrixApp::windowClosing);
    // The newest window is put at the front of the list.
    windows_.prepend(w);
    w->show();
    return w;
}

// Entries whose window has been deleted are skipped.
QList<QiblaWindow*> SalatrixApp::windows() const {
    QList<QiblaWindow*> list;
    for (const auto& w : windows_)
        if (w)
            list << w.data();
    return list;
}

void SalatrixApp::windowActivated(QiblaWindow* window) {
    // Moves the activated window to the front.
    windows_.removeAll(window);
    windows_.prepend(window);
}

void SalatrixApp::windowClosing(QiblaWindow* window) {
    windows_.removeAll(window);
    // Without a tray icon to call to prayer from, closing the last window ends the program, and
    // the window opens again at the next start.
    if (!quitting_ && windows().isEmpty() && !(tray_ && tray_->isVisible()) && started_ && qApp &&
        QApplication::quitOnLastWindowClosed() == false && !prefsWindow_) {
        quitting_ = true;
        // Only the closing window is recorded, so it is the one reopened.
        prefs_.openWindows = {window->windowPrefs()};
        Prefs_WriteGeneralPrefs(true);
        // The quit runs from the event loop after the close handling has finished.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
}

void SalatrixApp::QiblaRecomputeAllWindows() {
    for (QiblaWindow* w : windows())
        w->recompute();
}

// --- Other windows -------------------------------------------------------------------------------

PrefsWindow* SalatrixApp::PrefsWindow_Open() {
    if (!prefsWindow_) {
        // One preferences window at a time; it opens as the welcome on a first run.
        prefsWindow_ = new PrefsWindow(prefs_.firstRun);
        connect(prefsWindow_, &QDialog::finished, this,
                [this](int result) { prefsWindowFinished(result == QDialog::Accepted); });
    }
    prefsWindow_->show();
    prefsWindow_->raise();
    prefsWindow_->activateWindow();
    return prefsWindow_;
}

PrefsWindow* SalatrixApp::prefsWindow() const {
    return prefsWindow_;
}

void SalatrixApp::prefsWindowFinished(bool ok) {
    // deleteLater because this runs from the dialog's own finished signal.
    if (prefsWindow_)
        prefsWindow_->deleteLater();
    prefsWindow_ = nullptr;
    if (ok) {
        // The first run ends only on OK; the monitor and the windows take the new preferences
        // before they are written.
        prefs_.firstRun = false;
        rescheduleMonitor();
        QiblaRecomputeAllWindows();
        Prefs_WriteGeneralPrefs(false);
    } else {
        // Reading the stored preferences again undoes what the window changed in memory.
        Prefs_ReadGeneralPrefs();
    }
    // Listeners refresh after either OK or Cancel.
    Q_EMIT favoritesChanged();
}

AboutWindow* SalatrixApp::About_Open() {
    if (!aboutWindow_)
        aboutWindow_ = new AboutWindow;
    aboutWindow_->show();
    aboutWindow_->raise();
    aboutWindow_->activateWindow();
    return aboutWindow_;
}

void SalatrixApp::selectCityFor(CityBox* box) {
    // The sheet is deleted when it closes; the guarded pointer keeps a box deleted meanwhile from
    // receiving the city.
    auto* sheet = new SelectCitySheet(atlasLocation(), box->window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CityBox> target(box);
    connect(sheet, &SelectCitySheet::citySelected, this, [target](const CityRecord& city) {
        if (target)
            target->CityBox_ProcessDrop(city);
    });
    sheet->open();
}

QString SalatrixApp::webAddress() {
    return store().stringValue(kWebAddress).trimmed();
}

QString SalatrixApp::mailAddress() {
    return store().stringValue(kMailAddress).trimmed();
}

void SalatrixApp::openAddress(const QString& address, bool mail) {
    // A blank address opens nothing.
    if (address.isEmpty())
        return;
    QUrl url = QUrl::fromUserInput(address);
    // A mail address with no scheme, one containing no colon, gets "mailto:" put in front.
    if (mail && !address.contains(QLatin1Char(':')))
        url = QUrl(QStringLiteral("mailto:") + address);
    platform::Services::workspace().openUrl(url);
}

// --- The call to prayer --------------------------------------------------------------------------

QString SalatrixApp::baseSoundFile() const {
    return soundOrDefault(prefs_.adhanBaseAlias);
}

QString SalatrixApp::fajrSoundFile() const {
    return soundOrDefault(prefs_.adhanFajrAlias);
}

void SalatrixApp::stopAdhan() {
    monitor_->Adhan_MovieStop();
}

void SalatrixApp::rescheduleMonitor() {
    // With no player set, one of the app's own is made once, and its finished signal reaches the
    // monitor's callback.
    if (!player_) {
        if (!ownSound_) {
            ownSound_ = new AdhanSoundPlayer(this);
            connect(ownSound_, &AdhanSoundPlayer::finished, monitor_, &PrayerMonitor::Adhan_MovieCallBack);
        }
        player_ = ownSound_;
    }
    if (!notifier_) {
        // With no notifier set, a D-Bus notifier is made whose notices close after a minute.
        ownNotifier_ = std::make_unique<platform::DBusNotifier>(QStringLiteral("Salatrix"), kNoticeTimeoutMs);
        notifier_ = ownNotifier_.get();
    }
    monitor_->setServices(notifier_, player_);
    // The settings are rebuilt from prefs_ on every call, then the next call to prayer is
    // scheduled and the tray tooltip refreshed.
    MonitorSettings s;
    s.adhanCity = prefs_.adhanCity;
    s.rules = prefs_.rules();
    s.alerts = prefs_.adhanAlerts;
    s.sounds = prefs_.adhanSounds;
    s.volume = prefs_.adhanVolume;
    s.baseSound = baseSoundFile();
    s.fajrSound = fajrSoundFile();
    monitor_->setSettings(s);
    monitor_->Adhan_ScheduleNextAdhan();
    updateTray();
}

QString SalatrixApp::nextPrayerSummary() const {
    const CityRecord& city = prefs_.adhanCity;
    const TimeValue gmt = clockGmtNow();
    // The summary uses the local time of the adhan city, not of any window.
    const TimeValue now = GMTToLocal(city, gmt);
    int index = 1;
    const TimeValue next = Adhan_GetNextPrayerTime(city, now, prefs_.rules(), index);
    const QString left = GetDeltaTimeString(next - TimeResolution(now, 1));
    const QString name = texts::prayerName(index == 1 ? kFajr : index + 1);
    const DateTimeRec d = SecondsToDate(next);
    const QString at =
        QStringLiteral("%1:%2").arg(d.hour, 2, 10, QLatin1Char('0')).arg(d.minute, 2, 10, QLatin1Char('0'));
    QString text = QStringLiteral("%1 at %2 in %3").arg(name, at, locationText(city, false));
    // The remaining time is appended only when its text is not empty.
    if (!left.isEmpty())
        text += QStringLiteral(", in ") + left;
    return text;
}

// --- Desktop links -------------------------------------------------------------------------------

WakeWatcher* SalatrixApp::watchSleep(const QDBusConnection& bus) {
    // A previous watcher is replaced, not added to.
    delete wakeWatcher_;
    wakeWatcher_ = new WakeWatcher(bus, this);
    // Each wake reschedules the monitor and recomputes every window.
    connect(wakeWatcher_, &WakeWatcher::woke, this, [this] {
        rescheduleMonitor();
        QiblaRecomputeAllWindows();
    });
    return wakeWatcher_;
}

void SalatrixApp::startDesktopIntegration() {
    // The program stays running with no window, for the tray icon.
    QApplication::setQuitOnLastWindowClosed(false);
    watchSleep(QDBusConnection::systemBus());
    // The clock watcher and the gps client are made once; the sleep watcher is replaced on each
    // call.
    if (!clockWatcher_) {
        clockWatcher_ = new ClockWatcher(this);
        connect(clockWatcher_, &ClockWatcher::clockChanged, this, [this] {
            rescheduleMonitor();
            QiblaRecomputeAllWindows();
        });
    }
    if (!gps_)
        startGps();
    createTrayIcon();
}

GpsdClient* SalatrixApp::startGps(const QString& address) {
    delete gps_;
    // An empty address uses the stored GPSDAddress setting.
    gps_ = new GpsdClient(address.isEmpty() ? store().stringValue(kGpsdAddress) : address, this);
    connect(gps_, &GpsdClient::fixChanged, this, &SalatrixApp::gpsAvailabilityChanged);
    gps_->start();
    // Availability reads false at the start, until the client reports a fix.
    Q_EMIT gpsAvailabilityChanged(false);
    return gps_;
}

void SalatrixApp::createTrayIcon() {
    // Only one tray icon, and only when the desktop has a system tray.
    if (tray_ || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    tray_ = new QSystemTrayIcon(salatrixIcon(), this);
    trayMenu_ = new QMenu;
    trayMenu_->addAction(tr("&New Window"), this, [this] { Qibla_NewWindow(true); });
    trayMenu_->addAction(stopAction_);
    trayMenu_->addAction(tr("&Preferences…"), this, [this] { PrefsWindow_Open(); });
    trayMenu_->addSeparator();
    trayMenu_->addAction(tr("&Quit"), this, &SalatrixApp::quit);
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a Trigger activation raises the front window, or opens a new one when none is open.
        if (reason != QSystemTrayIcon::Trigger)
            return;
        if (windows().isEmpty())
            Qibla_NewWindow(true);
        else
            windows().first()->raise();
    });
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &SalatrixApp::updateTray);
    // The tooltip is refreshed every 30 seconds so its countdown stays current.
    timer->start(30 * 1000);
    updateTray();
    tray_->show();
}

void SalatrixApp::updateTray() {
    if (tray_)
        tray_->setToolTip(QStringLiteral("Salatrix\n") + nextPrayerSummary());
}

} // namespace salatrix
