// The call to prayer on the desktop, run on a session bus of its own (dbus-run-session): the
// notice reaches a notification service (a small one in this test, which records what it is
// sent), the sound plays through QtMultimedia with no sound card, and a PrepareForSleep(false)
// signal from "logind" on a private bus reschedules the monitor.
#include "platform/qt/qtservices.h"
#include "prayer/app/texts.h"
#include "prayer/ui/adhansound.h"
#include "prayer/ui/desktopwatch.h"
#include "prayer/ui/tests/uifixture.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMediaPlayer>
#include <QtTest>

using namespace salatrix;
using namespace salatrix::testing;

// Takes the place of the desktop's notification service on the session bus. Each Notify is
// recorded and returns the count of notes so far as its id, so the first notice gets 1 and the
// second 2; CloseNotification records the ids it is asked to close.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Note {
        QString app, summary, body;
        int timeout;
    };
    QList<Note> notes;
    QList<uint> closed;

public Q_SLOTS:
    uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int timeout) {
        notes.append({app, summary, body, timeout});
        return static_cast<uint>(notes.size());
    }
    void CloseNotification(uint id) { closed << id; }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

class DesktopTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;
    NotificationServer server;
    // A second, named connection to the session bus owns the service name, so the notifier under
    // test, on the default session connection, reaches it as it would reach a real service.
    QDBusConnection serverBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, "notification-server");

    void setGmt(TimeValue gmt) {
        // The fake clock takes Unix seconds, so the program's TimeValue is converted by
        // subtracting kUnixEpochOffset.
        f->fakes.clock.time = QDateTime::fromSecsSinceEpoch(gmt - kUnixEpochOffset);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        QVERIFY(serverBus.registerObject("/org/freedesktop/Notifications", &server,
                                         QDBusConnection::ExportAllSlots));
        QVERIFY(serverBus.registerService("org.freedesktop.Notifications"));
    }
    // Each test gets a fresh fixture and an empty record of notices, while the server and its bus
    // registration last for the whole run.
    void init() {
        f = std::make_unique<UiFixture>();
        server.notes.clear();
        server.closed.clear();
    }
    void cleanup() { f.reset(); }

    void noticeAndSoundAtThePrayerTime() {
        GeneralPrefs& p = f->app->prefs();
        p.adhanCity = findSample("Paris");
        p.adhanAlerts = true;
        p.adhanSounds = true;
        p.adhanVolume = 90;
        // The desktop's own notification service, not the scripted one.
        f->app->setNotifier(nullptr);
        // A minute before Zohr in Paris on 15 January 2024.
        int index = 0;
        const TimeValue morning = DateToSeconds({2024, 1, 15, 11, 0, 0, 0});
        const TimeValue zohr = Adhan_GetNextPrayerTime(p.adhanCity, morning, p.rules(), index);
        QCOMPARE(index, 2);
        // Adhan_GetNextPrayerTime works in the city's local time; LocalToGMT moves its result onto
        // the GMT clock, and with the clock set 60 seconds early the monitor's next firing must be
        // exactly 60 seconds away.
        setGmt(LocalToGMT(p.adhanCity, zohr) - 60);
        f->app->rescheduleMonitor();
        QCOMPARE(f->app->monitor()->nextFiringSeconds(), TimeValue{60});
        QVERIFY(server.notes.isEmpty());

        setGmt(LocalToGMT(p.adhanCity, zohr));
        f->app->monitor()->Adhan_IdleTimer();
        // The notice travels over D-Bus asynchronously, so the count is polled rather than read at
        // once.
        QTRY_COMPARE(server.notes.size(), 1);
        QCOMPARE(server.notes[0].app, QStringLiteral("Salatrix"));
        QCOMPARE(server.notes[0].summary, texts::noticeHeader());
        QCOMPARE(server.notes[0].body, texts::noticeText(2));
        QCOMPARE(server.notes[0].timeout, 60000);
        QCOMPARE(f->sound.started, QStringList{f->app->baseSoundFile()});
        QCOMPARE(f->sound.volume, 90);
        QVERIFY(f->app->stopAction()->isEnabled());
        // Two seconds later it schedules Asr.
        QCOMPARE(f->app->monitor()->nextFiringSeconds(), TimeValue{2});
        setGmt(LocalToGMT(p.adhanCity, zohr) + 2);
        f->app->monitor()->Adhan_IdleTimer();
        // At this firing only the index moves on to 3; no second notice is sent.
        QCOMPARE(f->app->monitor()->nextIndex(), 3);
        QCOMPARE(server.notes.size(), 1);
        // Stopping through the action ends the sound and turns the action off again.
        f->app->stopAction()->trigger();
        QVERIFY(!f->sound.playing);
        QVERIFY(!f->app->stopAction()->isEnabled());
    }

    void noticeClosesByItself() {
        // The server is expected to receive CloseNotification with id 1, the id its Notify
        // returned for this first note, without the test closing anything itself.
        platform::DBusNotifier notifier(QStringLiteral("Salatrix"), 100);
        notifier.notify(QStringLiteral("Title"), QStringLiteral("Body"));
        QTRY_COMPARE(server.notes.size(), 1);
        QTRY_COMPARE(server.closed, QList<uint>{1});
    }

    void soundPlaysWithoutASoundCard() {
        // The default chime lasts about 1.09 seconds.
        const QString bell = defaultAdhanSound();
        QVERIFY2(!bell.isEmpty(), "the freedesktop sound theme is not installed");
        AdhanSoundPlayer player;
        QSignalSpy finished(&player, &AdhanSoundPlayer::finished);
        // A missing file makes start fail without emitting finished, which the count of 1 after
        // the real sound also confirms.
        QVERIFY(!player.start(f->dir.path() + "/missing.oga", 127));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(player.start(bell, 127));
        QVERIFY(player.isPlaying());
        // It ends by itself and says so, after playing in real time (without a sound card the
        // sound goes to GStreamer's null sink).
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1, 15000);
        // 900 ms, a little under the chime's length, shows the sound was played at real speed
        // rather than dropped at once.
        QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!player.isPlaying());
        QVERIFY(player.mediaPlayer()->error() == QMediaPlayer::NoError);
        // Stop ends a sound at once, without the end notice.
        QVERIFY(player.start(bell, 127));
        player.stop();
        QVERIFY(!player.isPlaying());
        // The wait gives a late finished signal time to arrive before the count is checked.
        QTest::qWait(100);
        QCOMPARE(finished.size(), 1);
    }

    void aChangedTimeZoneIsNoticed() {
        ClockWatcher watcher;
        QSignalSpy changed(&watcher, &ClockWatcher::clockChanged);
        watcher.check();
        QCOMPARE(changed.size(), 0);
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Asia/Tokyo");
        watcher.check();
        // TZ is restored before the assertion, so a failing comparison cannot leave later tests in
        // Tokyo's zone.
        qputenv("TZ", zone);
        QCOMPARE(changed.size(), 1);
    }

    void wakingFromSleepReschedules() {
        // A separate named connection owns org.freedesktop.login1 on the session bus, so the
        // watcher, given the session bus in place of the system bus, hears the signals sent from
        // it.
        QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "logind");
        QVERIFY(logind.registerService("org.freedesktop.login1"));
        WakeWatcher* watcher = f->app->watchSleep(QDBusConnection::sessionBus());
        QVERIFY(watcher->listening());
        f->fakes.clock.time = QDateTime(QDate(2024, 1, 15), QTime(9, 0));
        f->app->rescheduleMonitor();
        const TimeValue before = f->app->monitor()->nextFiringSeconds();
        // The machine slept for ten minutes.
        f->fakes.clock.time = f->fakes.clock.time.addSecs(600);
        auto send = [&](bool sleeping) {
            QDBusMessage signal = QDBusMessage::createSignal(
                "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
            signal << sleeping;
            QVERIFY(logind.send(signal));
        };
        send(true);
        QTest::qWait(200);
        // PrepareForSleep(true) means the machine is going to sleep and must not reschedule; the
        // wait lets the signal arrive before that is checked.
        QCOMPARE(f->app->monitor()->nextFiringSeconds(), before);
        send(false);
        // After waking, the monitor recomputes from the fake clock, now 600 seconds later, so its
        // wait is 600 seconds shorter.
        QTRY_COMPARE(f->app->monitor()->nextFiringSeconds(), before - 600);
        logind.unregisterService("org.freedesktop.login1");
        // Releasing the name and the named connection lets a later test register them again.
        QDBusConnection::disconnectFromBus("logind");
    }
};

QTEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
