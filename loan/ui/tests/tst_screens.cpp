// Every window of Quillo opened on a real X server of a common laptop's size (1366x768): it
// shows without warnings, it fits the screen at its size and at its smallest, and every visible
// widget lies inside its window. Set QUILLO_SCREENSHOTS to a folder to keep the pictures.
#include "loan/document/preferences.h"
#include "loan/ui/calculatorpanels.h"
#include "loan/ui/controller.h"
#include "loan/ui/ledgerwindow.h"
#include "loan/ui/mydocument.h"
#include "loan/ui/preferenceswindow.h"
#include "platform/fakes/fakes.h"
#include "platform/fakes/screens.h"

#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QtTest>

using namespace quillo;

// Qt Test runs these private slots in the order they are declared, so noWarnings must stay last:
// it reads the warnings collected by every slot before it.
class ScreensTest : public QObject {
    Q_OBJECT
    std::unique_ptr<platform::PreferencesStore> store;
    std::unique_ptr<Controller> controller;
    platform::fakes::ScopedFakes fakes;

    // Asserts on one window. checkWindow is handed the name of the environment variable, not its
    // value. The screen must be 1366x768, the window's smallest size must fit the available area,
    // and its frame, title bar included, must lie inside that area.
    void check(QWidget* window, const QString& name) {
        platform::fakes::checkWindow(window, name, "QUILLO_SCREENSHOTS");
        const QRect screen = window->screen()->availableGeometry();
        QCOMPARE(window->screen()->geometry().size(), QSize(1366, 768));
        // The smallest size takes the larger value in each direction. For example, a hint of
        // 400x900 and a minimum of 500x300 give 500x900, which fails because 900 is more than 768.
        const QSize smallest = window->minimumSizeHint().expandedTo(window->minimumSize());
        QVERIFY2(smallest.width() <= screen.width() && smallest.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1 needs at least %2x%3")
                                .arg(name)
                                .arg(smallest.width())
                                .arg(smallest.height())));
        QVERIFY2(screen.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                .arg(name)
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())));
    }

private Q_SLOTS:
    void initTestCase() {
        store = platform::PreferencesStore::inMemory();
        controller = std::make_unique<Controller>(*store);
        // From here on, warnings are collected until cleanupTestCase stops it; noWarnings inspects
        // them.
        platform::fakes::logWarnings(true);
    }
    void cleanupTestCase() {
        controller.reset();
        platform::fakes::logWarnings(false);
    }

    void loanWindowTabs() {
        MyDocument w(controller->preferences());
        w.setDefaults();
        w.findChild<QLineEdit*>("paymentField")->clear();
        w.calculate();
        w.historyDrawer()->show();
        auto* tabs = w.findChild<QTabWidget*>("tabView");
        // Every tab is checked in turn, because the current page changes the window's size hint.
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            check(&w, QStringLiteral("loan-%1").arg(i));
        }
        check(w.preQualSheet(), "prequal");
        // Each sheet is hidden after its check, so only one is up at a time.
        w.preQualSheet()->hide();
        w.showTotalsSheet();
        check(w.totalsSheet(), "totals");
        w.totalsSheet()->hide();
        check(w.exportPanel(), "export");
        w.exportPanel()->hide();
        // Marks the document saved before w is destroyed at the end of the scope.
        w.document().markSaved();
    }

    void preferencesWindow() {
        PreferencesWindow p(controller->preferences());
        auto* tabs = p.findChild<QTabWidget*>("prefsTabView");
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            check(&p, QStringLiteral("prefs-%1").arg(i));
        }
    }

    void calculatorPanels() {
        for (const auto& [name, title] : calculatorPanelTitles()) {
            // The unique_ptr deletes each panel before the next one is made; makeCalculatorPanel
            // returning null fails the case.
            std::unique_ptr<QWidget> panel(makeCalculatorPanel(name, controller->preferences()));
            QVERIFY(panel);
            check(panel.get(), name);
        }
    }

    void ledger() {
        LedgerWindow w;
        check(&w, "ledger");
        w.showAddEntrySheet();
        check(w.addEntrySheet(), "ledger-add");
    }

    void launcherWindow() {
        controller->showLauncher();
        QWidget* launcher = nullptr;
        // If several top-level widgets share this object name, the last one found wins.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "QuilloLauncher")
                launcher = w;
        QVERIFY(launcher);
        check(launcher, "launcher");
        launcher->close();
    }

    void noWarnings() {
        const QStringList& warnings = platform::fakes::loggedWarnings();
        // The message joins every collected warning, one per line, so all of them show in the
        // failure.
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join("\n")));
    }
};

QTEST_MAIN(ScreensTest)
#include "tst_screens.moc"
