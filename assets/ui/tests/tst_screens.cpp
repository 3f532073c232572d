// Every window of Tallymere opened on a real X server: it shows without warnings and every
// visible widget lies inside its window. Set TALLYMERE_SCREENSHOTS to a folder to keep the
// pictures.
#include "assets/ui/preferenceswindow.h"
#include "assets/ui/templateeditor.h"
#include "assets/ui/tests/uifixture.h"
#include "coreframe/ui/zvaboutpanel.h"

#include <QDialog>
#include <QDir>
#include <QTabWidget>
#include <QWebEngineView>

using namespace tallymere;

namespace {

// Runs during static initialisation, before QTEST_MAIN builds the QApplication, because Qt takes
// AA_ShareOpenGLContexts only if it is set before the application object exists.
const bool sharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Gathers every message above debug and info level from all the tests; noWarnings checks it at the
// end.
QStringList warnings;
void collect(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << msg;
}

// Widgets that stick out of their top-level window, by name.
QStringList outside(QWidget* window) {
    QStringList out;
    const QRect bounds = window->rect();
    // findChildren also reaches widgets inside child top-level windows, such as sheets; those are
    // skipped because they are measured against their own window.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || w->window() != window)
            continue;
        // The rectangle in window coordinates. For example, a 100×20 widget at (350, 10) in a
        // 400-pixel-wide window reaches x = 449 and is reported.
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!bounds.contains(r))
            out << w->objectName() + QStringLiteral(" ") + QString::fromLatin1(w->metaObject()->className());
    }
    return out;
}

} // namespace

class ScreensTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::UiFixture> f;

    void check(QWidget* window, const QString& name) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Gives layout and paint events queued after the expose a short time to run before the
        // geometry is measured.
        QTest::qWait(50);
        QVERIFY2(outside(window).isEmpty(), qPrintable(name + ": " + outside(window).join(", ")));
        // Pictures are written only when the variable names a folder; mkpath creates missing
        // parent folders too.
        const QString folder = qEnvironmentVariable("TALLYMERE_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }

private Q_SLOTS:
    void initTestCase() {
        (void)sharedContexts;
        // Installed before the fixture is built, so messages from setting up the windows are
        // collected as well.
        qInstallMessageHandler(collect);
        f = std::make_unique<test::UiFixture>();
        createTemporaryDataDirectory();
    }
    void cleanupTestCase() {
        // The about panel's widgets go while the application is whole, as when the program quits.
        delete ZVAboutPanelController::sharedInstance();
        f.reset();
        removeTemporaryDataDirectory();
        // Puts back Qt's default handler once the fixture and panel are gone.
        qInstallMessageHandler(nullptr);
    }

    void documentWindow() {
        MyDocument* w = f->window();
        w->selectNodes({test::UiFixture::node(w, {"Electronics", "Television"})});
        auto* tabs = w->findChild<QTabWidget*>("tabView");
        w->buildPages(); // the charts' own tabs are on the Charts tab
        auto* charts = w->findChild<QTabWidget*>("chartTabView");
        // Visits every tab of the document window and checks each one as it is shown.
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            if (tabs->currentWidget()->objectName() == QLatin1String("viewTab"))
                QVERIFY(QTest::qWaitFor(
                    [w] {
                        return w->webView() && w->webView()->title().contains(QLatin1String("Television"));
                    },
                    30000));
            if (tabs->currentWidget()->objectName() == QLatin1String("reportTab"))
                w->generateSelectedReport();
            if (tabs->currentWidget()->objectName() == QLatin1String("chartsTab")) {
                // Each chart sub-tab is checked and named by its index; continue skips the single
                // check for the tab as a whole.
                for (int c = 0; c < charts->count(); ++c) {
                    charts->setCurrentIndex(c);
                    check(w, QStringLiteral("document-charts-%1").arg(c));
                }
                continue;
            }
            check(w, QStringLiteral("document-%1").arg(tabs->currentWidget()->objectName()));
        }
        // Returns to the first tab before paging through the field tools.
        tabs->setCurrentIndex(0);
        auto* tools = w->findChild<QTabWidget*>("globalFieldTabView");
        for (int i = 0; i < tools->count(); ++i) {
            tools->setCurrentIndex(i);
            check(w, QStringLiteral("document-fields-%1").arg(i));
        }
        w->showDepreciationSchedule();
        check(w->depScheduleSheet(), QStringLiteral("schedule"));
        // Hidden so the sheet does not stay open for the tests that follow.
        w->depScheduleSheet()->hide();
    }

    void preferencesWindow() {
        PreferencesWindow* p = ApplicationController::instance()->preferencesWindow();
        auto* tabs = p->findChild<QTabWidget*>("tabView");
        // One check and one picture for each tab of the preferences.
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            check(p, QStringLiteral("preferences-%1").arg(i));
        }
        p->hide();
    }

    void templateEditor() {
        TemplateEditor* t = ApplicationController::instance()->templateEditor();
        t->showEditor();
        check(t, QStringLiteral("templates"));
        t->hide();
    }

    void launcher() {
        ApplicationController::instance()->showLauncher();
        QWidget* launcher = nullptr;
        // The launcher is found among the top-level widgets by its object name; if several match,
        // the last one found is used.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("TallymereLauncher"))
                launcher = w;
        QVERIFY(launcher);
        check(launcher, QStringLiteral("launcher"));
        launcher->close();
    }

    void aboutPanel() {
        ApplicationController::instance()->orderFrontZVAboutPanel();
        QWidget* about = ZVAboutPanelController::sharedInstance()->panelToDisplay();
        QVERIFY(about);
        check(about, QStringLiteral("about"));
        ZVAboutPanelController::sharedInstance()->hidePanel();
    }

    // Declared last because QtTest runs the slots in declaration order, so this sees the messages
    // from every earlier test.
    void noWarnings() { QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join("\n"))); }
};

QTEST_MAIN(ScreensTest)
#include "tst_screens.moc"
