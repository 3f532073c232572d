// Quillo's windows other than documents as a user meets them under a window manager (openbox on
// its own X server): opened from a loan window that sits in a corner of the screen, each lands
// whole on the screen and centred on it, and stays where the user then moves it.
#include "coreframe/ui/zvaboutpanel.h"
#include "loan/document/preferences.h"
#include "loan/ui/calculatorpanels.h"
#include "loan/ui/controller.h"
#include "loan/ui/mydocument.h"
#include "loan/ui/preferenceswindow.h"
#include "platform/fakes/fakes.h"

#include <QProcess>
#include <QScreen>
#include <QtTest>
#include <functional>

using namespace quillo;

Q_DECLARE_METATYPE(std::function<QWidget*()>)

namespace {
QString describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Whole on the area and centred on it, give or take the rounding of odd sizes.
bool centredOn(const QRect& frame, const QRect& area) {
    const QPoint off = frame.center() - area.center();
    return area.contains(frame) && std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2;
}
} // namespace

class PlacementTest : public QObject {
    Q_OBJECT
    std::unique_ptr<platform::PreferencesStore> store;
    std::unique_ptr<Controller> controller;
    platform::fakes::ScopedFakes fakes;
    QProcess wm;
    MyDocument* document = nullptr;

private Q_SLOTS:
    void initTestCase() {
        store = platform::PreferencesStore::inMemory();
        controller = std::make_unique<Controller>(*store);
        // openbox runs its start-up command once it manages the screen.
        wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                             QStringLiteral("echo managing")});
        QVERIFY2(wm.waitForStarted(5000), "openbox could not be started");
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += wm.readAllStandardOutput()).contains("managing"), 10000);

        document = controller->newDocument();
        QVERIFY(QTest::qWaitForWindowExposed(document));
        // Pushed into the bottom right corner, as far as the window manager lets it go.
        const QRect area = document->screen()->availableGeometry();
        document->move(area.bottomRight() - QPoint(200, 150));
        QTRY_VERIFY(document->frameGeometry().left() > area.center().x());
        document->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(document));
    }

    void cleanupTestCase() {
        if (document)
            document->document().markSaved();
        delete document;
        controller.reset();
        // Its widgets must go while the application is whole; no quit signal comes in a test.
        delete ZVAboutPanelController::sharedInstance();
        wm.terminate();
        wm.waitForFinished(5000);
    }

    void centredOnTheDocumentsScreen_data() {
        QTest::addColumn<std::function<QWidget*()>>("open");
        Controller* app = controller.get();
        for (const auto& [name, title] : calculatorPanelTitles())
            QTest::newRow(qPrintable(name))
                << std::function<QWidget*()>([app, name = name] { return app->showCalculator(name); });
        QTest::newRow("ledger") << std::function<QWidget*()>([app] { return app->showLedger(); });
        QTest::newRow("preferences") << std::function<QWidget*()>([app] {
            app->showPreferences();
            return app->preferencesWindow();
        });
        QTest::newRow("about") << std::function<QWidget*()>([app]() -> QWidget* {
            app->showAbout();
            return ZVAboutPanelController::sharedInstance()->panelToDisplay();
        });
    }

    void centredOnTheDocumentsScreen() {
        QFETCH(std::function<QWidget*()>, open);
        document->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(document));
        const QRect area = document->screen()->availableGeometry();

        QWidget* window = open();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The window manager may still place it after it is mapped: give it the time.
        QTest::qWait(150);
        QTRY_VERIFY2_WITH_TIMEOUT(centredOn(window->frameGeometry(), area),
                                  qPrintable(describe(window->frameGeometry()) + " on " + describe(area)),
                                  15000);

        // Moved by the user, it stays there when the windows take turns at the front.
        const QPoint put = area.topLeft() + QPoint(30, 30);
        window->move(put);
        QTRY_COMPARE(window->frameGeometry().topLeft(), put);
        document->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(document));
        window->activateWindow();
        QTest::qWait(400);
        QCOMPARE(window->frameGeometry().topLeft(), put);
        window->close();
        QTRY_VERIFY(!window->isVisible());
    }
};

QTEST_MAIN(PlacementTest)
#include "tst_placement.moc"
