// The two GPS commands against gpsd: off while no gpsd answers, on while gpsd (fed by gpsfake
// from a short NMEA log of a receiver in London) reports a position, and what they then do.
#include "prayer/app/citymodels.h"
#include "prayer/ui/citysheet.h"
#include "prayer/ui/gpsdclient.h"
#include "prayer/ui/prefswindow.h"
#include "prayer/ui/tests/uifixture.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTcpServer>
#include <QtTest>
#include <csignal>
#include <unistd.h>

using namespace salatrix;
using namespace salatrix::testing;

namespace {
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

class GpsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;

private Q_SLOTS:
    void init() { f = std::make_unique<UiFixture>(); }
    void cleanup() {
        if (f->app->prefsWindow())
            delete f->app->prefsWindow();
        f.reset();
    }

    void commandsStayOffWithoutGpsd() {
        GpsdClient* gps = f->app->startGps(QStringLiteral("localhost:%1").arg(freePort()));
        PrefsWindow* w = f->app->PrefsWindow_Open();
        QTest::qWait(300);
        QVERIFY(!gps->hasFix());
        QVERIFY(!w->findChild<QPushButton*>("gpsNewCityButton")->isEnabled());
        QVERIFY(!w->findChild<QPushButton*>("gpsFindButton")->isEnabled());
        // Asked anyway, it says why nothing happens.
        w->GPSy_FindClosestCity();
        QCOMPARE(f->fakes.alerts.shown.size(), std::size_t{1});
        QCOMPARE(f->fakes.alerts.shown[0].title, QStringLiteral("No GPS position"));
    }

    void commandsFollowGpsd() {
        const quint16 port = freePort();
        QProcess gpsfake;
        gpsfake.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // gpsfake starts a gpsd of its own: both run in a process group of their own, ended
        // together however the test ends, so no gpsd outlives the test holding its output.
        gpsfake.setChildProcessModifier([] { ::setpgid(0, 0); });
        const auto endGroup = [&gpsfake](int signal) {
            if (gpsfake.processId() > 0)
                ::kill(-static_cast<pid_t>(gpsfake.processId()), signal);
        };
        const auto killed = qScopeGuard([&] { endGroup(SIGKILL); });
        gpsfake.start(QStringLiteral("gpsfake"), {"-q", "-c", "0.2", "-P", QString::number(port),
                                                  QStringLiteral(ZV_TEST_DATA_DIR "/data/london.nmea")});
        QVERIFY2(gpsfake.waitForStarted(), "gpsfake (gpsd-clients) is not installed");
        GpsdClient* gps = f->app->startGps(QStringLiteral("localhost:%1").arg(port));
        PrefsWindow* w = f->app->PrefsWindow_Open();
        auto* find = w->findChild<QPushButton*>("gpsFindButton");
        QTRY_VERIFY_WITH_TIMEOUT(find->isEnabled(), 30000);
        QVERIFY(w->findChild<QPushButton*>("gpsNewCityButton")->isEnabled());
        QCOMPARE(gps->latitude(), 51.5);
        QCOMPARE(gps->longitude(), -0.12);

        // The closest city of the atlas is selected.
        find->click();
        QCOMPARE(w->atlasModel()->city(w->selectedAtlasRow()), findSample("London"));

        // A new city starts at the position.
        CitySheet* sheet = w->gpsNewCity();
        QCOMPARE(sheet->findChild<QSpinBox*>("latDegrees")->value(), 51);
        QCOMPARE(sheet->findChild<QSpinBox*>("latMinutes")->value(), 30);
        QCOMPARE(sheet->findChild<QComboBox*>("latHemisphere")->currentIndex(), 0);
        QCOMPARE(sheet->findChild<QSpinBox*>("lonDegrees")->value(), 0);
        QCOMPARE(sheet->findChild<QSpinBox*>("lonMinutes")->value(), 7);
        QVERIFY(std::abs(sheet->findChild<QSpinBox*>("lonSeconds")->value() - 12) <= 1);
        QCOMPARE(sheet->findChild<QComboBox*>("lonHemisphere")->currentIndex(), 1);
        sheet->reject();

        // gpsd goes away: the commands go off again.
        endGroup(SIGTERM);
        QVERIFY(gpsfake.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!find->isEnabled(), 10000);
    }
};

QTEST_MAIN(GpsTest)
#include "tst_gps.moc"
