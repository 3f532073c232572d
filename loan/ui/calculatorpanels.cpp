/*
 * Builds the windows for the loan calculators, each pairing a designer form with a calculation
 * core. The shared base copies the core's named fields into same-named line edits and labels
 * (toWidgets) and copies line edits back (fromWidgets). It also wires the Calculate, Clear and
 * Example buttons and shows an action's result. A typical button reads the widgets into the core,
 * runs a core action, then refreshes the widgets from the core. makeCalculatorPanel creates a
 * panel from an object name, and calculatorPanelTitles pairs the same names with their menu
 * titles.
 */
#include "loan/ui/calculatorpanels.h"

#include "loan/ui/fieldtext.h"

#include "coreframe/ui/zvchartviews.h"
#include "loan/calculators/bcalc.h"
#include "loan/calculators/ccmpcore.h"
#include "loan/calculators/csolvercore.h"
#include "loan/calculators/debtconsolidatorcore.h"
#include "loan/calculators/ilcalccore.h"
#include "loan/calculators/intratecore.h"
#include "loan/calculators/lcalccore.h"
#include "loan/calculators/rvocore.h"
#include "loan/calculators/tdscalccore.h"
#include "loan/document/preferences.h"
#include "loan/ui/controller.h"
#include "loan/ui/mydocument.h"
#include "platform/cformat.h"
#include "platform/services.h"
#include "ui_bcalcpanel.h"
#include "ui_ccmppanel.h"
#include "ui_csolverpanel.h"
#include "ui_debtconsolidatorpanel.h"
#include "ui_ilcalcpanel.h"
#include "ui_intratepanel.h"
#include "ui_lcalcpanel.h"
#include "ui_rvopanel.h"
#include "ui_tdscalcpanel.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTextCursor>
#include <cmath>

