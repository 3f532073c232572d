// The calculator panels and the application commands: values typed into a panel reach its core
// by object name, a compared loan opens as a document with its terms, the desk calculator takes
// the keyboard, and the start-up choice decides what opens.
#include "coreframe/ui/zvchartviews.h"
#include "finance/zvamorttable.h"
#include "loan/document/preferences.h"
#include "loan/ui/calculatorpanels.h"
#include "loan/ui/controller.h"
#include "loan/ui/ledgerwindow.h"
#include "loan/ui/mydocument.h"
#include "loan/ui/preferenceswindow.h"
#include "loan/ui/tests/windowfixture.h"
#include "platform/fakes/fakes.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using namespace quillo;

// Mnemonic clashes in a shown window: the menus' own mnemonics, then every visible button,
// label with a buddy, group box and tab, each of which must be alone with its letter. A caption
// with a mnemonic but no buddy is one too: its letter does nothing.
QStringList mnemonicClashes(QWidget* window) {
    // taken maps a mnemonic key, with modifier and letter folded into one int, to the caption that
    // last claimed it. Each insert overwrites, so a third caption on one letter is reported
    // against the second, not the first.
    QMap<int, QString> taken;
    QStringList clashes;
    // Menu titles register their letters but are never reported against each other. A control that
    // meets a taken letter is reported: with menu "&File" and button "&Find", the result is "Find
    // / File".
    auto take = [&](const QString& text, bool isMenu) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty())
            return;
        // Only the first key of the mnemonic sequence counts. toCombined makes two captions with
        // the same letter give equal ints.
        const int k = key[0].toCombined();
        if (taken.contains(k) && !isMenu)
            clashes << QString(text).remove('&') + " / " + taken[k];
        taken.insert(k, QString(text).remove('&'));
    };
    if (auto* main = qobject_cast<QMainWindow*>(window))
        for (QAction* a : main->menuBar()->actions())
            take(a->text(), true);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Hidden widgets and widgets that belong to another top-level window are skipped, so only
        // what can be reached now is counted. That is why checkTabs shows each tab before calling
        // this.
        if (!w->isVisible() || w->window() != window)
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            take(b->text(), false);
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
            take(l->text(), false);
        else if (l && l->text().endsWith(':') && !QKeySequence::mnemonic(l->text()).isEmpty())
            clashes << QString(l->text()).remove('&') + " leads nowhere";
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            take(g->title(), false);
        else if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                take(t->tabText(i), false);
    }
    return clashes;
}

// Each slot runs between init and cleanup, which bracket it with the fixture's startCase and
// endCase. The slots rely on the controller, fakes and store used throughout.
class PanelsTest : public QObject, WindowFixture {
    Q_OBJECT

