// The loan window's wiring: typed fields to the solver and back, alerts as sheets, schedule
// edits and sorting, exports and PDF printing through scripted panels, the preferences window.
#include "coreframe/ui/zvaboutpanel.h"
#include "loan/document/preferences.h"
#include "loan/document/scheduletablemodel.h"
#include "loan/ui/controller.h"
#include "loan/ui/mydocument.h"
#include "loan/ui/preferenceswindow.h"
#include "loan/ui/tests/windowfixture.h"
#include "loan/ui/zvreportimageview.h"
#include "platform/fakes/fakes.h"
#include "platform/qt/qtservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillo;

// The text of a PDF as pdftotext reads it, blanks collapsed and one blank at either end, so a
// value printed whole is found as " value ".
QString pdfText(const QString& path) {
    // Every print check depends on this tool, so a missing one stops the whole run with a message.
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty())
        qFatal("pdftotext (poppler-utils) is needed to read the printouts");
    QProcess p;
    // -raw keeps the text in content-stream order, and "-" sends it to standard output, which is
    // read once the process has finished.
    p.start(tool, {"-raw", path, "-"});
    p.waitForFinished();
    // Ligatures ("ﬀ") back to their letters.
    const QString text =
        QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // simplified() turns every run of whitespace, including the line breaks between cells, into
    // one blank; the added blanks let a value at the very start or end be matched as " value ".
    return " " + text.simplified() + " ";
}

// Lists the values whose simplified text is not found bounded by blanks. Blank values are skipped,
// because they would match anywhere. For the text " 1,000.00 2 ", the value "1,000.00" is found
// but "000.00" is not, so a cell cut mid-number is reported.
QStringList notFoundWhole(const QString& text, const QStringList& values) {
    QStringList out;
    for (const QString& v : values)
        if (!v.simplified().isEmpty() && !text.contains(" " + v.simplified() + " "))
            out << v;
    return out;
}

// Counts the embedded images from the output of pdfimages -list: after trimming, two header lines
// precede one line per image, so a PDF without images gives 0.
int pdfImages(const QString& path) {
    QProcess p;
    p.start(QStandardPaths::findExecutable("pdfimages"), {"-list", path});
    p.waitForFinished();
    return static_cast<int>(p.readAllStandardOutput().trimmed().split('\n').size()) - 2;
}

class LoanWindowTest : public QObject, WindowFixture {
    Q_OBJECT
    QTemporaryDir dir;

    // Builds a hidden, uncalculated window whose fields are typed in; an empty argument leaves
    // that field blank for the solver to find. Payments per year and compounding per year are both
    // fixed at 12, and the caller owns the window.
    MyDocument* typedLoan(const QString& principal, const QString& period, const QString& payment,
                          const QString& rate) {
        auto* w = new MyDocument(controller->preferences());
        w->findChild<QLineEdit*>("principalField")->setText(principal);
        w->findChild<QLineEdit*>("periodField")->setText(period);
        w->findChild<QLineEdit*>("paymentsPerYearField")->setText("12");
        w->findChild<QLineEdit*>("paymentField")->setText(payment);
        w->findChild<QLineEdit*>("interestRateField")->setText(rate);
        w->findChild<QLineEdit*>("tpyicField")->setText("12");
        w->findChild<QLineEdit*>("startDateField")->setText("15 Mar 2020");
        return w;
    }

    // A loan of 180000 over 25 years at 6 % with property tax and insurance typed, calculated: its
    // report texts are at their longest.
    MyDocument* calculatedLoanWithTaxes() {
        // The payment is left blank for the solver. The taxes are typed with keystrokes and
        // Return, so each field emits editingFinished, which setText would not do.
        MyDocument* w = typedLoan("180000", "25", "", "6");
        for (const auto& [name, value] :
             {std::pair{"propertyTaxField", "3600"}, {"propertyInsuranceField", "1200"}}) {
            QLineEdit* e = w->findChild<QLineEdit*>(name);
            QTest::keyClicks(e, value);
            QTest::keyClick(e, Qt::Key_Return);
        }
        w->calculate();
        return w;
    }

private Q_SLOTS:
    // startCase and endCase bracket every test function.
    void init() { startCase(); }
    void cleanup() { endCase(); }