namespace quillo {

namespace {

// What every panel shares: moving its fields between the core and the widgets by name and
// showing the core's alerts as sheets.
class CalculatorPanel : public QWidget {
public:
    // Qt::Window makes each panel a top-level window even when it has a parent. WA_DeleteOnClose
    // deletes it when closed, so nothing else needs to free it.
    explicit CalculatorPanel(QWidget* parent = nullptr) : QWidget(parent, Qt::Window) {
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    // Only line edits whose text differs from the core's are written back. Fields with no line
    // edit of that name, and unchanged ones, are left as the core holds them.
    void fromWidgets(PanelFields& fields) {
        for (const QString& name : fields.names())
            if (auto* e = findChild<QLineEdit*>(name); e && e->text() != fields[name].text())
                fields[name].setText(e->text());
    }
    // A field goes to the line edit of its name, or else to a label of its name, as result fields
    // do; a field with neither widget is skipped.
    void toWidgets(const PanelFields& fields) {
        for (const QString& name : fields.names()) {
            if (auto* e = findChild<QLineEdit*>(name))
                e->setText(fields[name].text());
            else if (auto* l = findChild<QLabel*>(name))
                l->setText(fields[name].text());
        }
    }
    void show(const ActionResult& result) { ui::showResult(this, result); }
    template <class Ui>
    void connectCalcButtons(Ui& ui, std::function<ActionResult()> calc, std::function<void()> clear,
                            std::function<ActionResult()> example) {
        // Calculate and Example pass their core result to show(); Clear returns nothing, so
        // nothing is shown for it.
        connect(ui.calculateButton, &QPushButton::clicked, this, [this, calc] { show(calc()); });
        connect(ui.clearButton, &QPushButton::clicked, this, [clear] { clear(); });
        connect(ui.exampleButton, &QPushButton::clicked, this, [this, example] { show(example()); });
    }
};

// --- Loan comparison ------------------------------------------------------------------------

class CSolverPanel : public CalculatorPanel {
public:
    CSolverPanel() {
        ui.setupUi(this);
        setObjectName(QStringLiteral("CSolverController"));
        // The solve and copy buttons are found by name, solve1…solveN and copyLoan1…N, with N =
        // CSolverCore::loanCount.
        for (int n = 1; n <= CSolverCore::loanCount; ++n) {
            connect(findChild<QPushButton*>(QStringLiteral("solve%1").arg(n)), &QPushButton::clicked, this,
                    [this, n] {
                        fromWidgets(core.fields());
                        // All fields are read before solving loan n, and the widgets are refreshed
                        // before the result is shown, so any alert sits over the updated values.
                        const ActionResult r = core.solveX(n);
                        refresh();
                        show(r);
                    });
            connect(findChild<QPushButton*>(QStringLiteral("copyLoan%1").arg(n)), &QPushButton::clicked, this,
                    [this, n] {
                        fromWidgets(core.fields());
                        // Copies the chosen loan's six basic values into a new document opened
                        // through the controller.
                        const BasicSolverFields b = core.copyLoan(n);
                        MyDocument* d = Controller::instance()->newDocument();
                        d->setBasicSolverFields(b.principal, b.period, b.ppy, b.payment, b.interest, b.tpyic);
                    });
        }
        const std::pair<QPushButton*, void (CSolverCore::*)()> dups[] = {
            {ui.dupPrincipal, &CSolverCore::dupPrincipal},
            {ui.dupPeriod, &CSolverCore::dupPeriod},
            {ui.dupPpy, &CSolverCore::dupPpy},
            {ui.dupPayment, &CSolverCore::dupPayment},
            {ui.dupInterest, &CSolverCore::dupInterest},
            {ui.dupTpyic, &CSolverCore::dupTpyic}};
        for (const auto& [button, action] : dups)
            connect(button, &QPushButton::clicked, this, [this, action = action] {
                fromWidgets(core.fields());
                (core.*action)();
                refresh();
            });
        connect(ui.clearAllButton, &QPushButton::clicked, this, [this] {
            core.clearAll();
            refresh();
        });
        refresh();
    }
    void refresh() {
        toWidgets(core.fields());
        for (int n = 1; n <= CSolverCore::loanCount; ++n) {
            auto* lp = findChild<QLabel*>(QStringLiteral("l%1_LPImage").arg(n));
            auto* li = findChild<QLabel*>(QStringLiteral("l%1_LIImage").arg(n));
            // Each lowest-payment and lowest-rate label is marked only while the core reports a
            // non-empty image name for loan n; otherwise its text and tooltip are cleared.
            lp->setText(core.lpImage(n).isEmpty() ? QString() : tr("<font color=#2a7>● payment</font>"));
            lp->setToolTip(core.lpImage(n).isEmpty() ? QString() : tr("Lowest payment"));
            li->setText(core.liImage(n).isEmpty() ? QString() : tr("<font color=#27a>● rate</font>"));
            li->setToolTip(core.liImage(n).isEmpty() ? QString() : tr("Lowest interest rate"));
        }
    }

protected:
    bool event(QEvent* e) override {
        // Each time the window is activated the core is told and the widgets are refreshed from
        // it.
        if (e->type() == QEvent::WindowActivate) {
            core.windowDidBecomeKey();
            refresh();
        }
        return CalculatorPanel::event(e);
    }

private:
    Ui::CSolverPanel ui;
    CSolverCore core;
};

// --- Rate converter -------------------------------------------------------------------------------

class IntRatePanel : public CalculatorPanel {
public:
    IntRatePanel() {
        ui.setupUi(this);
        setObjectName(QStringLiteral("IntRateController"));
        // The combo boxes start at the core's choices, and convert copies them back before every
        // conversion.
        ui.fromPM->setCurrentText(core.fromPM);
        ui.toPM->setCurrentText(core.toPM);
        connect(ui.convertButton, &QPushButton::clicked, this, [this] {
            fromWidgets(core.fields());
            core.fromPM = ui.fromPM->currentText();
            core.toPM = ui.toPM->currentText();
            core.convert();
            toWidgets(core.fields());
        });
    }

private:
    Ui::IntRatePanel ui;
    IntRateCore core;
};

// --- Debt consolidator ---------------------------------------------------------------------------

class DebtConsolidatorPanel : public CalculatorPanel {
public:
    // The core is given the locale's currency symbol when it is built.
    DebtConsolidatorPanel() : core(platform::currencySymbol()) {
        ui.setupUi(this);
        setObjectName(QStringLiteral("DebtConsolidator"));
        connectCalcButtons(
            ui,
            [this] {
                fromWidgets(core.fields());
                auto r = core.calculate();
                refresh();
                return r;
            },
            [this] {
                core.clearFields();
                refresh();
            },
            [this] {
                fromWidgets(core.fields());
                auto r = core.showExample();
                refresh();
                return r;
            });
        refresh();
    }
    void refresh() {
        toWidgets(core.fields());
        for (const QString& name : core.bars().names())
            if (auto* bar = findChild<QProgressBar*>(name)) {
                const double v = core.bar(name);
                // Each bar takes the core's value clamped to 0–100 and rounded: 57.6 shows 58, 130
                // shows 100, −3 shows 0, and NaN or infinity shows 0.
                bar->setValue(std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, 0.0, 100.0)))
                                               : 0);
            }
    }

private:
    Ui::DebtConsolidatorPanel ui;
    DebtConsolidatorCore core;
};

