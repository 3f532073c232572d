/*
 * A document window that owns a LoanDocument and moves values between its widgets and the
 * document's form around every user action. act wraps each action: it reads every widget into the
 * form, runs the document call, then writes the form back. While those writes run, updating_ keeps
 * their signals from starting new actions. The schedule, graph, notes and report pages are built
 * lazily, when a later tab is first chosen or when a schedule first has rows; much of the code
 * checks pagesUi_ first. The pre-qualification, totals and export sheets are also made on first
 * use. The window also opens, saves, reverts and prints the document.
 */
#include "loan/ui/mydocument.h"

#include "coreframe/ui/zvchartviews.h"
#include "loan/document/exportformats.h"
#include "loan/document/preferences.h"
#include "loan/document/scheduletablemodel.h"
#include "loan/ui/amortgraphview.h"
#include "loan/ui/controller.h"
#include "loan/ui/fieldtext.h"
#include "loan/ui/loanprinting.h"
#include "loan/ui/zvreportimageview.h"
#include "platform/atomicfile.h"
#include "platform/cformat.h"
#include "platform/qt/documentprogram.h"
#include "platform/qt/firstframe.h"
#include "platform/services.h"
#include "ui_exportpanel.h"
#include "ui_historydrawer.h"
#include "ui_mydocument.h"
#include "ui_mydocumentpages.h"
#include "ui_prequalsheet.h"
#include "ui_totalssheet.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QMetaProperty>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QRadioButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTimer>
#include <cmath>

namespace quillo {

namespace {

// Ties a line edit's object name to one NumberField of the form. Both sync methods look each name
// up with findChild, so a name whose widget is not built yet is skipped.
struct NumberOutlet {
    const char* name;
    NumberField LoanForm::*member;
};

// Each name must equal a widget's object name. The pq_ entries live in the pre-qualification
// sheet, which findChild reaches only after the sheet has been made as a child of this window.
const NumberOutlet numberOutlets[] = {
    {"principalField", &LoanForm::principalField},
    {"periodField", &LoanForm::periodField},
    {"paymentsPerYearField", &LoanForm::paymentsPerYearField},
    {"paymentField", &LoanForm::paymentField},
    {"extraPaymentField", &LoanForm::extraPaymentField},
    {"interestRateField", &LoanForm::interestRateField},
    {"tpyicField", &LoanForm::tpyicField},
    {"balloonPeriodField", &LoanForm::balloonPeriodField},
    {"balloonPaymentField", &LoanForm::balloonPaymentField},
    {"futureValueField", &LoanForm::futureValueField},
    {"buyPriceField", &LoanForm::buyPriceField},
    {"depositField", &LoanForm::depositField},
    {"mortgageInsuranceField", &LoanForm::mortgageInsuranceField},
    {"loanCostsField", &LoanForm::loanCostsField},
    {"appreciationField", &LoanForm::appreciationField},
    {"propertyTaxField", &LoanForm::propertyTaxField},
    {"propertyInsuranceField", &LoanForm::propertyInsuranceField},
    {"estPITIField", &LoanForm::estPITIField},
    {"pq_combinedIncomeField", &LoanForm::pq_combinedIncomeField},
    {"pq_loansField", &LoanForm::pq_loansField},
    {"pq_creditCardsField", &LoanForm::pq_creditCardsField},
    {"pq_linesOfCreditField", &LoanForm::pq_linesOfCreditField},
    {"pq_leasesField", &LoanForm::pq_leasesField},
    {"pq_otherDebtsField", &LoanForm::pq_otherDebtsField},
    {"pq_propertyTaxesField", &LoanForm::pq_propertyTaxesField},
    {"pq_heatingCostsField", &LoanForm::pq_heatingCostsField},
    {"pq_condoFeesField", &LoanForm::pq_condoFeesField},
    {"pq_landLeaseField", &LoanForm::pq_landLeaseField},
    {"pq_loanRateField", &LoanForm::pq_loanRateField},
    {"pq_loanTermField", &LoanForm::pq_loanTermField},
    {"pq_loanTPYICField", &LoanForm::pq_loanTPYICField},
    {"pq_loanPPYField", &LoanForm::pq_loanPPYField},
    {"pq_totalMonthlyDebtField", &LoanForm::pq_totalMonthlyDebtField},
    {"pq_totalMonthlyCostsField", &LoanForm::pq_totalMonthlyCostsField},
    {"pq_gdsRatioField", &LoanForm::pq_gdsRatioField},
    {"pq_tdsRatioField", &LoanForm::pq_tdsRatioField},
    {"pq_maxGDSRatioField", &LoanForm::pq_maxGDSRatioField},
    {"pq_maxTDSRatioField", &LoanForm::pq_maxTDSRatioField},
    {"pq_maxGDSRPaymentField", &LoanForm::pq_maxGDSRPaymentField},
    {"pq_maxTDSRPaymentField", &LoanForm::pq_maxTDSRPaymentField},
    {"pq_maxMortgageField", &LoanForm::pq_maxMortgageField},
};

struct ComboOutlet {
    const char* name;
    QString LoanForm::*member;
};
// Combo boxes are matched to the form by their current text.
const ComboOutlet comboOutlets[] = {{"ppyPM", &LoanForm::ppyPM},
                                    {"tpyicPM", &LoanForm::tpyicPM},
                                    {"depositPM", &LoanForm::depositPM},
                                    {"appreciationPM", &LoanForm::appreciationPM}};

struct TextOutlet {
    const char* name;
    QString LoanForm::*member;
};
// These line edits hold plain text, copied as it is in both directions.
const TextOutlet lineOutlets[] = {{"ld_LenderField", &LoanForm::ld_LenderField},
                                  {"ld_AssetField", &LoanForm::ld_AssetField},
                                  {"ld_AccountField", &LoanForm::ld_AccountField}};

// The wedge's channels are fractions from 0 to 1, as fromRgbF expects.
QColor wedgeColor(const WedgeColor& c) {
    return QColor::fromRgbF(c.red, c.green, c.blue, c.alpha);
}

// A null view, as on pages not built yet, is ignored; otherwise the view's wedges are replaced,
// not added to.
void fillPie(ZVPieChartView* view, const std::vector<PieWedge>& wedges, const QString& title) {
    if (!view)
        return;
    view->removeAllWedges();
    for (const PieWedge& w : wedges)
        view->addWedgeWithColor(wedgeColor(w.color), static_cast<double>(w.fraction), w.label);
    view->setChartTitle(title);
    view->update();
}

// Typing an extra payment recomputes the schedule, which resets the table's model. The reset
// must come after the view has closed the editor that wrote the value: the value goes to the
// model from the event loop, not from inside the view's commit.
class ScheduleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The editor's user property, or text when it has none, is read now, while the editor still
    // exists. setData is then posted through a zero-delay timer owned by the model. The persistent
    // index follows row moves and becomes invalid if its row is removed, in which case the value
    // is dropped.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        const QByteArray property = editor->metaObject()->userProperty().name();
        const QVariant value = editor->property(property.isEmpty() ? "text" : property.constData());
        QTimer::singleShot(0, model, [model, row = QPersistentModelIndex(index), value] {
            if (row.isValid())
                model->setData(row, value, Qt::EditRole);
        });
    }
};

