// Every window of Salatrix opened on a real X server: it shows without warnings and every
// visible widget lies inside its window. Set SALATRIX_SCREENSHOTS to a folder to keep the
// pictures.
#include "platform/fakes/screens.h"
#include "prayer/ui/aboutwindow.h"
#include "prayer/ui/selectcitysheet.h"
#include "prayer/ui/tests/uifixture.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QtTest>

using namespace salatrix;
using namespace salatrix::testing;

// Shares one UiFixture across all test slots; QtTest runs the private slots in declaration order,
// so noWarnings runs last and sees the warnings from every window before it.
class ScreensTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;

    // The third argument names the environment variable that checkWindow reads for the screenshot
    // folder.
    void check(QWidget* window, const QString& name) {
        platform::fakes::checkWindow(window, name, "SALATRIX_SCREENSHOTS");
    }

private Q_SLOTS:
    // The fixture is built once, before warning logging starts, so any warning raised while the
    // application is set up does not count against the windows.
    void initTestCase() {
        f = std::make_unique<UiFixture>();
        platform::fakes::logWarnings(true);
    }
    void cleanupTestCase() {
        platform::fakes::logWarnings(false);
        f.reset();
    }

    void qiblaWindow() {
        QiblaWindow* w = f->app->Qibla_NewWindow(false, findSample("London"), QPoint(20, 20), true);
        check(w, "qibla");
        // The same window is checked a second time in its closed state, after the shrink animation
        // has had time to finish.
        w->setDisclosed(false);
        QTest::qWait(300); // the window shrinks in a short animation
        check(w, "qibla-closed");
        w->close();
    }

    void preferencesWindow() {
        // With firstRun set, opening the preferences window brings up the welcome sheet checked
        // below.
        f->app->prefs().firstRun = true;
        PrefsWindow* p = f->app->PrefsWindow_Open();
        auto* tabs = p->findChild<QTabWidget*>("prefsTabs");
        // Only the current tab is visible, so each tab is made current in turn and checked under
        // its own name.
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            check(p, QStringLiteral("prefs-%1").arg(i));
        }
        // QTRY_VERIFY keeps polling until the sheet exists and is visible, or the timeout runs
        // out.
        QTRY_VERIFY(p->welcomeSheet() && p->welcomeSheet()->isVisible());
        check(p->welcomeSheet(), "welcome");
        p->welcomeSheet()->accept();
        CitySheet* sheet = p->newCity();
        // Ticking the box puts the sheet in that state for the check.
        sheet->findChild<QCheckBox*>("dstCheckBox")->setChecked(true);
        check(sheet, "city-sheet");
        sheet->reject();
        delete p;
    }

    void selectCitySheet() {
        QiblaWindow* w = f->app->Qibla_NewWindow(true);
        // The sheet lives on the stack with w as its parent, so it is rejected before w closes.
        SelectCitySheet sheet(f->app->atlasLocation(), w);
        check(&sheet, "select-city");
        sheet.reject();
        w->close();
    }

    void aboutWindow() {
        AboutWindow* about = f->app->About_Open();
        check(about, "about");
        about->close();
    }

    // Collects what logWarnings recorded over all the earlier slots and prints the list on
    // failure.
    void noWarnings() {
        const QStringList& warnings = platform::fakes::loggedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join("\n")));
    }
};

QTEST_MAIN(ScreensTest)
#include "tst_screens.moc"