// --- Rent versus own ------------------------------------------------------------------------------

class RVOPanel : public CalculatorPanel {
public:
    RVOPanel() {
        ui.setupUi(this);
        setObjectName(QStringLiteral("RVOController"));
        // Reads the fields and the compounding choice, runs the action and refreshes. It returns a
        // default ActionResult rather than one from the core.
        auto run = [this](void (RVOCore::*action)()) {
            fromWidgets(core.fields());
            core.compoundingPM = ui.compoundingPM->currentText();
            (core.*action)();
            refresh();
            return ActionResult{};
        };
        connectCalcButtons(
            ui, [run] { return run(&RVOCore::calculateButtonPressed); },
            [run] { run(&RVOCore::clearButtonPressed); },
            [run] { return run(&RVOCore::exampleButtonPressed); });
    }
    void refresh() {
        toWidgets(core.fields());
        // The report is rebuilt on every refresh. A run in "Courier" gets a monospace font and any
        // other run sans serif, each at 85% of its size, so 12 pt becomes 10.2 pt.
        ui.resultsView->clear();
        QTextCursor cursor(ui.resultsView->document());
        for (const TextRun& run : core.report()) {
            QTextCharFormat format;
            QFont font(run.font == QLatin1String("Courier") ? QStringLiteral("Monospace")
                                                            : QStringLiteral("Sans Serif"));
            font.setStyleHint(run.font == QLatin1String("Courier") ? QFont::Monospace : QFont::SansSerif);
            font.setPointSizeF(run.size * 0.85);
            format.setFont(font);
            cursor.insertText(run.text, format);
        }
        // A 28-pixel tab stop lines up the report's tab-separated columns.
        ui.resultsView->setTabStopDistance(28);
    }

private:
    Ui::RVOPanel ui;
    RVOCore core;
};

// --- Loan versus investment ----------------------------------------------------------------------

class ILCalcPanel : public CalculatorPanel {
public:
    // model is declared after core, so core is already built when model is constructed over it.
    ILCalcPanel() : model(core) {
        ui.setupUi(this);
        setObjectName(QStringLiteral("ILCalcController"));
        ui.periodTable->setModel(&model);
        ui.periodTable->verticalHeader()->hide();
        ui.periodTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        ui.periodTable->horizontalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto after = [this](ActionResult r) {
            refresh();
            return r;
        };
        connectCalcButtons(
            ui,
            [this, after] {
                fromWidgets(core.fields());
                return after(core.calculate());
            },
            [this] {
                core.clearFields();
                refresh();
            },
            [this, after] { return after(core.showExample()); });
    }
    void refresh() {
        toWidgets(core.fields());
        model.reload();
        // The chart lines are removed and added again on every refresh, so lines never pile up.
        ui.chartView->removeAllChartLines();
        // The loan, the investment and the net in colours told apart at a glance (and by
        // readers who do not see red from green: dark red, blue, orange), named in the legend.
        static const QColor palette[] = {QColor(0xb0, 0x20, 0x20), QColor(0x20, 0x60, 0xc0),
                                         QColor(0xe0, 0x90, 0x10)};
        QStringList legend;
        int n = 0;
        for (const ChartLine& line : core.chartLines()) {
            // Colours cycle by index modulo 3, so a fourth line would reuse dark red.
            const QColor color = palette[n++ % std::size(palette)];
            ui.chartView->addLineWithLabel(line.label, line.values, color);
            legend << QStringLiteral("<span style=\"color:%1\">&#x25A0;</span>&nbsp;%2")
                          .arg(color.name(), line.label.toHtmlEscaped());
        }
        ui.chartLegend->setText(legend.join(QStringLiteral("&nbsp;&nbsp;&nbsp;")));
        ui.chartView->update();
    }

private:
    Ui::ILCalcPanel ui;
    ILCalcCore core;
    ILCalcPeriodTableModel model;
};