    void calculateFromTypedFieldsShowsPaymentAndSchedule() {
        // The typed principal carries thousands separators, which must be accepted.
        std::unique_ptr<MyDocument> w(typedLoan("100,000.00", "25", "", "6"));
        w->findChild<QPushButton*>("calculateButton")->click();
        QCOMPARE(w->findChild<QLineEdit*>("paymentField")->text(), QString("644.30"));
        // 25 years at 12 payments a year gives 300 rows.
        QCOMPARE(w->amortModel()->rowCount(), 300);
        QCOMPARE(w->findChild<QLabel*>("totalPayments")->text(), QString("300 Payments"));
        QVERIFY(fakes->alerts.shown.empty());
        QVERIFY(w->isWindowModified());
        // The first row's interest is half a percent of the principal.
        QCOMPARE(w->amortModel()->cellText(0, scheduleColumnOf("interest")), QString("500.00"));
        // A second calculation reads the exact payment, not the two decimals shown.
        QVERIFY(std::abs(w->document().figures().pmt - 644.3014) < 0.001);
        // A calculated schedule enables every export action; refusedTermsShowAnAlertAsASheet
        // checks the opposite.
        for (QAction* a : w->exportActions())
            QVERIFY(a->isEnabled());
        // Today (15 January 2024 by the fake clock) is the 47th payment of a loan started in
        // March 2020; its row is selected.
        const auto selected = w->findChild<QTableView*>("amortTable")->selectionModel()->selectedRows();
        // Exactly one row is selected, the one that getTodaysAmortItemNumber picks from the fake
        // clock.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().row(), w->document().getTodaysAmortItemNumber());
    }