    static void type(QWidget* w, const char* name, const QString& text) {
        auto* e = w->findChild<QLineEdit*>(name);
        QVERIFY2(e, name);
        e->setText(text);
    }
    // Results are read from a line edit when one exists, else from a label of the same name. The
    // same check therefore works for either kind of result field.
    static QString text(QWidget* w, const char* name) {
        if (auto* e = w->findChild<QLineEdit*>(name))
            return e->text();
        return w->findChild<QLabel*>(name)->text();
    }
    // Each document is marked saved first, so closing it raises no unsaved-changes question.
    // Deletions posted during the closes are then run, before the next step counts documents.
    void closeAll() {
        for (MyDocument* d : controller->documents()) {
            d->document().markSaved();
            d->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private Q_SLOTS:
    void init() { startCase(); }
    void cleanup() {
        closeAll();
        endCase();
    }

    // Loan 1 is given every term but its payment. Solving fills the payment and the LPImage
    // result, and copyLoan1 opens those terms as a new document.
    void comparisonSolvesAndOpensALoanAsADocument() {
        std::unique_ptr<QWidget> panel(makeCalculatorPanel("CSolverController", controller->preferences()));
        type(panel.get(), "l1_Principal", "100000");
        type(panel.get(), "l1_Period", "25");
        type(panel.get(), "l1_Ppy", "26");
        type(panel.get(), "l1_Interest", "6");
        type(panel.get(), "l1_Tpyic", "2");
        panel->findChild<QPushButton*>("solve1")->click();
        // No alert is expected, because exactly one term, the payment, is blank and the solver has
        // one unknown.
        QVERIFY(fakes->alerts.shown.empty());
        QVERIFY(!text(panel.get(), "l1_Payment").isEmpty());
        QVERIFY(!text(panel.get(), "l1_LPImage").isEmpty());
        panel->findChild<QPushButton*>("copyLoan1")->click();
        const auto docs = controller->documents();
        QCOMPARE(docs.size(), 1);
        // Bi-weekly payments with Canadian compounding stay as given in the new document.
        QCOMPARE(docs.first()->findChild<QLineEdit*>("paymentsPerYearField")->text(), QString("26"));
        QCOMPARE(docs.first()->findChild<QLineEdit*>("tpyicField")->text(), QString("2"));
        // The same principal comes back in the document with grouping and two decimals.
        QCOMPARE(docs.first()->findChild<QLineEdit*>("principalField")->text(), QString("100,000.00"));
        // Every term filled: the alert is a sheet of the panel.
        panel->findChild<QPushButton*>("solve1")->click();
        QCOMPARE(fakes->alerts.shown.size(), size_t(1));
        QCOMPARE(fakes->alerts.shown.front().message, QString("One field must be 0 or blank."));
        QCOMPARE(fakes->alerts.shown.front().parent, panel.get());
        QCOMPARE(fakes->alerts.shown.front().buttons, QStringList{"Close"});
    }

    void panelsComputeFromTypedFields() {
        std::unique_ptr<QWidget> rate(makeCalculatorPanel("IntRateController", controller->preferences()));
        type(rate.get(), "interestRateField", "6");
        type(rate.get(), "tpyicField", "12");
        rate->findChild<QPushButton*>("convertButton")->click();
        // The expected value agrees with (1 + 0.06/12)^12 − 1 = 6.1678%. Comparing five characters
        // ignores any further digits or a percent sign.
        QCOMPARE(text(rate.get(), "answerField").left(5), QString("6.167"));

        std::unique_ptr<QWidget> debts(makeCalculatorPanel("DebtConsolidator", controller->preferences()));
        debts->findChild<QPushButton*>("exampleButton")->click();
        // Commas are removed, so only the total matters, not its grouping.
        QCOMPARE(text(debts.get(), "dt_BalanceField").remove(','), QString("16300.00"));
        // Either time bar may be the full one; the test does not fix which.
        QCOMPARE(debts->findChild<QProgressBar*>("debtsTimePI")->value() == 100 ||
                     debts->findChild<QProgressBar*>("consTimePI")->value() == 100,
                 true);

        std::unique_ptr<QWidget> ilcalc(makeCalculatorPanel("ILCalcController", controller->preferences()));
        ilcalc->findChild<QPushButton*>("exampleButton")->click();
        const QAbstractItemModel* periods = ilcalc->findChild<QTableView*>("periodTable")->model();
        // The example fills 120 period rows, and the checks below use the last one, index 119.
        QCOMPARE(periods->rowCount(), 120);
        // Titles in words, amounts as money and right-aligned, as in the loan schedule.
        for (int c = 0; c < periods->columnCount(); ++c) {
            const QString title = periods->headerData(c, Qt::Horizontal).toString();
            // Each word is one capital followed by lowercase letters, with single spaces between
            // words. Identifiers such as "entryRate" or "total_paid" fail.
            QVERIFY2(QRegularExpression("^[A-Z][a-z]+( [A-Z][a-z]+)*$").match(title).hasMatch(),
                     qPrintable(title));
            // The alignment is masked with AlignRight, so vertical flags do not matter. Only row 0
            // is checked.
            QCOMPARE(periods->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
                     Qt::AlignRight);
        }
        QCOMPARE(periods->index(119, 2).data().toString(), QString("330,038.69"));
        // Three lines in three colours told apart, named in the legend.
        const auto* chart = ilcalc->findChild<ZVLineChartView*>("chartView");
        QCOMPARE(chart->chartLines().size(), size_t(3));
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = i + 1; j < 3; ++j) {
                const QColor a = chart->chartLines()[i].lineColor(), b = chart->chartLines()[j].lineColor();
                // Manhattan distance in RGB, at most 765. Pure red against pure blue gives 510,
                // while two close shades of one hue fall under the 150 needed.
                const int distance = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                                     std::abs(a.blue() - b.blue());
                QVERIFY2(distance > 150, qPrintable(a.name() + " " + b.name()));
            }
        const QString legend = ilcalc->findChild<QLabel*>("chartLegend")->text();
        for (const char* name : {"Loan", "Investment", "Net"})
            QVERIFY2(legend.contains(name), qPrintable(legend));

        std::unique_ptr<QWidget> tds(makeCalculatorPanel("TDSCalcController", controller->preferences()));
        tds->findChild<QPushButton*>("exampleButton")->click();
        QVERIFY(!text(tds.get(), "gdsRatioField").isEmpty());
        // Only the start of the tooltip is fixed; the text after the threshold sentence may vary.
        QVERIFY(tds->findChild<QFrame*>("gdsColorWell")->toolTip().startsWith("Good is 32.00% or less."));

        std::unique_ptr<QWidget> rvo(makeCalculatorPanel("RVOController", controller->preferences()));
        rvo->findChild<QPushButton*>("exampleButton")->click();
        QVERIFY(rvo->findChild<QTextEdit*>("resultsView")->toPlainText().contains("Example Only"));
    }

    // From the keyboard alone: Alt and a letter opens a menu or reaches one control, in every
    // window and on every tab.
    void mnemonicsAreUniqueInEveryWindow() {
        QStringList clashes;
        // Only the first tab widget of a window is walked. Making each tab current shows its page,
        // so mnemonicClashes sees that page's controls.
        auto checkTabs = [&](QWidget* window, const QString& name) {
            window->show();
            auto tabs = window->findChildren<QTabWidget*>();
            if (tabs.isEmpty()) {
                for (const QString& c : mnemonicClashes(window))
                    clashes << name + ": " + c;
                return;
            }
            for (int i = 0; i < tabs.first()->count(); ++i) {
                tabs.first()->setCurrentIndex(i);
                for (const QString& c : mnemonicClashes(window))
                    clashes << name + " " + tabs.first()->tabText(i).remove('&') + ": " + c;
            }
        };
        MyDocument loan(controller->preferences());
        checkTabs(&loan, "loan");
        loan.document().markSaved();
        loan.hide();
        PreferencesWindow prefs(controller->preferences());
        checkTabs(&prefs, "preferences");
        prefs.hide();
        // Every panel listed by calculatorPanelTitles is built by its name and checked.
        for (const auto& [name, title] : calculatorPanelTitles()) {
            std::unique_ptr<QWidget> panel(makeCalculatorPanel(name, controller->preferences()));
            checkTabs(panel.get(), name);
        }
        LedgerWindow ledger;
        checkTabs(&ledger, "ledger");
        // Controls outside the tab widget are seen once per tab. Duplicates are dropped, so each
        // clash is listed once.
        clashes.removeDuplicates();
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join("\n")));
    }

    void deskCalculatorTakesButtonsAndKeys() {
        std::unique_ptr<QWidget> calc(makeCalculatorPanel("BCalcController", controller->preferences()));
        calc->show();
        // The keys go to the panel itself, not to a particular button, so the panel must take
        // typed digits and operators.
        QTest::keyClicks(calc.get(), "12+30");
        QTest::keyClick(calc.get(), Qt::Key_Return);
        QCOMPARE(text(calc.get(), "displayField").toDouble(), 42.0);
        // The buttons continue from the 42 left by the keys: times 2 equals gives 84. Keys and
        // buttons therefore share one calculation.
        calc->findChild<QPushButton*>("timesButton")->click();
        calc->findChild<QPushButton*>("twoButton")->click();
        calc->findChild<QPushButton*>("equalsButton")->click();
        QCOMPARE(text(calc.get(), "displayField").toDouble(), 84.0);
        // Escape clears the display back to 0.
        QTest::keyClick(calc.get(), Qt::Key_Escape);
        QCOMPARE(text(calc.get(), "displayField").toDouble(), 0.0);
    }

    void startUpOptions() {
        Controller* c = controller.get();
        controller->preferences().miscChanged("OpenDocumentOnLaunchOption", "Don't open");
        // "Don't open" declines an untitled file and opens nothing.
        QVERIFY(!c->applicationShouldOpenUntitledFile());
        QVERIFY(c->documents().isEmpty());
        controller->preferences().miscChanged("OpenDocumentOnLaunchOption", "Open last");
        // With the recent list cleared, "Open last" has nothing to open, yet still declines an
        // untitled file.
        c->clearRecentDocuments();
        QVERIFY(!c->applicationShouldOpenUntitledFile());
        QVERIFY(c->documents().isEmpty());
        // The most recent document that still exists opens.
        QTemporaryDir dir;
        MyDocument* d = c->newDocument();
        d->setDefaults();
        // The save puts the file in the recent list that the next query reads.
        QVERIFY(d->saveToPath(dir.filePath("last.quillo")));
        closeAll();
        // The query itself opens the recent document, which is why the count goes from 0 to 1.
        QVERIFY(!c->applicationShouldOpenUntitledFile());
        QCOMPARE(c->documents().size(), 1);
        QCOMPARE(c->documents().first()->filePath(), dir.filePath("last.quillo"));
        controller->preferences().miscChanged("OpenDocumentOnLaunchOption", "Open new");
        QVERIFY(c->applicationShouldOpenUntitledFile());
    }

    void resetPreferencesAsksAndRemoves() {
        Controller* c = controller.get();
        platform::PreferencesStore& prefs = *store;
        prefs.setString("PrintTitle", "My loans");
        // The queued answer picks the second button. Cancelling keeps the key and beeps once.
        fakes->alerts.answers = {1}; // Cancel
        c->removePreferences();
        QVERIFY(prefs.contains("PrintTitle"));
        QCOMPARE(fakes->alerts.beeps, 1);
        // With no answer queued, the removal goes ahead and all stored keys are gone.
        c->removePreferences();
        QVERIFY(prefs.storedKeys().isEmpty());
        QCOMPARE(fakes->alerts.shown.back().title, QString("Preferences Removed"));
        // Nothing there: nothing said after the question.
        const size_t shown = fakes->alerts.shown.size();
        // The store is already empty, so only the question is shown: one more alert, with no
        // confirmation after it.
        c->removePreferences();
        QCOMPARE(fakes->alerts.shown.size(), shown + 1);
    }

    void panelsAreCentredWhenTheyBecomeKey() {
        Controller* c = controller.get();
        for (QWidget* w : {c->showCalculator("LCalcController"), c->showLedger(),
                           static_cast<QWidget*>(c->preferencesWindow())}) {
            w->show();
            const QPoint centre = w->screen()->availableGeometry().center();
            // Up to two pixels of Manhattan distance are allowed, for the rounding of odd sizes.
            auto centred = [&] { return (w->frameGeometry().center() - centre).manhattanLength() <= 2; };
            QVERIFY2(centred(), qPrintable(w->objectName()));
            // Moved by the user, it stays put while it is open.
            w->move(3, 4);
            QEvent activate(QEvent::WindowActivate);
            // Activation is sent directly, imitating the window becoming key again without hiding
            // it.
            QCoreApplication::sendEvent(w, &activate);
            QCOMPARE(w->pos(), QPoint(3, 4));
            // Shown again, it is centred again.
            w->hide();
            w->show();
            QVERIFY2(centred(), qPrintable(w->objectName()));
            w->close();
        }
    }

    void ledgerAddsAnEntry() {
        LedgerWindow w;
        const int rows = w.model()->rowCount();
        w.showAddEntrySheet();
        w.addEntrySheet()->findChild<QLineEdit*>("debitField")->setText("250");
        // The sheet asks for the rate in percent.
        w.addEntrySheet()->findChild<QLineEdit*>("rateField")->setText("5");
        // The first button is the fallback. The button titled "Add" replaces it when present.
        auto* ok = w.addEntrySheet()->findChildren<QPushButton*>().first();
        for (QPushButton* b : w.addEntrySheet()->findChildren<QPushButton*>())
            if (b->text() == "Add")
                ok = b;
        ok->click();
        QCOMPARE(w.model()->rowCount(), rows + 1);
        // The column is looked up by its identifier rather than a fixed index. indexOf returns
        // qsizetype, hence the cast.
        const int rate = static_cast<int>(zv::ZVAmortTableModel::columnIdentifiers().indexOf("entryRate"));
        // The 5 typed as a percent comes back displayed with three decimals and a percent sign.
        QCOMPARE(w.model()->data(w.model()->index(rows, rate), Qt::DisplayRole).toString(),
                 QString("5.000%"));
    }
};

QTEST_MAIN(PanelsTest)
#include "tst_panels.moc"