// --- Lease, credit card, debt service -------------------------------------------------------------

template <class Core, class UiClass>
class SimplePanel : public CalculatorPanel {
public:
    explicit SimplePanel(const char* name) {
        ui.setupUi(this);
        setObjectName(QLatin1String(name));
        // Each button reads the widgets, calls the beforeAction hook, runs the core action and
        // refreshes. The hooks are virtual, so subclass overrides apply here.
        auto run = [this](void (Core::*action)()) {
            fromWidgets(core.fields());
            beforeAction();
            (core.*action)();
            refresh();
            return ActionResult{};
        };
        this->connectCalcButtons(
            ui, [run] { return run(&Core::calculateButtonPressed); },
            [run] { run(&Core::clearButtonPressed); }, [run] { return run(&Core::exampleButtonPressed); });
        // During the base constructor this call runs SimplePanel::refresh, never an override,
        // which is why TDSCalcPanel calls its own refresh again.
        refresh();
    }

protected:
    virtual void beforeAction() {}
    virtual void refresh() { toWidgets(core.fields()); }
    UiClass ui;
    Core core;
};

class LCalcPanel : public SimplePanel<LCalcCore, Ui::LCalcPanel> {
public:
    LCalcPanel() : SimplePanel("LCalcController") {}
};

class CCMPPanel : public SimplePanel<CCMPCore, Ui::CCMPPanel> {
public:
    CCMPPanel() : SimplePanel("CCMPController") {}

protected:
    void refresh() override {
        toWidgets(core.fields());
        // After a refresh, focus moves to the field the core names in selectedField, if it has one
        // and a line edit of that name exists.
        if (!core.selectedField.isEmpty())
            if (auto* e = findChild<QLineEdit*>(core.selectedField))
                e->setFocus();
    }
};

class TDSCalcPanel : public SimplePanel<TDSCalcCore, Ui::TDSCalcPanel> {
public:
    // preferences_ is a reference, so the Preferences object must outlive the panel.
    explicit TDSCalcPanel(const Preferences& preferences)
        : SimplePanel("TDSCalcController"), preferences_(preferences) {
        TDSCalcPanel::refresh();
    }

protected:
    void beforeAction() override {
        // The limits are read again before every action, so changed GDSMax and TDSMax preferences
        // apply at the next press.
        core.setLimits(preferences_.floatForKey(QStringLiteral("GDSMax")),
                       preferences_.floatForKey(QStringLiteral("TDSMax")));
    }
    void refresh() override {
        toWidgets(core.fields());
        paint(ui.gdsColorWell, core.gdsColour, core.gdsToolTip);
        paint(ui.tdsColorWell, core.tdsColour, core.tdsToolTip);
    }
    static void paint(QFrame* well, const WellColour& c, const QString& tip) {
        QPalette p = well->palette();
        p.setColor(QPalette::Window, QColor(c.red, c.green, c.blue));
        well->setPalette(p);
        well->setToolTip(tip);
    }

private:
    const Preferences& preferences_;
};

// --- Desk calculator -----------------------------------------------------------------------------