    // Whatever the user changes in the loan window (its tabs, the history drawer and the
    // pre-qualification sheet) is saved or asked about on close: every control that takes input
    // marks the document changed.
    void everyControlMarksTheDocumentChanged() {
        // The probe window only lists the input controls. The sheet and the pages are made first,
        // because findChildren sees only widgets that already exist.
        MyDocument probe(controller->preferences());
        probe.preQualSheet(); // made on first use
        probe.buildPages();   // the tabs past the first, made when first shown
        QStringList names;
        for (QWidget* w : probe.findChildren<QWidget*>()) {
            // Unnamed widgets and Qt's internal qt_ children are not input controls of the window.
            if (w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
                continue;
            auto* line = qobject_cast<QLineEdit*>(w);
            // Editable line edits count, except the line edit inside a combo box, which is reached
            // through the combo box itself.
            if ((line && !line->isReadOnly() && !qobject_cast<QComboBox*>(w->parentWidget())) ||
                qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) ||
                qobject_cast<QPlainTextEdit*>(w))
                names << w->objectName();
        }
        // The floor keeps the test from passing on a walk that found next to nothing.
        QVERIFY(names.size() > 30);
        QStringList unmarked;
        for (const QString& name : names) {
            // A fresh window for each control, so one control's change cannot leave the next one
            // already marked.
            MyDocument w(controller->preferences());
            w.preQualSheet();
            w.buildPages();
            w.findChild<QLineEdit*>("buyPriceField")->setText("200000");
            // Both flags are reset after the setup typing, so only the control's own change below
            // can set them.
            w.document().markSaved();
            w.setWindowModified(false);
            QWidget* control = w.findChild<QWidget*>(name);
            if (auto* line = qobject_cast<QLineEdit*>(control)) {
                QTest::keyClicks(line, "5");
                QTest::keyClick(line, Qt::Key_Return);
            } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
                // Moves down, or up from the last item, so the index changes whenever the combo
                // box has more than one item.
                QTest::keyClick(combo,
                                combo->currentIndex() + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up);
            } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
                box->click();
            } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
                QTest::keyClicks(text, "note");
            }
            // The window's modified mark and the document's edited flag must both be set.
            if (!w.isWindowModified() || !w.document().isDocumentEdited())
                unmarked << name;
            w.document().markSaved();
        }
        QVERIFY2(unmarked.isEmpty(), qPrintable("not marked changed: " + unmarked.join(", ")));
    }

    void refusedTermsShowAnAlertAsASheet() {
        // Principal, term, payment and rate are all typed, leaving nothing for the solver to find,
        // so it refuses.
        std::unique_ptr<MyDocument> w(typedLoan("100000", "25", "600", "6"));
        w->calculate();
        QCOMPARE(fakes->alerts.shown.size(), size_t(1));
        // The fake alerts record whether the alert was a sheet and which window it was parented
        // to.
        const auto& a = fakes->alerts.shown.front();
        QCOMPARE(a.title, QString("Oops!"));
        QCOMPARE(a.message, QString("One field must be 0 or blank."));
        QCOMPARE(a.buttons, QStringList{"Close"});
        QVERIFY(a.sheet);
        QCOMPARE(a.parent, w.get());
        // A refusal leaves no rows and disables the exports.
        QCOMPARE(w->amortModel()->rowCount(), 0);
        for (QAction* a2 : w->exportActions())
            QVERIFY(!a2->isEnabled());
    }

    void editingAnExtraPaymentRecomputesTheSchedule() {
        std::unique_ptr<MyDocument> w(typedLoan("100000", "25", "", "6"));
        w->calculate();
        auto* model = w->amortModel();
        const QModelIndex extra = model->index(0, scheduleColumnOf("extra"));
        QVERIFY(model->flags(extra) & Qt::ItemIsEditable);
        // An extra 20000 on the first payment pays the loan off in fewer than 300 payments.
        QVERIFY(model->setData(extra, "20000", Qt::EditRole));
        QVERIFY(model->rowCount() < 300);
        QCOMPARE(w->findChild<QLabel*>("extraPayments")->text(), QString("Extra Payments: $20000.00"));
        // The count of extra payments made, here one.
        QCOMPARE(w->findChild<QLabel*>("er_TotalExtraField")->text(), QString("1"));
        // Ticking a skipped payment lengthens the schedule again.
        const int rows = model->rowCount();
        // Skipping payment index 5 adds a payment, so the schedule grows again.
        QVERIFY(model->setData(model->index(5, scheduleColumnOf("skipPayment")), Qt::Checked,
                               Qt::CheckStateRole));
        QVERIFY(model->rowCount() > rows);
    }

    void headerClickSortsOnceAscending() {
        std::unique_ptr<MyDocument> w(typedLoan("100000", "25", "", "6"));
        w->calculate();
        auto* header = w->findChild<QTableView*>("amortTable")->horizontalHeader();
        const int balance = scheduleColumnOf("balance");
        // Emitting sectionClicked directly drives the window's sort without a real mouse click.
        Q_EMIT header->sectionClicked(balance);
        const auto& items = w->document().items();
        // Ascending balance puts payment 300, the one with the smallest balance, first; items is a
        // reference, so it sees the reordering.
        QVERIFY(items.front().balance <= items.back().balance);
        QCOMPARE(items.front().payment, 300.0);
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), balance);
        // A new calculation puts the rows back in payment order and the arrow goes; the same
        // column then sorts again.
        w->findChild<QLineEdit*>("paymentField")->clear();
        // With the payment cleared, the solver finds it again, and the new schedule is back in
        // payment order with payment 1 first.
        w->calculate();
        QCOMPARE(items.front().payment, 1.0);
        QVERIFY(!header->isSortIndicatorShown());
        Q_EMIT header->sectionClicked(balance);
        QCOMPARE(items.front().payment, 300.0);
        QVERIFY(header->isSortIndicatorShown());
    }

    // An extra payment typed into the table goes through the view's own editor, and the
    // recomputed schedule replaces the rows only once that editor is closed.
    void typingAnExtraPaymentInTheTable() {
        // Any Qt warning about closeEditor, or about an editor that does not belong to the view,
        // fails the test at once.
        QTest::failOnWarning(QRegularExpression("closeEditor|editor that does not belong"));
        std::unique_ptr<MyDocument> w(typedLoan("100000", "25", "", "6"));
        w->calculate();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Tab 1 holds the schedule table; showing it builds the pages.
        w->findChild<QTabWidget*>("tabView")->setCurrentIndex(1);
        auto* table = w->findChild<QTableView*>("amortTable");
        const QModelIndex extra = table->model()->index(0, scheduleColumnOf("extra"));
        table->setCurrentIndex(extra);
        table->edit(extra);
        // edit() opens the delegate's editor and gives it focus, so the focus widget is that
        // editor.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "20000");
        QTest::keyClick(editor, Qt::Key_Return);
        // QTRY waits, because the rows are replaced through the event loop after the editor
        // closes.
        QTRY_VERIFY(w->amortModel()->rowCount() < 300);
        QCOMPARE(w->document().items().front().extra, 20000.0);
        w->document().markSaved();
    }

    void exportGoesThroughTheSavePanel() {
        // 1000 at 12 % over a quarter of a year gives 3 monthly payments.
        std::unique_ptr<MyDocument> w(typedLoan("1000", "0.25", "", "12"));
        w->calculate();
        QCOMPARE(w->amortModel()->rowCount(), 3);
        const QString path = dir.filePath("schedule.txt");
        // The fake save panel answers with this path in place of the user.
        fakes->panels.answers.push_back(path);
        // Tag 2 writes comma-separated text with CRLF line ends and tag 5 the XML property list,
        // the second and fifth entries of the menu checked below.
        w->exportWithTag(2);
        QCOMPARE(fakes->panels.shown.back().title, QString("Export to CSV"));
        QCOMPARE(fakes->panels.shown.back().fileTypes, QStringList{"txt"});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Three rows give two CRLFs, so no line end follows the last row.
        QCOMPARE(text.count("\r\n"), 2);
        // Three rows of 9 fields have 8 commas each, 24 in all, and splitting on them gives 25 = 3
        // × 9 − 2 pieces.
        QCOMPARE(text.split(',').size(), 3 * 9 - 2);
        // The XML choice of the export panel.
        fakes->panels.answers.push_back(dir.filePath("schedule.xml"));
        w->exportWithTag(5);
        QCOMPARE(fakes->panels.shown.back().title, QString("Export to XML"));
        QVERIFY(QFile::exists(dir.filePath("schedule.xml")));

        // The menu and the panel offer the same five forms, in the same order.
        QStringList menu;
        for (QAction* a : w->exportActions())
            menu << a->text();
        QCOMPARE(menu,
                 QStringList({"Comma-separated text, CR line ends…", "Comma-separated text, CRLF line ends…",
                              "Tab-separated text, CR line ends…", "Tab-separated text, CRLF line ends…",
                              "XML property list…"}));
        // The comparison relies on findChildren listing the radios in the panel's order.
        const auto choices = w->exportPanel()->findChildren<QRadioButton*>();
        QCOMPARE(choices.size(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(choices[i]->text() + "…", menu[i]);
        // The panel's tab-separated CR choice writes just that.
        choices[2]->setChecked(true);
        fakes->panels.answers.push_back(dir.filePath("tabs.txt"));
        w->exportPanel()->findChild<QPushButton*>("exportOKButton")->click();
        QFile tabs(dir.filePath("tabs.txt"));
        QVERIFY(tabs.open(QIODevice::ReadOnly));
        const QByteArray tabText = tabs.readAll();
        // Tab-separated with CR line ends: 2 CRs between 3 rows, no LF, and 8 tabs in each row of
        // 9 fields, 24 in all.
        QCOMPARE(tabText.count('\r'), 2);
        QCOMPARE(tabText.count('\n'), 0);
        QCOMPARE(tabText.count('\t'), 3 * 8);
    }

    void printingToPdfWritesAPdf() {
        std::unique_ptr<MyDocument> w(typedLoan("100000", "25", "", "6"));
        w->calculate();
        const QString path = dir.filePath("schedule.pdf");
        fakes->panels.answers.push_back(path);
        // The fake panel supplies the PDF's path.
        QVERIFY(w->exportScheduleAsPDF());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        QVERIFY(pdf.startsWith("%PDF"));
        // 300 rows need several pages.
        QVERIFY(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page>") >= 5 ||
                pdf.count("/Page") >= 5);
    }

    // A schedule with dates, amounts in the millions and every column: each printed cell and
    // title is found whole in the PDF's text, whatever the orientation and column set.
    void printedScheduleShowsEveryValueWhole() {
        // The principal is left blank, and the typed buy price brings amounts in the millions
        // (checked below); 5 years gives 60 rows.
        std::unique_ptr<MyDocument> w(typedLoan("", "5", "", "7.25"));
        QLineEdit* buyPrice = w->findChild<QLineEdit*>("buyPriceField");
        QTest::keyClicks(buyPrice, "2400000");
        QTest::keyClick(buyPrice, Qt::Key_Return);
        w->findChild<QLineEdit*>("appreciationField")->setText("4");
        w->calculate();
        QCOMPARE(w->amortModel()->rowCount(), 60);
        // A skipped payment and a large extra put the skip mark and a long amount into the
        // printout.
        w->amortModel()->setData(w->amortModel()->index(3, scheduleColumnOf("skipPayment")), Qt::Checked,
                                 Qt::CheckStateRole);
        w->amortModel()->setData(w->amortModel()->index(7, scheduleColumnOf("extra")), "123456.78",
                                 Qt::EditRole);

        struct Case {
            const char* name;
            QStringList offKeys;
            QPageLayout::Orientation orientation;
        };
        // All columns need a landscape page; with the six column keys off, the remaining columns
        // print portrait.
        const Case cases[] = {
            {"every column", {}, QPageLayout::Landscape},
            {"seven columns",
             {"PrintSkipColumn", "PrintTotalPrincipalColumn", "PrintTotalInterestColumn",
              "PrintEstEquityColumn", "PrintPaymentPIColumn", "PrintStartingBalanceColumn"},
             QPageLayout::Portrait},
        };
        for (const Case& c : cases) {
            // Columns are switched off through the preferences and back on at the end of the case,
            // so the next case starts with every column.
            for (const QString& key : c.offKeys)
                controller->preferences().miscChanged(key, false);
            const QString path = dir.filePath(QString(c.name) + ".pdf");
            {
                // The writer is scoped so the PDF is finished on disk before pdfText reads it; 72
                // dpi makes a device unit one point.
                QPdfWriter pdf(path);
                pdf.setResolution(72);
                w->printSchedule(pdf);
                QCOMPARE(pdf.pageLayout().orientation(), c.orientation);
            }
            const QString text = pdfText(path);
            QStringList values;
            // The expected texts are each printed column's title and each of its cells, as the
            // model shows them.
            for (int column : printedScheduleColumns(controller->preferences())) {
                values << scheduleColumns[column].title;
                for (int row = 0; row < w->amortModel()->rowCount(); ++row)
                    values << w->amortModel()->cellText(row, column);
            }
            // More than 50 cells must look like 2,xxx,xxx.xx, so that the widest amounts really
            // are tested.
            QVERIFY(values.filter(QRegularExpression("^2,\\d{3},\\d{3}\\.\\d\\d$")).size() > 50);
            const QStringList cut = notFoundWhole(text, values);
            // Only the first ten missing values are named in the failure.
            QVERIFY2(cut.isEmpty(), qPrintable(QString(c.name) + ": " + cut.mid(0, 10).join(" | ")));
            for (const QString& key : c.offKeys)
                controller->preferences().miscChanged(key, true);
        }

        // The yearly totals.
        const QString totals = dir.filePath("totals.pdf");
        {
            QPdfWriter pdf(totals);
            pdf.setResolution(72);
            w->printTotals(pdf);
        }
        // The expected totals come from the totals sheet's own table model.
        auto* model = w->totalsSheet()->findChild<QTableView*>("totalsTable")->model();
        QStringList values{"Yearly Totals"};
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                values << model->index(row, column).data().toString();
        QVERIFY(model->rowCount() >= 5);
        const QStringList cut = notFoundWhole(pdfText(totals), values);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(" | ")));
    }

    // Each report prints as drawn text, bars and charts: every text of its tab is found whole,
    // also the payment with taxes that the tab's narrow label cuts, and no picture stands in
    // for the page.
    void printedReportsAreTextWithEveryValueWhole() {
        std::unique_ptr<MyDocument> w(calculatedLoanWithTaxes());
        w->clearAmortImage();
        // The payment text must say (PITI), which shows that the typed taxes reached it.
        const QString ycp = w->findChild<QLabel*>("pr_ycpText")->text();
        QVERIFY2(ycp.contains("(PITI)"), qPrintable(ycp));
        const std::pair<const char*, const char*> reports[] = {{"Interest", "interestTab"},
                                                               {"Principal", "principalTab"},
                                                               {"Extra", "extraTab"},
                                                               {"PPY", "ppyTab"}};
        for (const auto& [name, tab] : reports) {
            const QString path = dir.filePath(QString(name) + "-report.pdf");
            {
                QPdfWriter pdf(path);
                pdf.setResolution(72);
                w->printReport(pdf, name);
                QCOMPARE(pdf.pageLayout().orientation(), QPageLayout::Landscape);
            }
            QStringList values;
            // Every label on the report's tab must appear whole in the PDF.
            for (QLabel* label : w->findChild<QWidget*>(tab)->findChildren<QLabel*>())
                values << label->text();
            QVERIFY(values.size() > 8);
            const QStringList cut = notFoundWhole(pdfText(path), values);
            QVERIFY2(cut.isEmpty(), qPrintable(QString(name) + ": " + cut.join(" | ")));
            // No embedded images: the page is drawn as text and shapes.
            QCOMPARE(pdfImages(path), 0);
            // Amounts as the fields show them, with thousands grouped, on the tab and on paper.
            const QRegularExpression ungrouped("(^|[^\\d,])\\d{4,}\\.\\d\\d");
            const QString all = values.join(" | ") + pdfText(path);
            QVERIFY2(!ungrouped.match(all).hasMatch(), qPrintable(ungrouped.match(all).captured()));
        }
    }

    // With taxes set every report text is long; on every tab each label is as wide as its
    // text.
    void labelsGrowWithTheirText() {
        std::unique_ptr<MyDocument> w(calculatedLoanWithTaxes());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* tabs = w->findChild<QTabWidget*>("tabView");
        QStringList clipped;
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // processEvents lets the new tab lay out before the label widths are read.
            QCoreApplication::processEvents();
            for (QLabel* label : tabs->currentWidget()->findChildren<QLabel*>())
                if (label->isVisible() && !label->wordWrap() &&
                    label->width() < label->minimumSizeHint().width())
                    clipped << QString("%1 (%2 < %3)")
                                   .arg(label->objectName())
                                   .arg(label->width())
                                   .arg(label->minimumSizeHint().width());
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(", ")));
        w->document().markSaved();
    }

    // An alert that names a file shows its path on one line where the screen allows.
    void alertsShowAPathOnOneLine() {
        // A long path whose quoted form must not wrap.
        const QString path = "/home/someone/Loans and Mortgages/Refinancing/second-offer.quillo";
        platform::Alert a;
        a.title = "The document could not be saved.";
        a.message = QString("Sorry, but I failed to open the file at \"%1\"").arg(path);
        int pathWidth = 0, labelWidth = 0;
        // The alert runs modally, so the check is queued to run inside its event loop and closes
        // the box when done.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            // qt_msgbox_informativelabel is the label of QMessageBox that holds the informative
            // text.
            auto* message = box->findChild<QLabel*>("qt_msgbox_informativelabel");
            QVERIFY(message);
            pathWidth = message->fontMetrics().horizontalAdvance("\"" + path + "\"");
            labelWidth = message->width();
            box->close();
        });
        platform::QtAlerts().runAlert(a);
        // A path wider than 300 pixels keeps the width check meaningful.
        QVERIFY(pathWidth > 300);
        QVERIFY2(labelWidth >= pathWidth, qPrintable(QString("%1 < %2").arg(labelWidth).arg(pathWidth)));
    }

    // The Edit menu works on the focused field, as in every desktop program.
    void editMenuWorksOnTheFocusedField() {
        std::unique_ptr<MyDocument> w(typedLoan("100000", "25", "", "6"));
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QMenu* edit = w->findChild<QMenu*>("editMenu");
        QVERIFY(edit);
        QHash<QString, QAction*> actions;
        for (QAction* a : edit->actions())
            actions[QString(a->text()).remove('&')] = a;
        for (const char* name : {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All", "Preferences…"})
            QVERIFY2(actions.contains(name), name);
        auto run = [&](const char* name) {
            // aboutToShow is emitted before each action so the menu updates what is enabled for
            // the focused widget, as it would when opened.
            Q_EMIT edit->aboutToShow();
            QVERIFY2(actions[name]->isEnabled(), name);
            actions[name]->trigger();
        };
        QLineEdit* principal = w->findChild<QLineEdit*>("principalField");
        QLineEdit* extra = w->findChild<QLineEdit*>("extraPaymentField");
        principal->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), principal);
        run("Select All");
        QCOMPARE(principal->selectedText(), principal->text());
        run("Copy");
        extra->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), extra);
        Q_EMIT edit->aboutToShow();
        QVERIFY(!actions["Cut"]->isEnabled()); // nothing selected
        run("Paste");
        QCOMPARE(extra->text(), principal->text());
        // Undo and Redo act on the focused line edit's own history.
        run("Undo");
        QCOMPARE(extra->text(), QString());
        run("Redo");
        QCOMPARE(extra->text(), principal->text());
        run("Select All");
        run("Cut");
        QCOMPARE(extra->text(), QString());
        w->document().markSaved();
    }

    void preQualificationTransfersIntoTheLoan() {
        MyDocument w(controller->preferences());
        w.showPreQualSheet();
        QDialog* sheet = w.preQualSheet();
        // Window modality makes the sheet block only this window.
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        const std::pair<const char*, const char*> typed[] = {{"pq_combinedIncomeField", "60000"},
                                                             {"pq_propertyTaxesField", "300"},
                                                             {"pq_heatingCostsField", "100"},
                                                             {"pq_condoFeesField", "200"},
                                                             {"pq_loansField", "400"}};
        for (const auto& [name, value] : typed)
            sheet->findChild<QLineEdit*>(name)->setText(value);
        // setText does not emit editingFinished, so it is emitted once to recompute the sheet's
        // results.
        Q_EMIT sheet->findChild<QLineEdit*>("pq_loansField")->editingFinished();
        QCOMPARE(sheet->findChild<QLineEdit*>("pq_totalMonthlyCostsField")->text(), QString("500.00"));
        QCOMPARE(sheet->findChild<QLineEdit*>("pq_maxGDSRPaymentField")->text(), QString("1,100.00"));
        QCOMPARE(sheet->findChild<QLineEdit*>("pq_loanRateField")->text(), QString("8"));
        // The transfer copies the payment and the maximum mortgage into the loan, closes the sheet
        // and calculates, giving 300 rows.
        sheet->findChild<QPushButton*>("pq_transferButton")->click();
        QVERIFY(!sheet->isVisible());
        QCOMPARE(w.findChild<QLineEdit*>("paymentField")->text(), QString("1,100.00"));
        QCOMPARE(w.findChild<QLineEdit*>("principalField")->text(),
                 sheet->findChild<QLineEdit*>("pq_maxMortgageField")->text());
        QCOMPARE(w.amortModel()->rowCount(), 300);
    }

    void graphSavesAsTiffAndReportsPrint() {
        std::unique_ptr<MyDocument> w(typedLoan("100000", "25", "", "6"));
        w->calculate();
        w->resize(900, 680);
        const QString path = dir.filePath("graph");
        // The answered path has no extension; the save adds .tiff, as the file opened below shows.
        fakes->panels.answers.push_back(path);
        QVERIFY(w->saveGraph());
        QCOMPARE(fakes->panels.shown.back().suggestedName, QString("Quillo Graph"));
        QCOMPARE(fakes->panels.shown.back().fileTypes, QStringList{"tiff"});
        QFile f(path + ".tiff");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray magic = f.read(4);
        // Accepts either TIFF byte order: little-endian II*\0 or big-endian MM\0*.
        QVERIFY(magic == QByteArray("II*\0", 4) || magic == QByteArray("MM\0*", 4));
        // Each report prints on a landscape page of its own.
        QPdfWriter pdf(dir.filePath("report.pdf"));
        pdf.setResolution(72);
        w->printReport(pdf, "Extra");
        QCOMPARE(pdf.pageLayout().orientation(), QPageLayout::Landscape);
        QVERIFY(QFileInfo(dir.filePath("report.pdf")).size() > 1000);
        // Switching the skip column off leaves seven columns: the schedule prints portrait.
        controller->preferences().miscChanged("PrintSkipColumn", false);
        for (const char* key : {"PrintTotalPrincipalColumn", "PrintTotalInterestColumn",
                                "PrintEstValueColumn", "PrintEstEquityColumn", "PrintPaymentPIColumn"})
            controller->preferences().miscChanged(key, false);
        QPdfWriter narrow(dir.filePath("narrow.pdf"));
        narrow.setResolution(72);
        w->printSchedule(narrow);
        QCOMPARE(narrow.pageLayout().orientation(), QPageLayout::Portrait);
    }

    void droppingANonImageFileAlerts() {
        MyDocument w(controller->preferences());
        w.buildPages(); // the well is on the Loan Details tab
        auto* well = w.findChild<ZVReportImageView*>("reportImageWell");
        QFile junk(dir.filePath("junk.png"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(junk.fileName())});
        // A file that is not an image is refused with a File Reading Error alert that names its
        // path.
        QVERIFY(!well->takeDrop(&data));
        QCOMPARE(fakes->alerts.shown.back().title, QString("File Reading Error"));
        QCOMPARE(fakes->alerts.shown.back().message,
                 QString("Sorry, but I failed to open the file at \"%1\"").arg(junk.fileName()));
        QMimeData empty;
        // Mime data with nothing usable in it gives a Paste Error.
        QVERIFY(!well->takeDrop(&empty));
        QCOMPARE(fakes->alerts.shown.back().title, QString("Paste Error"));
        // A good picture becomes the logo and marks the document changed.
        QImage logo(8, 8, QImage::Format_RGB32);
        logo.fill(Qt::red);
        QMimeData picture;
        picture.setImageData(logo);
        // Image data is accepted and stored in the form's reportImageWell.
        QVERIFY(well->takeDrop(&picture));
        QVERIFY(w.document().form().reportImageWell.has_value());
        QVERIFY(w.isWindowModified());
    }

    void preferencesWindowAppliesTheDateFormat() {
        std::unique_ptr<MyDocument> w(typedLoan("100000", "25", "", "6"));
        w->calculate();
        // The preferences window edits the controller's shared preferences.
        PreferencesWindow prefs(controller->preferences());
        prefs.showPanel();
        auto* format = prefs.findChild<QComboBox*>("FieldDateFormat");
        // The index change emits currentIndexChanged, so miscChanged commits the new format at
        // once.
        format->setCurrentIndex(format->findText("%Y-%m-%d"));
        QCOMPARE(controller->preferences().stringForKey("FieldDateFormat"), QString("%Y-%m-%d"));
        // The open document changes once the window closes.
        w->setCustomPreferenceFields();
        QCOMPARE(w->findChild<QLineEdit*>("startDateField")->text(), QString("2020-03-15"));
        QCOMPARE(w->amortModel()->cellText(0, scheduleColumnOf("monthYear")), QString("2020-03-15"));
        // revertToDefault restores the default date format.
        prefs.revertToDefault();
        QCOMPARE(controller->preferences().stringForKey("FieldDateFormat"), QString("%d %b %Y"));
    }

    void saveAndReopenKeepsTheSchedule() {
        std::unique_ptr<MyDocument> w(typedLoan("100000", "25", "", "6"));
        w->calculate();
        // An extra of 1000 on payment index 2, which must survive the save and reopen.
        w->amortModel()->setData(w->amortModel()->index(2, scheduleColumnOf("extra")), "1000", Qt::EditRole);
        const QString path = dir.filePath("loan.quillo");
        QVERIFY(w->saveToPath(path));
        // A successful save clears the window's modified mark.
        QVERIFY(!w->isWindowModified());
        MyDocument reopened(controller->preferences());
        QString error;
        QVERIFY2(reopened.readFromFile(path, &error), qPrintable(error));
        QCOMPARE(reopened.amortModel()->rowCount(), w->amortModel()->rowCount());
        // The reopened payment is shown in money format from the saved figures.
        QCOMPARE(reopened.findChild<QLineEdit*>("paymentField")->text(), QString("644.30"));
        QCOMPARE(reopened.document().items()[2].extra, 1000.0);
        QVERIFY(!reopened.isWindowModified());
    }

    void closingAnEditedDocumentAsks() {
        auto* w = typedLoan("100000", "25", "", "6");
        w->show();
        w->calculate();
        // Alert answers are button indices: 2 is Cancel, which keeps the window open and makes
        // close() return false.
        fakes->alerts.answers.push_back(2); // Cancel
        QVERIFY(!w->close());
        QCOMPARE(fakes->alerts.shown.back().buttons, (QStringList{"Save", "Don't Save", "Cancel"}));
        fakes->alerts.answers.push_back(1); // Don't Save
        QVERIFY(w->close());
    }

    void versionCheckAlerts() {
        // Builds a version property list whose first key carries the given build and whose second
        // key carries version 2.0.
        auto list = [](const char* build) {
            return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                              "<key>Quillo</key><string>") +
                   build + "</string><key>Quillo*</key><string>2.0</string></dict></plist>";
        };
        // The build follows the program's version, in the About panel too.
        qApp->setProperty("CFBundleVersion", QVariant());
        // The major version leads, followed by minor and patch as two digits each: 2.13.4 gives 2,
        // 13, 04, so 21304.
        QCOMPARE(Controller::buildNumber("1.0.0"), QString("10000"));
        QCOMPARE(Controller::buildNumber("2.13.4"), QString("21304"));
        QCOMPARE(Controller::ownBuild(), Controller::buildNumber(ZV_VERSION));
        controller->showAbout();
        ZVAboutPanelController* about = ZVAboutPanelController::sharedInstance();
        QCOMPARE(about->versionField()->text(),
                 QString("Version %1 (build %2)").arg(ZV_VERSION, Controller::buildNumber(ZV_VERSION)));
        // Its widgets go while the application is whole, as at the end of a run.
        delete about;

        // Build 56 becomes the running build for the checks below.
        qApp->setProperty("CFBundleVersion", "56");
        Controller* c = controller.get();
        // The same build gives no alert on an automatic check, and "up-to-date" only when the
        // check was asked for.
        c->handleVersionList(list("56"), false);
        QVERIFY(fakes->alerts.shown.empty());
        c->handleVersionList(list("56"), true);
        QCOMPARE(fakes->alerts.shown.back().title, QString("Your Software is up-to-date"));
        // A listed build older than the running one alerts that this copy is newer.
        c->handleVersionList(list("55"), false);
        QCOMPARE(fakes->alerts.shown.back().title, QString("You have a newer version."));
        // With answer 1 to the download question, no URL is opened.
        fakes->alerts.answers.push_back(1);
        c->handleVersionList(list("57"), false);
        QCOMPARE(
            fakes->alerts.shown.back().message,
            QString("A new version of Quillo is available version 2.0 (build 57). Would you like to download "
                    "the new version now?"));
        QVERIFY(fakes->workspace.openedUrls.isEmpty());
        const size_t shown = fakes->alerts.shown.size();
        // A list that cannot be parsed shows no alert, even when the check was asked for.
        c->handleVersionList("not a property list", true);
        QCOMPARE(fakes->alerts.shown.size(), shown);
    }
};

QTEST_MAIN(LoanWindowTest)
#include "tst_loanwindow.moc"