// Undo, Redo, Cut, Copy, Paste and Select All for the text field or text view that has the
// keyboard focus, enabled as far as that field allows when the menu opens.
void addTextEditingActions(QMenu* menu) {
    struct Command {
        const char* title;
        QKeySequence::StandardKey key;
        void (*line)(QLineEdit*);
        void (*text)(QPlainTextEdit*);
    };
    // Each command has one function per kind of field. The translation marker lets the titles be
    // translated when each action is made. A null title marks a separator.
    static const Command commands[] = {
        {QT_TRANSLATE_NOOP("MyDocument", "&Undo"), QKeySequence::Undo, [](QLineEdit* e) { e->undo(); },
         [](QPlainTextEdit* e) { e->undo(); }},
        {QT_TRANSLATE_NOOP("MyDocument", "&Redo"), QKeySequence::Redo, [](QLineEdit* e) { e->redo(); },
         [](QPlainTextEdit* e) { e->redo(); }},
        {nullptr, QKeySequence::UnknownKey, nullptr, nullptr},
        {QT_TRANSLATE_NOOP("MyDocument", "Cu&t"), QKeySequence::Cut, [](QLineEdit* e) { e->cut(); },
         [](QPlainTextEdit* e) { e->cut(); }},
        {QT_TRANSLATE_NOOP("MyDocument", "&Copy"), QKeySequence::Copy, [](QLineEdit* e) { e->copy(); },
         [](QPlainTextEdit* e) { e->copy(); }},
        {QT_TRANSLATE_NOOP("MyDocument", "&Paste"), QKeySequence::Paste, [](QLineEdit* e) { e->paste(); },
         [](QPlainTextEdit* e) { e->paste(); }},
        {QT_TRANSLATE_NOOP("MyDocument", "Select &All"), QKeySequence::SelectAll,
         [](QLineEdit* e) { e->selectAll(); }, [](QPlainTextEdit* e) { e->selectAll(); }},
    };
    QList<QAction*> actions;
    for (const Command& c : commands) {
        if (!c.title) {
            menu->addSeparator();
            continue;
        }
        // The action looks up the focus only when it is triggered, so one action serves every line
        // edit and plain text edit in the window. Any other focused widget is ignored.
        QAction* a = menu->addAction(QCoreApplication::translate("MyDocument", c.title), menu, [c] {
            QWidget* focus = QApplication::focusWidget();
            if (auto* line = qobject_cast<QLineEdit*>(focus))
                c.line(line);
            else if (auto* text = qobject_cast<QPlainTextEdit*>(focus))
                c.text(text);
        });
        a->setShortcut(c.key);
        // The focused field takes these keys itself; the menu item shows them.
        a->setShortcutContext(Qt::WidgetShortcut);
        // The standard key is stored as the action's data, so the enabling code below knows which
        // command each action is.
        a->setData(static_cast<int>(c.key));
        actions << a;
    }
    // The actions are enabled from whatever has the focus as the menu opens. Undo and Redo follow
    // the field's history. Cut needs an editable field with a selection, Copy only a selection,
    // and Paste an editable field. Select All needs any text field.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [actions] {
        QWidget* focus = QApplication::focusWidget();
        auto* line = qobject_cast<QLineEdit*>(focus);
        auto* text = qobject_cast<QPlainTextEdit*>(focus);
        for (QAction* a : actions) {
            bool on = false;
            const bool writable = (line && !line->isReadOnly()) || (text && !text->isReadOnly());
            const bool selection =
                (line && line->hasSelectedText()) || (text && text->textCursor().hasSelection());
            switch (static_cast<QKeySequence::StandardKey>(a->data().toInt())) {
            case QKeySequence::Undo:
                on = (line && line->isUndoAvailable()) || (text && text->document()->isUndoAvailable());
                break;
            case QKeySequence::Redo:
                on = (line && line->isRedoAvailable()) || (text && text->document()->isRedoAvailable());
                break;
            case QKeySequence::Cut:
                on = writable && selection;
                break;
            case QKeySequence::Copy:
                on = selection;
                break;
            case QKeySequence::Paste:
                on = writable;
                break;
            default:
                on = line || text;
            }
            a->setEnabled(on);
        }
    });
}

// The logo bytes are copied out of the form. No logo gives an empty array, which syncToWidgets
// treats as no image.
QByteArray logoBytes(const LoanForm& f) {
    return f.reportImageWell ? QByteArray(reinterpret_cast<const char*>(f.reportImageWell->data()),
                                          static_cast<qsizetype>(f.reportImageWell->size()))
                             : QByteArray();
}

// Percentages are clamped to 0–100 and rounded: 42.6 shows 43 and 130 shows 100. NaN or infinity
// shows 0.
int barValue(double v) {
    return std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, 0.0, 100.0))) : 0;
}

} // namespace

MyDocument::MyDocument(const Preferences& preferences, QWidget* parent)
    : QMainWindow(parent), doc_(std::make_unique<LoanDocument>(preferences)),
      ui_(std::make_unique<Ui::MyDocument>()), pqUi_(std::make_unique<Ui::PreQualSheet>()),
      totalsUi_(std::make_unique<Ui::TotalsSheet>()), exportUi_(std::make_unique<Ui::ExportPanel>()),
      historyUi_(std::make_unique<Ui::HistoryDrawer>()) {
    setAttribute(Qt::WA_DeleteOnClose);
    // setupUi builds the window's widgets as children of this window; the generated Ui objects are
    // owned through unique_ptr.
    ui_->setupUi(this);

    // The history drawer.
    historyDrawer_ = new QDockWidget(tr("History"), this);
    historyDrawer_->setObjectName(QStringLiteral("historyDrawer"));
    auto* drawerBody = new QWidget(historyDrawer_);
    historyUi_->setupUi(drawerBody);
    historyDrawer_->setWidget(drawerBody);
    QFont historyFont(QStringLiteral("Sans Serif"));
    historyFont.setStyleHint(QFont::SansSerif);
    historyFont.setPointSize(10);
    historyUi_->historyField->setFont(historyFont);
    historyUi_->historyField->setMinimumWidth(300);
    addDockWidget(Qt::RightDockWidgetArea, historyDrawer_);
    // The drawer starts hidden; the preference read at the end of the constructor may open it.
    historyDrawer_->hide();

    // Both models read the document directly and are owned by the window.
    amortModel_ = new AmortTableModel(doc_.get(), this);
    totalsModel_ = new TotalsTableModel(doc_.get(), this);
    // The pages are built the first time any tab after the first is chosen; after that, buildPages
    // returns at once.
    connect(ui_->tabView, &QTabWidget::currentChanged, this, [this](int index) {
        if (index > 0)
            buildPages();
    });

    buildMenus();
    connectFields();

    // The title bar's modified mark follows the document's edited flag.
    connect(doc_.get(), &LoanDocument::documentEditedChanged, this,
            [this](bool edited) { setWindowModified(edited); });

    // A new document starts from the blank record; the Defaults button fills the terms from the
    // preferences. Menus then show "Custom", so terms handed over by the loan comparison stay
    // as given.
    doc_->updateSolverFields();
    doc_->setCustomPreferenceFields();
    // Marking the document saved after setting its fields makes a new window start unedited.
    doc_->markSaved();
    syncToWidgets();
    refreshReports();
    updateTitle();
    if (doc_->preferences().boolForKey(QStringLiteral("HistoryDrawerOpen")))
        historyDrawer_->show();
    resize(900, 680);
}