class BCalcPanel : public CalculatorPanel {
public:
    BCalcPanel() {
        ui.setupUi(this);
        setObjectName(QStringLiteral("BCalcController"));
        // The characters are the ones the core's press accepts: '~' toggles the sign and 'c'
        // clears.
        const std::pair<QPushButton*, char> keys[] = {
            {ui.zeroButton, '0'},   {ui.oneButton, '1'},   {ui.twoButton, '2'},     {ui.threeButton, '3'},
            {ui.fourButton, '4'},   {ui.fiveButton, '5'},  {ui.sixButton, '6'},     {ui.sevenButton, '7'},
            {ui.eightButton, '8'},  {ui.nineButton, '9'},  {ui.decimalButton, '.'}, {ui.plusMinusButton, '~'},
            {ui.plusButton, '+'},   {ui.minusButton, '-'}, {ui.timesButton, '*'},   {ui.divideButton, '/'},
            {ui.equalsButton, '='}, {ui.clearButton, 'c'}};
        for (const auto& [button, key] : keys)
            connect(button, &QPushButton::clicked, this,
                    [this, key = key] { press(QChar::fromLatin1(key)); });
        // StrongFocus lets the panel take focus and so receive typed keys in keyPressEvent.
        setFocusPolicy(Qt::StrongFocus);
        ui.displayField->setText(core.displayText());
        QFont f = ui.displayField->font();
        f.setPointSize(f.pointSize() + 4);
        ui.displayField->setFont(f);
    }
    void press(QChar key) {
        // A rejected key beeps; the display is refreshed either way.
        if (!core.press(key))
            platform::Services::alerts().beep();
        ui.displayField->setText(core.displayText());
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        QChar key;
        // Return and Enter become '=', Escape and Delete become 'c', a comma becomes '.', and
        // other text is lowered, so 'C' becomes 'c'. Keys BCalcCore::isKey rejects go on to the
        // base handler.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            key = QLatin1Char('=');
        else if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Delete)
            key = QLatin1Char('c');
        else if (!e->text().isEmpty())
            key = e->text().at(0) == QLatin1Char(',') ? QLatin1Char('.') : e->text().at(0).toLower();
        if (!key.isNull() && BCalcCore::isKey(key)) {
            press(key);
            return;
        }
        CalculatorPanel::keyPressEvent(e);
    }

private:
    Ui::BCalcPanel ui;
    BCalcCore core;
};

} // namespace

const std::vector<std::pair<QString, QString>>& calculatorPanelTitles() {
    // Built on first call, so the titles are translated with whatever translator is installed
    // then. The names must match those makeCalculatorPanel accepts.
    static const std::vector<std::pair<QString, QString>> t = {
        {QStringLiteral("CSolverController"), QObject::tr("Loan &Comparison…")},
        {QStringLiteral("IntRateController"), QObject::tr("Interest &Rate Converter…")},
        {QStringLiteral("DebtConsolidator"), QObject::tr("&Debt Consolidator…")},
        {QStringLiteral("RVOController"), QObject::tr("Rent &versus Own…")},
        {QStringLiteral("ILCalcController"), QObject::tr("Loan versus &Investment…")},
        {QStringLiteral("LCalcController"), QObject::tr("&Lease…")},
        {QStringLiteral("CCMPController"), QObject::tr("Credit Card &Minimum Payment…")},
        {QStringLiteral("TDSCalcController"), QObject::tr("Debt &Service Ratios…")},
        {QStringLiteral("BCalcController"), QObject::tr("Desk Calc&ulator…")},
    };
    return t;
}

// Answers nullptr for an unknown name. Only the debt service panel uses preferences, and it keeps
// a reference to them.
QWidget* makeCalculatorPanel(const QString& name, const Preferences& preferences) {
    if (name == QLatin1String("CSolverController"))
        return new CSolverPanel;
    if (name == QLatin1String("IntRateController"))
        return new IntRatePanel;
    if (name == QLatin1String("DebtConsolidator"))
        return new DebtConsolidatorPanel;
    if (name == QLatin1String("RVOController"))
        return new RVOPanel;
    if (name == QLatin1String("ILCalcController"))
        return new ILCalcPanel;
    if (name == QLatin1String("LCalcController"))
        return new LCalcPanel;
    if (name == QLatin1String("CCMPController"))
        return new CCMPPanel;
    if (name == QLatin1String("TDSCalcController"))
        return new TDSCalcPanel(preferences);
    if (name == QLatin1String("BCalcController"))
        return new BCalcPanel;
    return nullptr;
}

} // namespace quillo