MyDocument::~MyDocument() {
    // The fields lose the focus as the window's widgets go, after this object: an edit that
    // finishes then must reach nothing of it.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

void MyDocument::buildPages() {
    // The pages are built once; a set pagesUi_ means they exist.
    if (pagesUi_)
        return;
    // Each page takes the place the window's tabs keep for it.
    pagesUi_ = platform::makePages<Ui::MyDocumentPages>([this](QWidget* page) {
        // A page named X goes into the widget named XPlace inside the tab view.
        return ui_->tabView->findChild<QWidget*>(page->objectName() + QStringLiteral("Place"));
    });
    pagesUi_->amortTable->setModel(amortModel_);
    pagesUi_->amortTable->verticalHeader()->hide();
    // Each row is the table font's height plus 8 pixels.
    pagesUi_->amortTable->verticalHeader()->setDefaultSectionSize(
        pagesUi_->amortTable->fontMetrics().height() + 8);
    pagesUi_->amortTable->horizontalHeader()->setSectionsClickable(true);
    pagesUi_->amortTable->horizontalHeader()->setSortIndicatorShown(false);
    // Columns wide enough for their titles and for amounts in the millions.
    const QFontMetrics headerMetrics(pagesUi_->amortTable->horizontalHeader()->font());
    for (int c = 0; c < amortModel_->columnCount(); ++c)
        pagesUi_->amortTable->setColumnWidth(
            c, std::max(headerMetrics.horizontalAdvance(QString::fromUtf8(scheduleColumns[c].title)) + 28,
                        headerMetrics.horizontalAdvance(QStringLiteral("9,999,999.99")) + 16));
    // The skip and payment columns get narrow fixed widths after the loop, overriding its result.
    pagesUi_->amortTable->setColumnWidth(scheduleColumnOf("skipPayment"), 36);
    pagesUi_->amortTable->setColumnWidth(scheduleColumnOf("payment"), 56);
    // The delegate is parented to the table. Its deferred setData is what lets an extra-payment
    // edit reset the model after the editor has closed.
    pagesUi_->amortTable->setItemDelegate(new ScheduleDelegate(pagesUi_->amortTable));
    pagesUi_->amortTable->setEditTriggers(QAbstractItemView::DoubleClicked |
                                          QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed);

    pagesUi_->amortGraphView->setController(doc_.get());
    pagesUi_->pieChartA->setChartTitle(QStringLiteral("Payment Breakdown"));
    pagesUi_->pieChartB->setChartTitle(QString());
    pagesUi_->pieChartC->setChartTitle(QString());

    // The page signals can be connected only now, because the page widgets did not exist before.
    connectPageFields();
    // The pages show what the document holds.
    syncToWidgets();
    refreshSchedule();
    refreshReports();
}

// --- Moving values -------------------------------------------------------------------------------

void MyDocument::syncFromWidgets() {
    // The document's edit form is written directly. Widgets not found, on pages or sheets not
    // built yet, leave their form values as they were.
    LoanForm& f = doc_->editForm();
    for (const auto& o : numberOutlets)
        if (auto* e = findChild<QLineEdit*>(QLatin1String(o.name)))
            ui::readNumber(e, f.*(o.member));
    for (const auto& o : comboOutlets)
        if (auto* c = findChild<QComboBox*>(QLatin1String(o.name)))
            f.*(o.member) = c->currentText();
    for (const auto& o : lineOutlets)
        if (auto* e = findChild<QLineEdit*>(QLatin1String(o.name)))
            f.*(o.member) = e->text();
    // The history text is copied on every sync, as the drawer exists from the start.
    f.historyField = historyUi_->historyField->toPlainText();
    f.isBalloonButton = ui_->isBalloonButton->isChecked();
    f.insuranceCalculateButton = ui_->insuranceCalculateButton->isChecked();
    // Pages not made yet hold nothing the form does not.
    if (pagesUi_) {
        f.ld_NotesField = pagesUi_->ld_NotesField->toPlainText();
        f.reportShowAccountButton = pagesUi_->reportShowAccountButton->isChecked();
    }

    // An empty date clears the field. A text equal to the stored date's rendering is not parsed
    // again, so the stored date stays as it is. Any other text is parsed in the form's format,
    // against today's date.
    const QString dateText = ui_->startDateField->text().trimmed();
    if (dateText.isEmpty()) {
        f.startDateField.reset();
    } else if (!f.startDateField || dateText != f.startDateField->toString(f.fieldDateFormat)) {
        const platform::CalendarDate reference(doc_->now());
        if (auto d = platform::CalendarDate::parse(dateText, f.fieldDateFormat, reference, true))
            f.startDateField = d;
        // Text that is no date keeps the date the field held, as a date field refuses it.
    }
}

void MyDocument::syncToWidgets() {
    // updating_ stays true while the widgets are written, so signals those writes raise, such as
    // the history field's textChanged, reach act and return at once.
    updating_ = true;
    const LoanForm& f = doc_->form();
    for (const auto& o : numberOutlets)
        if (auto* e = findChild<QLineEdit*>(QLatin1String(o.name)))
            ui::writeNumber(e, f.*(o.member));
    for (const auto& o : comboOutlets)
        if (auto* c = findChild<QComboBox*>(QLatin1String(o.name))) {
            // A value the combo does not list selects its last entry; an empty combo gets index
            // −1, which means no selection.
            const int i = c->findText(f.*(o.member));
            c->setCurrentIndex(i >= 0 ? i : c->count() - 1);
        }
    for (const auto& o : lineOutlets)
        if (auto* e = findChild<QLineEdit*>(QLatin1String(o.name)); e && e->text() != f.*(o.member))
            e->setText(f.*(o.member));
    // The history is rewritten only when it differs, so syncing does not move the cursor each
    // time; after a rewrite, the cursor goes to the end.
    if (historyUi_->historyField->toPlainText() != f.historyField) {
        historyUi_->historyField->setPlainText(f.historyField);
        historyUi_->historyField->moveCursor(QTextCursor::End);
    }
    ui_->isBalloonButton->setChecked(f.isBalloonButton);
    ui_->insuranceCalculateButton->setChecked(f.insuranceCalculateButton);
    ui_->startDateField->setText(f.startDateField ? f.startDateField->toString(f.fieldDateFormat)
                                                  : QString());
    // The format's % codes become a readable hint: a format of %d/%b/%Y reads "(dd/mon/yyyy)".
    ui_->startDateExample->setText(tr("(%1)").arg(QString(f.fieldDateFormat)
                                                      .replace(QLatin1String("%"), QString())
                                                      .replace(QLatin1Char('d'), QLatin1String("dd"))
                                                      .replace(QLatin1Char('b'), QLatin1String("mon"))
                                                      .replace(QLatin1Char('Y'), QLatin1String("yyyy"))));
    ui_->startDateExample->setVisible(false);
    ui_->futureValueDateField->setText(
        f.futureValueDateField ? f.futureValueDateField->toString(f.fieldDateFormat) : QString());
    ui_->yearsAndMonthsField->setText(f.yearsAndMonthsField);
    if (pagesUi_) {
        if (pagesUi_->ld_NotesField->toPlainText() != f.ld_NotesField)
            pagesUi_->ld_NotesField->setPlainText(f.ld_NotesField);
        pagesUi_->reportShowAccountButton->setChecked(f.reportShowAccountButton);
        pagesUi_->totalPayments->setText(f.totalPayments);
        pagesUi_->extraPayments->setText(f.extraPayments);
        // The logo is decoded again only when the record holds other bytes than the well shows.
        const QByteArray recordBytes = logoBytes(f);
        if (recordBytes != pagesUi_->reportImageWell->property("recordBytes").toByteArray()) {
            pagesUi_->reportImageWell->setImage(recordBytes.isEmpty() ? QImage()
                                                                      : QImage::fromData(recordBytes));
            pagesUi_->reportImageWell->setProperty("recordBytes", recordBytes);
        }
    }
    // Whether export is possible depends on the form, so it is checked again on every sync.
    setWindowModified(doc_->isDocumentEdited());
    updateExportActions();
    updating_ = false;
}

void MyDocument::refreshSchedule() {
    // reload always runs; everything after it needs the pages.
    amortModel_->reload();
    // The pages are made once there is a schedule to show on them; making them shows it.
    if (!pagesUi_) {
        // buildPages ends by calling refreshSchedule again, which then takes the full path below,
        // so the new pages come up filled.
        if (amortModel_->rowCount() > 0)
            buildPages();
        else
            updateExportActions();
        return;
    }
    // A recomputed schedule is in payment order: no column shows a sort.
    if (doc_->lastSortColumn().isEmpty())
        pagesUi_->amortTable->horizontalHeader()->setSortIndicatorShown(false);
    pagesUi_->totalPayments->setText(doc_->form().totalPayments);
    pagesUi_->extraPayments->setText(doc_->form().extraPayments);
    pagesUi_->amortGraphView->update();
    updateExportActions();
}

void MyDocument::refreshReports() {
    const LoanReports& r = doc_->reports();
    // Each report field is keyed by its label's object name; labels not found, on pages not built
    // yet, are skipped.
    for (const auto& [outlet, text] : r.fields)
        if (auto* label = findChild<QLabel*>(outlet))
            label->setText(text);
    // The progress bars are found by object name, and their values pass through barValue.
    const std::pair<const char*, double> bars[] = {
        {"ownershipProgress", r.ownershipProgress}, {"paymentsProgress", r.paymentsProgress},
        {"pr_pProgress", r.pr_pProgress},           {"pr_iProgress", r.pr_iProgress},
        {"pr_taxProgress", r.pr_taxProgress},       {"pr_insProgress", r.pr_insProgress}};
    for (const auto& [name, value] : bars)
        if (auto* bar = findChild<QProgressBar*>(QLatin1String(name)))
            bar->setValue(barValue(value));
    // The pie charts exist only on the pages.
    if (pagesUi_) {
        fillPie(pagesUi_->pieChartA, r.pieA, r.pieATitle);
        fillPie(pagesUi_->pieChartB, r.pieB, r.pieBTitle);
        fillPie(pagesUi_->pieChartC, r.pieC, r.pieCTitle);
    }
}

template <class F>
void MyDocument::act(F&& f) {
    // While syncToWidgets is writing, act does nothing, so widget signals cannot start a nested
    // action.
    if (updating_)
        return;
    // The order matters: the form must hold the widgets' current text before f runs, and the
    // widgets must show what f changed afterwards. The callers' lambdas capture by reference,
    // which holds because f runs before act returns.
    syncFromWidgets();
    f();
    syncToWidgets();
}

void MyDocument::showAlert(const std::optional<Alert>& alert) {
    // The alert is shown as a sheet, with no beep.
    ui::showResult(this, ActionResult{alert, false});
}

int MyDocument::runSheetAlert(const QString& title, const QString& message, const QStringList& buttons) {
    return platform::runSheetAlert(this, title, message, buttons);
}

// --- Wiring ----------------------------------------------------------------------------------------

void MyDocument::connectFields() {
    using S = LoanDocument::Sender;
    // Each of these fields acts on editingFinished, that is on Return or loss of focus, not on
    // each keystroke.
    auto onEdit = [this](QLineEdit* e, auto action) {
        connect(e, &QLineEdit::editingFinished, this, [this, action] { act([&] { action(); }); });
    };
    for (QLineEdit* e :
         {ui_->principalField, ui_->paymentField, ui_->extraPaymentField, ui_->interestRateField,
          ui_->futureValueField, ui_->balloonPaymentField, ui_->appreciationField})
        onEdit(e, [this] { doc_->textFieldChanged(S::Other); });
    onEdit(ui_->paymentsPerYearField, [this] { doc_->textFieldChanged(S::PaymentsPerYearField); });
    onEdit(ui_->tpyicField, [this] { doc_->textFieldChanged(S::TpyicField); });
    onEdit(ui_->periodField, [this] {
        doc_->textFieldChanged(S::Other);
        doc_->periodFieldChanged();
    });
    onEdit(ui_->balloonPeriodField, [this] {
        doc_->textFieldChanged(S::Other);
        doc_->balloonPeriodFieldChanged();
    });
    onEdit(ui_->startDateField, [this] {
        doc_->textFieldChanged(S::Other);
        doc_->balloonPeriodFieldChanged();
    });
    // The purchase and carrying-cost fields rewrite the principal and the PITI: an edit there
    // is an edit of the loan.
    onEdit(ui_->buyPriceField, [this] {
        doc_->buyPriceFieldChanged();
        doc_->markChanged();
    });
    onEdit(ui_->depositField, [this] {
        doc_->depositFieldChanged();
        doc_->markChanged();
    });
    onEdit(ui_->mortgageInsuranceField, [this] {
        doc_->mortgageInsuranceFieldChanged();
        doc_->markChanged();
    });
    onEdit(ui_->loanCostsField, [this] {
        doc_->loanCostsFieldChanged();
        doc_->markChanged();
    });
    onEdit(ui_->propertyTaxField, [this] {
        doc_->propertyTaxFieldChanged();
        doc_->markChanged();
    });
    onEdit(ui_->propertyInsuranceField, [this] {
        doc_->propertyInsuranceFieldChanged();
        doc_->markChanged();
    });
    // The history acts on every change, not at the end of editing. The act guard keeps the
    // setPlainText in syncToWidgets from looping back here.
    connect(historyUi_->historyField, &QPlainTextEdit::textChanged, this,
            [this] { act([&] { doc_->textDidChange(); }); });

    // activated fires only for a choice the user makes, not when syncToWidgets sets the index.
    connect(ui_->ppyPM, &QComboBox::activated, this, [this] { act([&] { doc_->ppyPMChanged(); }); });
    connect(ui_->tpyicPM, &QComboBox::activated, this, [this] { act([&] { doc_->tpyicPMChanged(); }); });
    connect(ui_->depositPM, &QComboBox::activated, this, [this] {
        act([&] {
            doc_->depositPMChanged();
            doc_->markChanged();
        });
    });
    connect(ui_->appreciationPM, &QComboBox::activated, this, [this] { act([&] { doc_->markChanged(); }); });
    // clicked, unlike toggled, is not raised by setChecked, so syncing the check boxes starts no
    // action.
    connect(ui_->insuranceCalculateButton, &QCheckBox::clicked, this, [this] {
        act([&] {
            doc_->insuranceCalculateButtonChanged();
            doc_->markChanged();
        });
    });
    connect(ui_->isBalloonButton, &QCheckBox::clicked, this, [this] { act([&] { doc_->markChanged(); }); });
    connect(ui_->calculateButton, &QPushButton::clicked, this, &MyDocument::calculate);
    connect(ui_->clearButton, &QPushButton::clicked, this, &MyDocument::clearFields);
    connect(ui_->defaultsButton, &QPushButton::clicked, this, &MyDocument::setDefaults);
    connect(ui_->preqButton, &QPushButton::clicked, this, &MyDocument::showPreQualSheet);
    connect(ui_->totalsButton, &QPushButton::clicked, this, &MyDocument::showTotalsSheet);
    connect(historyUi_->clearHistoryButton, &QPushButton::clicked, this, &MyDocument::clearHistory);
    // An edit made through the table model does not pass through act, so the window writes the
    // form back, refreshes the schedule and reports, and selects the edited row again if the
    // reloaded schedule still has it.
    connect(amortModel_, &AmortTableModel::rowEdited, this, [this](int row) {
        syncToWidgets();
        refreshSchedule();
        refreshReports();
        if (row < amortModel_->rowCount())
            pages().amortTable->selectRow(row);
    });
}

void MyDocument::connectPageFields() {
    // textEdited fires only for typing, not for the setText calls of a sync.
    for (QLineEdit* e : {pagesUi_->ld_LenderField, pagesUi_->ld_AssetField, pagesUi_->ld_AccountField})
        connect(e, &QLineEdit::textEdited, this, [this] { act([&] { doc_->markChanged(); }); });
    connect(pagesUi_->ld_NotesField, &QPlainTextEdit::textChanged, this,
            [this] { act([&] { doc_->textDidChange(); }); });
    connect(pagesUi_->reportShowAccountButton, &QCheckBox::clicked, this,
            [this] { act([&] { doc_->markChanged(); }); });
    // A new logo is stored in the form as bytes. The same bytes are recorded on the well, so the
    // next syncToWidgets does not decode them again.
    connect(pagesUi_->reportImageWell, &ZVReportImageView::imageChanged, this, [this] {
        act([&] {
            const QByteArray bytes = pagesUi_->reportImageWell->imageData();
            doc_->editForm().reportImageWell = platform::Bytes(bytes.begin(), bytes.end());
            pagesUi_->reportImageWell->setProperty("recordBytes", bytes);
            doc_->markChanged();
            doc_->getSolverFields();
        });
    });

    connect(pagesUi_->scheduleTotalsButton, &QPushButton::clicked, this, &MyDocument::showTotalsSheet);
    connect(pagesUi_->exportButton, &QPushButton::clicked, this, &MyDocument::showExportPanel);
    connect(pagesUi_->firstRowButton, &QPushButton::clicked, this, &MyDocument::selectFirstRowInAmortTable);
    connect(pagesUi_->todayRowButton, &QPushButton::clicked, this,
            &MyDocument::selectRowForTodaysDateInAmortTable);
    connect(pagesUi_->lastRowButton, &QPushButton::clicked, this, &MyDocument::selectLastRowInAmortTable);
    connect(pagesUi_->saveGraphButton, &QPushButton::clicked, this, &MyDocument::saveGraph);
    connect(pagesUi_->clearAmortImageButton, &QPushButton::clicked, this, &MyDocument::clearAmortImage);
    connect(pagesUi_->printInterestButton, &QPushButton::clicked, this,
            [this] { printReportWithDialog(QStringLiteral("Interest")); });
    connect(pagesUi_->printPrincipalButton, &QPushButton::clicked, this,
            [this] { printReportWithDialog(QStringLiteral("Principal")); });
    connect(pagesUi_->printExtraButton, &QPushButton::clicked, this,
            [this] { printReportWithDialog(QStringLiteral("Extra")); });
    connect(pagesUi_->printPPYButton, &QPushButton::clicked, this,
            [this] { printReportWithDialog(QStringLiteral("PPY")); });

    // Header clicks sort the schedule; sortByColumn checks the section index.
    connect(pagesUi_->amortTable->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &MyDocument::sortByColumn);
}

void MyDocument::buildMenus() {
    // Application-wide commands go to the controller singleton; document commands go to this
    // window.
    Controller* app = Controller::instance();
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&New"), QKeySequence::New, app, [app] { app->newDocument(); });
    file->addAction(tr("&Open…"), QKeySequence::Open, app, [app, this] { app->openDocumentPanel(this); });
    QMenu* recent = file->addMenu(tr("Open &Recent"));
    recent->setObjectName(QStringLiteral("recentMenu"));
    connect(recent, &QMenu::aboutToShow, this, [recent, app] { app->fillRecentMenu(recent); });
    file->addSeparator();
    file->addAction(tr("&Close"), QKeySequence::Close, this, &QWidget::close);
    file->addAction(tr("&Save"), QKeySequence::Save, this, &MyDocument::save);
    file->addAction(tr("Save &As…"), QKeySequence::SaveAs, this, &MyDocument::saveAs);
    file->addAction(tr("Re&vert to Saved"), this, &MyDocument::revertDocumentToSaved);
    file->addSeparator();
    QMenu* exportMenu = file->addMenu(tr("&Export Schedule"));
    // One item per export format. Each item is kept, so that its enabled state can follow
    // validateExportMenuItem.
    for (const ExportFormat& f : exportFormats)
        exportActions_ << exportMenu->addAction(tr(f.title) + QStringLiteral("…"), this,
                                                [this, tag = f.tag] { exportWithTag(tag); });
    file->addAction(tr("Export Schedule as &PDF…"), this, &MyDocument::exportScheduleAsPDF);
    file->addSeparator();
    file->addAction(tr("&Print Schedule…"), QKeySequence::Print, this, &MyDocument::printDocument);
    QMenu* reports = file->addMenu(tr("Print Re&port"));
    reports->addAction(tr("Interest / Progress Report…"), this,
                       [this] { printReportWithDialog("Interest"); });
    reports->addAction(tr("Principal / Pmt Report…"), this, [this] { printReportWithDialog("Principal"); });
    reports->addAction(tr("Extra Report…"), this, [this] { printReportWithDialog("Extra"); });
    reports->addAction(tr("PPY Report…"), this, [this] { printReportWithDialog("PPY"); });
    file->addSeparator();
    file->addAction(tr("&Quit"), QKeySequence::Quit, app, [app] { app->quit(); });

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    addTextEditingActions(edit);
    edit->addSeparator();
    edit->addAction(tr("&Preferences…"), QKeySequence::Preferences, app, [app] { app->showPreferences(); });

    QMenu* loan = menuBar()->addMenu(tr("&Loan"));
    loan->addAction(tr("&Calculate"), QKeySequence(Qt::CTRL | Qt::Key_Return), this, &MyDocument::calculate);
    loan->addAction(tr("C&lear Fields"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace), this,
                    &MyDocument::clearFields);
    loan->addAction(tr("&Defaults"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), this,
                    &MyDocument::setDefaults);
    loan->addSeparator();
    loan->addAction(tr("&History Drawer"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), this,
                    &MyDocument::toggleHistoryDrawer);
    loan->addAction(tr("Clear Histor&y"), this, &MyDocument::clearHistory);
    loan->addAction(tr("&Pre-Qualify…"), this, &MyDocument::showPreQualSheet);
    loan->addSeparator();
    loan->addAction(tr("&Yearly Totals…"), QKeySequence(Qt::CTRL | Qt::Key_T), this,
                    &MyDocument::showTotalsSheet);
    loan->addAction(tr("E&xport…"), QKeySequence(Qt::CTRL | Qt::Key_E), this, &MyDocument::showExportPanel);
    loan->addAction(tr("&First Payment"), QKeySequence(Qt::CTRL | Qt::Key_Home), this,
                    &MyDocument::selectFirstRowInAmortTable);
    loan->addAction(tr("&Today's Payment"), QKeySequence(Qt::CTRL | Qt::Key_J), this,
                    &MyDocument::selectRowForTodaysDateInAmortTable);
    loan->addAction(tr("&Last Payment"), QKeySequence(Qt::CTRL | Qt::Key_End), this,
                    &MyDocument::selectLastRowInAmortTable);
    loan->addSeparator();
    loan->addAction(tr("&Save Graph…"), this, &MyDocument::saveGraph);

    // The controller adds its own menus after the window's menus.
    app->addApplicationMenus(menuBar(), this);
}

void MyDocument::updateExportActions() {
    // The export menu items and, once the pages exist, the page's Export button share one enabled
    // state.
    const bool enabled = doc_->validateExportMenuItem();
    for (QAction* a : exportActions_)
        a->setEnabled(enabled);
    if (pagesUi_)
        pagesUi_->exportButton->setEnabled(enabled);
}

// --- Actions -----------------------------------------------------------------------------------------

void MyDocument::calculate() {
    std::optional<Alert> alert;
    // The alert is carried out of act, so it shows only after the schedule and reports are
    // refreshed. With no alert, today's row is selected.
    act([&] { alert = doc_->calculate(); });
    refreshSchedule();
    refreshReports();
    showAlert(alert);
    if (!alert)
        selectRowForTodaysDateInAmortTable();
}

void MyDocument::clearFields() {
    // Only the fields change; the schedule and reports are not refreshed here.
    act([&] { doc_->clearfields(); });
}

void MyDocument::setDefaults() {
    act([&] { doc_->setdefaults(); });
    refreshReports();
}

void MyDocument::clearHistory() {
    act([&] { doc_->clearHistory(); });
}

void MyDocument::setBasicSolverFields(double principal, double period, double ppy, double payment,
                                      double interest, double tpyic) {
    // The six values reach the document inside act, so the widgets show them afterwards.
    act([&] { doc_->setBasicSolverFields(principal, period, ppy, payment, interest, tpyic); });
}

void MyDocument::setCustomPreferenceFields() {
    act([&] { doc_->setCustomPreferenceFields(); });
    refreshSchedule();
    refreshReports();
}

void MyDocument::toggleHistoryDrawer() {
    historyDrawer_->setVisible(!historyDrawer_->isVisible());
}

void MyDocument::clearAmortImage() {
    // The well is cleared first. The act below empties the form's bytes; syncToWidgets then finds
    // that the empty record differs from the well's stored recordBytes, and sets a null image and
    // an empty property.
    if (pagesUi_)
        pagesUi_->reportImageWell->setImage(QImage());
    act([&] {
        doc_->editForm().reportImageWell.reset();
        doc_->markChanged();
        doc_->getSolverFields();
    });
}

bool MyDocument::saveGraph() {
    return pages().amortGraphView->saveGraph();
}

namespace {
void selectRow(QTableView* table, int row) {
    // With no model or no rows, nothing is selected.
    if (!table->model() || table->model()->rowCount() == 0)
        return;
    // Any row is clamped into range, so −1 selects the first row and 500 of 360 selects the last.
    // The chosen row is centred in the view.
    row = std::clamp(row, 0, table->model()->rowCount() - 1);
    table->selectRow(row);
    table->scrollTo(table->model()->index(row, 0), QAbstractItemView::PositionAtCenter);
}
} // namespace

void MyDocument::selectFirstRowInAmortTable() {
    selectRow(pages().amortTable, 0);
}
void MyDocument::selectRowForTodaysDateInAmortTable() {
    selectRow(pages().amortTable, doc_->getTodaysAmortItemNumber());
}
void MyDocument::selectLastRowInAmortTable() {
    selectRow(pages().amortTable, amortModel_->rowCount() - 1);
}

void MyDocument::sortByColumn(int section) {
    // Sections outside the schedule's columns are ignored.
    if (section < 0 || section >= scheduleColumnCount)
        return;
    // The document sorts by the column's identifier. The header then shows an ascending indicator,
    // and refreshSchedule hides it again after a recompute leaves lastSortColumn empty.
    doc_->sortByColumn(QString::fromLatin1(scheduleColumns[section].identifier));
    QHeaderView* header = pages().amortTable->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(section, Qt::AscendingOrder);
    amortModel_->reload();
}

// The sheets are made when first asked for, after the window is on screen.
QDialog* MyDocument::preQualSheet() {
    if (preQualSheet_)
        return preQualSheet_;
    preQualSheet_ = new QDialog(this);
    pqUi_->setupUi(preQualSheet_);
    preQualSheet_->setWindowModality(Qt::WindowModal);
    // Every line edit in the sheet triggers the same document call when editing ends.
    for (QLineEdit* e : preQualSheet_->findChildren<QLineEdit*>())
        connect(e, &QLineEdit::editingFinished, this, [this] { act([&] { doc_->preqFieldChanged(); }); });
    connect(pqUi_->pq_transferButton, &QPushButton::clicked, this, [this] {
        // The sheet closes before the transfer runs. After that, the flow matches calculate:
        // refresh, alert, then today's row.
        preQualSheet_->accept();
        std::optional<Alert> alert;
        act([&] { alert = doc_->preqTransfer(); });
        refreshSchedule();
        refreshReports();
        showAlert(alert);
        if (!alert)
            selectRowForTodaysDateInAmortTable();
    });
    connect(pqUi_->pq_doneButton, &QPushButton::clicked, preQualSheet_, &QDialog::accept);
    // Fills the new sheet's fields, which the outlet tables can now find as children of the
    // window.
    syncToWidgets();
    return preQualSheet_;
}

QDialog* MyDocument::totalsSheet() {
    if (totalsSheet_)
        return totalsSheet_;
    totalsSheet_ = new QDialog(this);
    totalsUi_->setupUi(totalsSheet_);
    totalsSheet_->setWindowModality(Qt::WindowModal);
    totalsUi_->totalsTable->setModel(totalsModel_);
    totalsUi_->totalsTable->verticalHeader()->hide();
    totalsUi_->totalsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    connect(totalsUi_->doneTotalsButton, &QPushButton::clicked, totalsSheet_, &QDialog::accept);
    // Each press makes a fresh printer, and printing runs only if the dialog is accepted.
    connect(totalsUi_->printTotalsButton, &QPushButton::clicked, this, [this] {
        QPrinter printer;
        QPrintDialog dialog(&printer, totalsSheet_);
        if (dialog.exec() == QDialog::Accepted)
            printTotals(printer);
    });
    return totalsSheet_;
}

QDialog* MyDocument::exportPanel() {
    if (exportPanel_)
        return exportPanel_;
    exportPanel_ = new QDialog(this);
    exportUi_->setupUi(exportPanel_);
    exportPanel_->setWindowModality(Qt::WindowModal);
    // One choice per export form.
    for (const ExportFormat& f : exportFormats) {
        auto* choice = new QRadioButton(tr(f.title), exportUi_->exportRadioMatrix);
        choice->setObjectName(QStringLiteral("exportChoice_%1").arg(QLatin1String(f.commandName)));
        choice->setProperty("exportTag", f.tag);
        // The first format starts checked.
        choice->setChecked(f.tag == exportFormats[0].tag);
        exportUi_->exportRadioMatrix->layout()->addWidget(choice);
    }
    connect(exportUi_->exportCancelButton, &QPushButton::clicked, exportPanel_, &QDialog::reject);
    connect(exportUi_->exportOKButton, &QPushButton::clicked, this, [this] {
        exportPanel_->accept();
        // The radio buttons share one parent, so they are auto-exclusive, and at most one choice
        // exports, by its stored tag.
        for (const QRadioButton* choice : exportUi_->exportRadioMatrix->findChildren<QRadioButton*>())
            if (choice->isChecked())
                exportWithTag(choice->property("exportTag").toInt());
    });
    return exportPanel_;
}

void MyDocument::showPreQualSheet() {
    preQualSheet();
    // syncToWidgets runs even when the sheet already existed, so reopening it shows the current
    // values.
    syncToWidgets();
    preQualSheet_->open();
}

void MyDocument::showTotalsSheet() {
    // The document computes the totals before the model reloads and the sheet opens.
    act([&] { doc_->totalsButtonPressed(); });
    totalsModel_->reload();
    totalsSheet()->open();
}

void MyDocument::showExportPanel() {
    // Opens nothing when export is not allowed; this is the same check the menu items use.
    if (!doc_->validateExportMenuItem())
        return;
    exportPanel()->open();
}

void MyDocument::exportWithTag(int tag) {
    if (!doc_->validateExportMenuItem())
        return;
    // The form is read first, so the export sees the latest typing. A failed write shows its error
    // in a sheet.
    syncFromWidgets();
    const platform::WriteResult result = doc_->exportButtonPressed(tag);
    if (!result)
        runSheetAlert(tr("Export Failed"), result.error, {tr("OK")});
}

// --- File ----------------------------------------------------------------------------------------------

QString MyDocument::displayName() const {
    // Untitled until saved; after that, the file name without its last suffix, so "a.b.loan" shows
    // as "a.b".
    return filePath_.isEmpty() ? tr("Untitled") : QFileInfo(filePath_).completeBaseName();
}

void MyDocument::updateTitle() {
    // "[*]" marks where the title shows the modified flag set by setWindowModified.
    setWindowTitle(displayName() + QStringLiteral("[*]"));
    setWindowFilePath(filePath_);
    setWindowModified(doc_->isDocumentEdited());
}

bool MyDocument::readFromFile(const QString& path, QString* error) {
    // On failure, the window's path and widgets stay as they were.
    if (!doc_->readFromFile(path, error))
        return false;
    filePath_ = QFileInfo(path).absoluteFilePath();
    doc_->documentDidOpen();
    doc_->markSaved();
    // The window opens on the first tab, shows the loaded form, schedule and reports, and selects
    // today's row.
    ui_->tabView->setCurrentIndex(0);
    syncToWidgets();
    refreshSchedule();
    refreshReports();
    historyDrawer_->setVisible(doc_->preferences().boolForKey(QStringLiteral("HistoryDrawerOpen")));
    selectRowForTodaysDateInAmortTable();
    updateTitle();
    return true;
}

bool MyDocument::saveToPath(const QString& path) {
    syncFromWidgets();
    // The form is read in first. The window is marked saved, the path is adopted and the file is
    // noted as recent only when the guarded write succeeds.
    if (!platform::saveGuardedDocument(this, displayName(), [&](platform::OnChange onChange) {
            return doc_->saveToFile(path, onChange);
        }))
        return false;
    doc_->markSaved();
    filePath_ = QFileInfo(path).absoluteFilePath();
    updateTitle();
    Controller::instance()->noteRecentDocument(filePath_);
    return true;
}

bool MyDocument::save() {
    // A document with no path asks for one first.
    return filePath_.isEmpty() ? saveAs() : saveToPath(filePath_);
}

bool MyDocument::saveAs() {
    const auto path = platform::askDocumentSavePath(this, tr("Save Loan"), displayName(),
                                                    QString::fromLatin1(documentExtension), filePath_);
    // A cancelled dialog gives no path, and the save answers false.
    return path && saveToPath(*path);
}

void MyDocument::revertDocumentToSaved() {
    // There is nothing to revert without a file or without edits.
    if (filePath_.isEmpty() || !doc_->isDocumentEdited())
        return;
    const int answer =
        runSheetAlert(tr("Do you want to revert to the most recently saved version of the document “%1”?")
                          .arg(displayName()),
                      tr("Your current changes will be lost."), {tr("Revert"), tr("Cancel")});
    // Button 0 is Revert; any other answer cancels.
    if (answer != 0)
        return;
    // The same document object (the models and the graph refer to it) takes the saved
    // contents; reading is all or nothing, so a file that cannot be read leaves the edits.
    QString error;
    if (!doc_->readFromFile(filePath_, &error)) {
        runSheetAlert(tr("The document could not be reverted."), error, {tr("OK")});
        return;
    }
    doc_->documentDidOpen();
    doc_->markSaved();
    syncToWidgets();
    refreshSchedule();
    refreshReports();
    updateTitle();
}

void MyDocument::closeEvent(QCloseEvent* event) {
    // Widget text is read in first, so an edit not yet finished still counts as a change.
    syncFromWidgets();
    if (doc_->isDocumentEdited()) {
        const int answer = runSheetAlert(
            tr("Do you want to save the changes you made in the document “%1”?").arg(displayName()),
            tr("Your changes will be lost if you don't save them."),
            {tr("Save"), tr("Don't Save"), tr("Cancel")});
        // Cancel (2) keeps the window open, as does a Save (0) that fails or is cancelled; Don't
        // Save (1) lets the window close.
        if (answer == 2 || (answer == 0 && !save())) {
            event->ignore();
            return;
        }
    }
    // documentClosed is emitted only when the close goes ahead.
    Q_EMIT documentClosed(this);
    event->accept();
}

// --- Printing ------------------------------------------------------------------------------------------

PrintHeader MyDocument::makeHeader(const QString& title) const {
    PrintHeader h;
    // An empty title prints as "Report"; %x renders today's date in the locale's style.
    h.title = title.isEmpty() ? QStringLiteral("Report") : title;
    h.subtitle = QStringLiteral("Generated: %1")
                     .arg(platform::CalendarDate(doc_->now()).toString(QStringLiteral("%x")));
    const SolverFields& s = doc_->solver();
    // Account details print only when reportShowAccount is set and not zero.
    if (s.reportShowAccount.value_or(0) != 0)
        h.accountDetails = s.ld_Account;
    // Once the pages exist, the image shown in the well is used; otherwise the form's bytes are
    // decoded.
    h.logo = pagesUi_ ? pagesUi_->reportImageWell->image() : QImage::fromData(logoBytes(doc_->form()));
    // A term that has no value prints as 0.
    auto v = [](const Number& n) { return n.value_or(0); };
    h.terms << QStringLiteral("Principal: ") + moneyText(v(s.principal))
            << platform::format("Period: %.2f years", v(s.period))
            << platform::format("Payments per year: %.2f", v(s.paymentsPerYear))
            << QStringLiteral("Payment: ") + moneyText(v(s.payment))
            << platform::format("Interest: %.5f %%", v(s.interestRate))
            << platform::format("TPYIC: %.1f", v(s.tpyic));
    h.pageNumbers = doc_->preferences().boolForKey(QStringLiteral("PrintPageNumbers"));
    return h;
}

void MyDocument::printSchedule(QPagedPaintDevice& device) {
    // The widgets are read and the solver fields refreshed before makeHeader reads the solver's
    // terms.
    syncFromWidgets();
    doc_->getSolverFields();
    PrintTable table;
    // Only the columns the preferences choose are printed, mapped through shown: printed column 2
    // is schedule column shown[2].
    const QVector<int> shown = printedScheduleColumns(doc_->preferences());
    for (int c : shown) {
        const ScheduleColumn& column = scheduleColumns[c];
        table.titles << QString::fromUtf8(column.title);
        table.rightAligned << column.alignment.testFlag(Qt::AlignRight);
    }
    table.rows = amortModel_->rowCount();
    // shown is captured by value. printTable calls this for every cell, once while measuring the
    // columns and again while drawing.
    table.cell = [this, shown](int row, int column) {
        return amortModel_->cellText(row, shown.value(column));
    };
    printTable(device, makeHeader(doc_->preferences().stringForKey(QStringLiteral("PrintTitle"))), table);
}

void MyDocument::printTotals(QPagedPaintDevice& device) {
    syncFromWidgets();
    doc_->getSolverFields();
    // An empty totals array is filled first, as showTotalsSheet does before the model reloads.
    if (doc_->totalsArray().empty())
        doc_->totalsButtonPressed();
    totalsModel_->reload();
    PrintTable table;
    table.titles = {tr("Year"), tr("Payments"), tr("Principal"), tr("Interest")};
    table.rightAligned = {false, true, true, true};
    table.rows = totalsModel_->rowCount();
    table.cell = [this](int row, int column) { return totalsModel_->cellText(row, column); };
    printTable(device, makeHeader(QStringLiteral("Yearly Totals")), table);
}

void MyDocument::printReport(QPagedPaintDevice& device, const QString& name) {
    syncFromWidgets();
    doc_->getSolverFields();
    // The report pages print their labels, bars and pies, so these are updated before the page is
    // measured.
    doc_->updateAllReports();
    refreshReports();
    QWidget* page = nullptr;
    QString title;
    if (name == QLatin1String("Extra")) {
        page = pages().extraTab;
        title = QStringLiteral("Extra Report");
    } else if (name == QLatin1String("PPY")) {
        page = pages().ppyTab;
        title = QStringLiteral("PPY Report");
    } else if (name == QLatin1String("Principal")) {
        page = pages().principalTab;
        title = QStringLiteral("Principal / Pmt Report");
    } else if (name == QLatin1String("Interest")) {
        page = pages().interestTab;
        title = QStringLiteral("Interest / Progress Report");
    } else {
        // An unknown name prints nothing.
        return;
    }
    // The tab's own widget is the report, printed on a single page.
    printReportPages(device, makeHeader(title), {page});
}

void MyDocument::printDocument() {
    QPrinter printer;
    printer.setDocName(doc_->preferences().stringForKey(QStringLiteral("PrintTitle")));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printSchedule(printer);
}

void MyDocument::printReportWithDialog(const QString& name) {
    QPrinter printer;
    printer.setDocName(name + QStringLiteral(" Report"));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printReport(printer, name);
}

bool MyDocument::exportScheduleAsPDF() {
    auto path = platform::askSavePath(this, tr("Export to PDF"), displayName(), QStringLiteral("pdf"),
                                      QDir::homePath());
    if (!path)
        return false;
    // ".pdf" is added only when missing, compared without regard to case: "report.PDF" stays as it
    // is and "report" becomes "report.pdf".
    if (!path->endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        *path += QStringLiteral(".pdf");
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dpi, one device unit is one point, so the painter's point scale is 1.
        writer.setResolution(72);
        writer.setTitle(doc_->preferences().stringForKey(QStringLiteral("PrintTitle")));
        writer.setCreator(QStringLiteral("Quillo"));
        printSchedule(writer);
    }
    // The PDF is built wholly in memory and only then handed to writeFileAtomically; a failure
    // shows its error and answers false.
    const auto result = platform::writeFileAtomically(*path, pdf);
    if (!result) {
        runSheetAlert(tr("Export Failed"), result.error, {tr("OK")});
        return false;
    }
    return true;
}

} // namespace quillo
