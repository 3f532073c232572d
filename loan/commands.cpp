/*
 * Builds the command-line subcommands. Five of them (solve, schedule, report, totals, info) work
 * on loan documents, and calc runs one side calculator panel by name. Each runner parses its own
 * arguments, builds a LoanDocument or a calculator core from the user's preferences and prints
 * tab- or equals-separated text on out. Exit status is 2 for misuse, 1 when reading, calculating
 * or writing fails, and 0 otherwise. In the calc path the helpers throw UsageError, and runCalc
 * catches it in one place, so misuse discards any output already gathered.
 */
#include "loan/commands.h"

#include "loan/calculators/bcalc.h"
#include "loan/calculators/ccmpcore.h"
#include "loan/calculators/csolvercore.h"
#include "loan/calculators/debtconsolidatorcore.h"
#include "loan/calculators/ilcalccore.h"
#include "loan/calculators/intratecore.h"
#include "loan/calculators/lcalccore.h"
#include "loan/calculators/rvocore.h"
#include "loan/calculators/tdscalccore.h"
#include "loan/document/exportformats.h"
#include "loan/document/loandocument.h"
#include "loan/document/preferences.h"
#include "loan/document/reportcharts.h"
#include "platform/cformat.h"
#include "platform/commandline.h"
#include "platform/preferences.h"

#include <QDate>
#include <QFile>
#include <cstdio>
#include <map>

namespace quillo {

namespace {

using platform::CommandIO;

// Options of the form "--name VALUE" or "--name=VALUE" (the last one given counts) or "--flag",
// and positional arguments.
struct Parsed {
    // Keeps one value per option, the last one given.
    std::map<QString, QString> values;
    QStringList flags;
    QStringList positional;
    QString error;
};

// Every value option is declared to take one argument and to be repeatable, so the platform parser
// accepts repeats. Only the last value is kept here, so "--rate 5 --rate 6" gives "6". Callers
// must check error before using the rest.
Parsed parse(const QStringList& args, const QStringList& valueOptions, const QStringList& flagOptions) {
    platform::OptionSpec accepted;
    for (const QString& name : valueOptions)
        accepted.values[name] = 1;
    accepted.flags = flagOptions;
    accepted.repeatable = valueOptions;
    const platform::ParsedArguments a = platform::parseArguments(args, accepted);
    Parsed p{{}, a.flags, a.positional, a.error};
    for (const auto& [name, values] : a.values)
        p.values[name] = values.last();
    return p;
}

// Accepts only ISO dates. A malformed or impossible day such as 2023-02-30 gives an invalid QDate
// and so nullopt.
std::optional<QDate> parseDay(const QString& text) {
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Status 2 marks misuse, apart from the 1 used for a failed read, calculation or write.
int usage(CommandIO& io, const QString& message) {
    io.err << message << '\n';
    return 2;
}

// Reads a document and does what opening it in the window does.
bool openDocument(LoanDocument& doc, const QString& path, CommandIO& io) {
    QString error;
    if (!doc.readFromFile(path, &error)) {
        io.err << QStringLiteral("%1: %2\n").arg(path, error);
        return false;
    }
    // Runs only after a successful read. runInfo calls readFromFile without this step.
    doc.documentDidOpen();
    return true;
}

// Fills the edit form from the options, solves it, and prints only the history lines this run
// added. The form can then be saved.
int runSolve(const QStringList& args, CommandIO& io, const Preferences& preferences) {
    static const QStringList numberOptions = {
        QStringLiteral("principal"), QStringLiteral("period"),         QStringLiteral("ppy"),
        QStringLiteral("payment"),   QStringLiteral("rate"),           QStringLiteral("tpyic"),
        QStringLiteral("extra"),     QStringLiteral("balloon-period"), QStringLiteral("balloon-payment"),
        QStringLiteral("buy-price"), QStringLiteral("appreciation")};
    QStringList valueOptions = numberOptions;
    valueOptions << QStringLiteral("start") << QStringLiteral("appreciation-mode") << QStringLiteral("save");
    const Parsed p = parse(args, valueOptions, {QStringLiteral("balloon")});
    if (!p.error.isEmpty())
        return usage(io, p.error);
    if (!p.positional.isEmpty())
        return usage(io, QStringLiteral("solve takes no file; use --save FILE."));

    LoanDocument doc(preferences);
    // Runs before the options are applied, so any field it fills can still be overridden by an
    // option.
    doc.setCustomPreferenceFields();
    LoanForm& f = doc.editForm();
    const std::map<QString, NumberField*> fields = {
        {QStringLiteral("principal"), &f.principalField},
        {QStringLiteral("period"), &f.periodField},
        {QStringLiteral("ppy"), &f.paymentsPerYearField},
        {QStringLiteral("payment"), &f.paymentField},
        {QStringLiteral("rate"), &f.interestRateField},
        {QStringLiteral("tpyic"), &f.tpyicField},
        {QStringLiteral("extra"), &f.extraPaymentField},
        {QStringLiteral("balloon-period"), &f.balloonPeriodField},
        {QStringLiteral("balloon-payment"), &f.balloonPaymentField},
        {QStringLiteral("buy-price"), &f.buyPriceField},
        {QStringLiteral("appreciation"), &f.appreciationField},
    };
    for (const auto& [name, field] : fields) {
        auto it = p.values.find(name);
        if (it == p.values.end())
            continue;
        bool ok = false;
        const double v = it->second.toDouble(&ok);
        if (!ok)
            return usage(io, QStringLiteral("--%1 needs a number, not \"%2\".").arg(name, it->second));
        field->setDouble(v);
    }
    if (auto it = p.values.find(QStringLiteral("start")); it != p.values.end()) {
        const std::optional<QDate> d = parseDay(it->second);
        if (!d)
            return usage(io, QStringLiteral("--start needs a date as YYYY-MM-DD."));
        // The start date is taken as local midnight of that day, shown in the form's date format.
        f.startDateField =
            platform::CalendarDate::fromLocal(d->year(), d->month(), d->day(), 0, 0, 0, 0, f.fieldDateFormat);
    }
    if (auto it = p.values.find(QStringLiteral("appreciation-mode")); it != p.values.end()) {
        if (it->second == QLatin1String("per-year"))
            f.appreciationPM = QStringLiteral("Per Year");
        else if (it->second == QLatin1String("over-loan"))
            f.appreciationPM = QStringLiteral("Over Loan");
        else
            return usage(io, QStringLiteral("--appreciation-mode is per-year or over-loan."));
    }
    // The flag sets the balloon button, and leaving it out clears it.
    f.isBalloonButton = p.flags.contains(QStringLiteral("balloon"));

    // Records the history length so only the lines appended by calculate are printed.
    const qsizetype before = f.historyField.size();
    // An alert ends the run with status 1 before anything is printed or saved.
    if (const std::optional<Alert> alert = doc.calculate()) {
        io.err << QStringLiteral("%1: %2\n").arg(alert->title, alert->message);
        return 1;
    }
    io.out << f.historyField.mid(before);

    // Saving comes after printing, so a failed save still returns 1 with the history already on
    // out.
    if (auto it = p.values.find(QStringLiteral("save")); it != p.values.end()) {
        const platform::WriteResult r = doc.saveToFile(it->second);
        if (!r) {
            io.err << r.error << '\n';
            return 1;
        }
    }
    return 0;
}

// Exports a document's schedule in a named format, defaulting to csv-crlf, to out or to a file.
int runSchedule(const QStringList& args, CommandIO& io, const Preferences& preferences) {
    const Parsed p = parse(args, {QStringLiteral("format"), QStringLiteral("output")}, {});
    if (!p.error.isEmpty())
        return usage(io, p.error);
    if (p.positional.size() != 1)
        return usage(io, QStringLiteral("schedule needs one document."));
    const QString format = p.values.count(QStringLiteral("format")) ? p.values.at(QStringLiteral("format"))
                                                                    : QStringLiteral("csv-crlf");
    const ExportFormat* chosen = exportFormatNamed(format);
    if (!chosen)
        return usage(io, QStringLiteral("--format is one of %1.").arg(exportFormatNames()));

    LoanDocument doc(preferences);
    if (!openDocument(doc, p.positional.front(), io))
        return 1;
    // Property-list formats refuse a document with no rows. Other formats write whatever
    // exportData returns.
    if (chosen->isPropertyList() && doc.items().empty()) {
        io.err << QStringLiteral("%1: the document has no schedule.\n").arg(p.positional.front());
        return 1;
    }
    const QByteArray out = doc.exportData(*chosen);
    if (auto it = p.values.find(QStringLiteral("output")); it != p.values.end()) {
        // With --output the data goes only to the file, written atomically, and nothing is printed
        // on out.
        const platform::WriteResult r = platform::writeFileAtomically(it->second, out);
        if (!r) {
            io.err << r.error << '\n';
            return 1;
        }
        return 0;
    }
    io.out.write(out);
    return 0;
}

// Prints each report field as name and text, then every wedge of the three pies, and can also
// write the charts to a folder.
int runReport(const QStringList& args, CommandIO& io, const Preferences& preferences) {
    const Parsed p = parse(args, {QStringLiteral("today"), QStringLiteral("charts")}, {});
    if (!p.error.isEmpty())
        return usage(io, p.error);
    if (p.positional.size() != 1)
        return usage(io, QStringLiteral("report needs one document."));
    LoanDocument doc(preferences);
    if (auto it = p.values.find(QStringLiteral("today")); it != p.values.end()) {
        const std::optional<QDate> d = parseDay(it->second);
        if (!d)
            return usage(io, QStringLiteral("--today needs a date as YYYY-MM-DD."));
        // The date is set before the document is opened, as midnight of that day, in place of the
        // current time.
        doc.setNow(QDateTime(*d, QTime(0, 0)));
    }
    if (!openDocument(doc, p.positional.front(), io))
        return 1;
    QString out;
    for (const auto& [name, text] : doc.reports().fields)
        out += name + QLatin1Char('\t') + text + QLatin1Char('\n');
    // Each wedge prints as pie name, label and fraction to six places, such as
    // "pieA\tLABEL\t0.250000".
    const std::pair<const char*, const std::vector<PieWedge>*> pies[] = {
        {"pieA", &doc.reports().pieA}, {"pieB", &doc.reports().pieB}, {"pieC", &doc.reports().pieC}};
    for (const auto& [name, wedges] : pies)
        for (const PieWedge& w : *wedges)
            out += QString::fromLatin1(name) + QLatin1Char('\t') + w.label + QLatin1Char('\t') +
                   platform::format("%.6f", static_cast<double>(w.fraction)) + QLatin1Char('\n');
    io.out << out;
    if (auto it = p.values.find(QStringLiteral("charts")); it != p.values.end()) {
        QString error;
        if (!writeReportCharts(doc.reports(), it->second, &error)) {
            io.err << error << '\n';
            return 1;
        }
    }
    return 0;
}

// Prints one line per totals row: the year, then payments, interest and principal to two places.
int runTotals(const QStringList& args, CommandIO& io, const Preferences& preferences) {
    const Parsed p = parse(args, {}, {});
    if (!p.error.isEmpty())
        return usage(io, p.error);
    if (p.positional.size() != 1)
        return usage(io, QStringLiteral("totals needs one document."));
    LoanDocument doc(preferences);
    if (!openDocument(doc, p.positional.front(), io))
        return 1;
    // Must run before totalsArray is read, as the button would in the window.
    doc.totalsButtonPressed();
    QString out;
    for (const TotalsItem& t : doc.totalsArray())
        out += t.totalsYear + platform::format("\t%.2f\t%.2f\t%.2f\n", static_cast<double>(t.totalPayments),
                                               static_cast<double>(t.totalInterest),
                                               static_cast<double>(t.totalPrincipal));
    io.out << out;
    return 0;
}

// Prints each solver key as name=value, then the row count, from the file as read, without the
// opening step.
int runInfo(const QStringList& args, CommandIO& io, const Preferences& preferences) {
    const Parsed p = parse(args, {}, {});
    if (!p.error.isEmpty())
        return usage(io, p.error);
    if (p.positional.size() != 1)
        return usage(io, QStringLiteral("info needs one document."));
    LoanDocument doc(preferences);
    QString error;
    if (!doc.readFromFile(p.positional.front(), &error)) {
        io.err << QStringLiteral("%1: %2\n").arg(p.positional.front(), error);
        return 1;
    }
    QString out;
    const SolverFields& s = doc.solver();
    for (const SolverFields::Key& k : SolverFields::keys())
        out += QString::fromLatin1(k.name) + QLatin1Char('=') + s.textForKey(k) + QLatin1Char('\n');
    out += QStringLiteral("rows=%1\n").arg(doc.items().size());
    io.out << out;
    return 0;
}

// A command run with the user's preferences, read from their file as the windows read them at
// start.
std::function<int(const QStringList&, CommandIO&)> withPreferences(int (*run)(const QStringList&, CommandIO&,
                                                                              const Preferences&)) {
    // The store is opened on each call, so every run reads the preferences as they are on disk at
    // that moment.
    return [run](const QStringList& args, CommandIO& io) {
        platform::PreferencesStore store(QStringLiteral("Quillo"));
        const Preferences preferences(store);
        return run(args, io, preferences);
    };
}

// Usage strings are shown in help. The schedule usage lists the format names joined by "|" instead
// of ", ".
std::vector<platform::Subcommand> documentSubcommands() {
    return {
        {QStringLiteral("solve"),
         QStringLiteral(
             "[--principal P] [--period Y] [--ppy N] [--payment A] [--rate R] [--tpyic T] [--extra X] "
             "[--start YYYY-MM-DD] [--balloon] [--balloon-period BT] [--balloon-payment BP] "
             "[--buy-price B] [--appreciation A] [--appreciation-mode per-year|over-loan] [--save FILE]"),
         QStringLiteral("solve a loan for the term left out and print its history block"),
         withPreferences(runSolve)},
        {QStringLiteral("schedule"),
         QStringLiteral("FILE [--format %1] [--output OUT]")
             .arg(exportFormatNames().replace(QStringLiteral(", "), QStringLiteral("|"))),
         QStringLiteral("write a loan document's amortization schedule"), withPreferences(runSchedule)},
        {QStringLiteral("report"), QStringLiteral("FILE [--today YYYY-MM-DD] [--charts DIR]"),
         QStringLiteral("print the four loan reports and their pie charts"), withPreferences(runReport),
         true},
        {QStringLiteral("totals"), QStringLiteral("FILE"),
         QStringLiteral("print the yearly totals of a loan"), withPreferences(runTotals)},
        {QStringLiteral("info"), QStringLiteral("FILE"),
         QStringLiteral("print every field of a loan document and its number of rows"),
         withPreferences(runInfo)},
    };
}

// The side calculators.

const char* const calcUsage = "NAME [--FIELD VALUE ...] [--example] [--choice TITLE]";
// Used in the messages for a missing or unknown calculator name.
const char* const names = "compare, rate, consolidate, rent-vs-own, loan-vs-investment, lease, credit-card, "
                          "debt-service, desk";

// The parsed calc request. hasLoan and hasKeys tell an option left out from one given an empty
// value.
struct Request {
    QString panel;
    std::vector<std::pair<QString, QString>> fields; // in the order given
    QStringList choices;
    bool example = false;
    QString loan;
    QString keys;
    bool hasLoan = false;
    bool hasKeys = false;
};

// Thrown by the calc helpers and caught only in runCalc, which turns it into status 2.
class UsageError {
public:
    explicit UsageError(QString m) : message(std::move(m)) {}
    QString message;
};

// The first argument names the panel, and the rest are options. Pass-through hands every
// undeclared option back as a name and value pair. Repeatable declared options can be read in full
// through all().
Request parseRequest(const QStringList& args) {
    if (args.isEmpty())
        throw UsageError(QStringLiteral("name a calculator: %1").arg(QLatin1String(names)));
    platform::OptionSpec accepted;
    accepted.values = {
        {QStringLiteral("choice"), 1}, {QStringLiteral("loan"), 1}, {QStringLiteral("keys"), 1}};
    accepted.repeatable = {QStringLiteral("choice"), QStringLiteral("loan"), QStringLiteral("keys")};
    accepted.flags = {QStringLiteral("example")};
    // Every other option is a field of the panel, named by its outlet: "--l1_Principal 1".
    accepted.passThrough = true;
    const platform::ParsedArguments p = platform::parseArguments(args.mid(1), accepted);
    if (!p.error.isEmpty())
        throw UsageError(p.error);
    if (!p.positional.isEmpty())
        throw UsageError(QStringLiteral("unexpected argument \"%1\"").arg(p.positional.first()));
    Request r;
    r.panel = args.first();
    // Keeps the order and any repeats, so applyFields sets a repeated field twice and the last
    // value stays.
    r.fields = p.passed;
    r.choices = p.all(QStringLiteral("choice"));
    r.example = p.flags.contains(QStringLiteral("example"));
    r.hasLoan = p.has(QStringLiteral("loan"));
    r.loan = p.value(QStringLiteral("loan"));
    r.hasKeys = p.has(QStringLiteral("keys"));
    r.keys = p.value(QStringLiteral("keys"));
    return r;
}

// Sets the given fields; pop-up menus are taken by the caller first.
void applyFields(const Request& r, PanelFields& fields) {
    for (const auto& [name, value] : r.fields) {
        if (!fields.contains(name))
            throw UsageError(QStringLiteral("%1 has no field %2").arg(r.panel, name));
        fields[name].setText(value);
    }
}

// Takes the value of a pop-up outlet out of the request's fields.
std::optional<QString> takeChoice(Request& r, const QString& outlet) {
    std::optional<QString> found;
    for (auto it = r.fields.begin(); it != r.fields.end();) {
        if (it->first == outlet) {
            found = it->second;
            it = r.fields.erase(it);
        } else {
            ++it;
        }
    }
    return found;
}

// The title must match an item exactly, case included.
void checkChoice(const QString& title, const QStringList& items) {
    if (!items.contains(title))
        throw UsageError(
            QStringLiteral("\"%1\" is not one of: %2").arg(title, items.join(QStringLiteral(", "))));
}

void noExample(const Request& r) {
    if (r.example)
        throw UsageError(QStringLiteral("%1 has no example").arg(r.panel));
}

void noChoice(const Request& r) {
    if (!r.choices.isEmpty())
        throw UsageError(QStringLiteral("%1 has no choice to make").arg(r.panel));
}

QString line(const QString& name, const QString& text) {
    return name + QLatin1Char('\t') + text + QLatin1Char('\n');
}

// Prints in the order the panel lists its names.
QString print(const PanelFields& fields) {
    QString out;
    for (const QString& name : fields.names())
        out += line(name, fields[name].text());
    return out;
}

// A panel alert goes to err as "title: message" and gives status 1, while out keeps the fields
// already printed.
int finish(const ActionResult& result, QString& err) {
    if (!result.alert)
        return 0;
    err += result.alert->title + QStringLiteral(": ") + result.alert->message + QLatin1Char('\n');
    return 1;
}

// Solves the one chosen loan, 1 to loanCount, then prints the six terms and two image lines of
// every loan, not just that one.
int compare(Request& r, QString& out, QString& err) {
    noExample(r);
    noChoice(r);
    bool ok = false;
    const int loan = r.loan.toInt(&ok);
    if (!r.hasLoan || !ok || loan < 1 || loan > CSolverCore::loanCount)
        throw UsageError(QStringLiteral("compare needs --loan 1 to 6"));
    CSolverCore core;
    applyFields(r, core.fields());
    const ActionResult result = core.solveX(loan);
    for (int n = 1; n <= CSolverCore::loanCount; ++n) {
        for (const char* term : {"Principal", "Period", "Ppy", "Payment", "Interest", "Tpyic"})
            out += line(CSolverCore::fieldName(n, term), core.field(n, term).text());
        out += line(QStringLiteral("l%1_LPImage").arg(n), core.lpImage(n));
        out += line(QStringLiteral("l%1_LIImage").arg(n), core.liImage(n));
    }
    return finish(result, err);
}

// A first --choice sets the from kind and a second sets the to kind. A fromPM or toPM field given
// as an option is taken after them and wins, so "--choice A --fromPM B" uses B. Both are checked
// against the rate kinds before converting.
int rate(Request& r, QString& out, QString& err) {
    noExample(r);
    IntRateCore core;
    const QStringList kinds = IntRateCore::rateKinds();
    if (r.choices.size() > 2)
        throw UsageError(QStringLiteral("rate takes --choice twice at most: from, then to"));
    if (!r.choices.isEmpty())
        core.fromPM = r.choices.at(0);
    if (r.choices.size() == 2)
        core.toPM = r.choices.at(1);
    if (auto v = takeChoice(r, QStringLiteral("fromPM")))
        core.fromPM = *v;
    if (auto v = takeChoice(r, QStringLiteral("toPM")))
        core.toPM = *v;
    checkChoice(core.fromPM, kinds);
    checkChoice(core.toPM, kinds);
    applyFields(r, core.fields());
    core.convert();
    const PanelFields& f = core.fields();
    out += line(QStringLiteral("interestRateField"), f[QStringLiteral("interestRateField")].text());
    out += line(QStringLiteral("tpyicField"), f[QStringLiteral("tpyicField")].text());
    out += line(QStringLiteral("fromPM"), core.fromPM);
    out += line(QStringLiteral("toPM"), core.toPM);
    out += line(QStringLiteral("answerField"), f[QStringLiteral("answerField")].text());
    // Conversion raises no alert here, so this always returns 0.
    return finish({}, err);
}

// Fields are applied before the example or calculation, so the example may replace what was typed.
int consolidate(Request& r, QString& out, QString& err) {
    noChoice(r);
    DebtConsolidatorCore core(platform::currencySymbol());
    applyFields(r, core.fields());
    const ActionResult result = r.example ? core.showExample() : core.calculate();
    out += print(core.fields());
    out += print(core.bars());
    return finish(result, err);
}

int rentVsOwn(Request& r, QString& out, QString& err) {
    RVOCore core;
    // At most one --choice, naming the compounding. A compoundingPM field overrides it.
    if (r.choices.size() > 1)
        throw UsageError(QStringLiteral("rent-vs-own takes one --choice"));
    if (!r.choices.isEmpty())
        core.compoundingPM = r.choices.first();
    if (auto v = takeChoice(r, QStringLiteral("compoundingPM")))
        core.compoundingPM = *v;
    checkChoice(core.compoundingPM, RVOCore::compoundingItems());
    applyFields(r, core.fields());
    if (r.example)
        core.exampleButtonPressed();
    else
        core.calculateButtonPressed();
    out += core.reportText();
    // Ensures the report ends with a newline, like every other output line.
    if (!out.endsWith(QLatin1Char('\n')))
        out += QLatin1Char('\n');
    return finish({}, err);
}

// After the fields, prints each period's number and its loan, investment and net balances to two
// places.
int loanVsInvestment(Request& r, QString& out, QString& err) {
    noChoice(r);
    ILCalcCore core;
    applyFields(r, core.fields());
    const ActionResult result = r.example ? core.showExample() : core.calculate();
    out += print(core.fields());
    for (const ILCalcPeriod& p : core.periods())
        out += platform::format("%d\t%.2f\t%.2f\t%.2f\n", p.period(), p.loanBalance(), p.investmentBalance(),
                                p.netBalance());
    return finish(result, err);
}

// Shared by panels driven only by buttons. Fields go in first, then example or calculate, and the
// result is always 0 because these cores return no alert.
template <class Core>
int simple(Request& r, Core& core, QString& out) {
    noChoice(r);
    applyFields(r, core.fields());
    if (r.example)
        core.exampleButtonPressed();
    else
        core.calculateButtonPressed();
    out += print(core.fields());
    return 0;
}

// After the fields, prints each well's colour name and tool tip.
int debtService(Request& r, const Preferences& preferences, QString& out) {
    // The limits are the user's preferences, as the panel reads them.
    TDSCalcCore core(preferences.floatForKey(QStringLiteral("GDSMax")),
                     preferences.floatForKey(QStringLiteral("TDSMax")));
    simple(r, core, out);
    out += line(QStringLiteral("gdsColorWell"), QLatin1String(core.gdsColour.name));
    out += line(QStringLiteral("gdsColorWell.toolTip"), core.gdsToolTip);
    out += line(QStringLiteral("tdsColorWell"), QLatin1String(core.tdsColour.name));
    out += line(QStringLiteral("tdsColorWell.toolTip"), core.tdsToolTip);
    return 0;
}

// Every key is checked before any is pressed, so a bad key prints nothing. The display is printed
// after each key, so "7/0=" gives four displayField lines.
int desk(Request& r, QString& out, QString&) {
    noChoice(r);
    noExample(r);
    if (!r.fields.empty())
        throw UsageError(QStringLiteral("desk takes only --keys"));
    if (!r.hasKeys)
        throw UsageError(QStringLiteral("desk needs --keys, such as \"7/0=\""));
    for (QChar k : r.keys)
        if (!BCalcCore::isKey(k))
            throw UsageError(QStringLiteral("\"%1\" is not a key: use 0-9 . ~ + - * / = c").arg(k));
    BCalcCore core;
    for (QChar k : r.keys) {
        core.press(k);
        out += line(QStringLiteral("displayField"), core.displayText());
    }
    return 0;
}

// The calc subcommand: what it prints to out and err, and its exit status (0 done, 1 the panel's
// alert, 2 a usage error, which prints nothing on out).
int runCalc(const QStringList& args, const Preferences& preferences, QString& out, QString& err) {
    try {
        Request r = parseRequest(args);
        if (r.panel != QLatin1String("compare") && r.hasLoan)
            throw UsageError(QStringLiteral("--loan is for compare"));
        if (r.panel != QLatin1String("desk") && r.hasKeys)
            throw UsageError(QStringLiteral("--keys is for desk"));
        if (r.panel == QLatin1String("compare"))
            return compare(r, out, err);
        if (r.panel == QLatin1String("rate"))
            return rate(r, out, err);
        if (r.panel == QLatin1String("consolidate"))
            return consolidate(r, out, err);
        if (r.panel == QLatin1String("rent-vs-own"))
            return rentVsOwn(r, out, err);
        if (r.panel == QLatin1String("loan-vs-investment"))
            return loanVsInvestment(r, out, err);
        if (r.panel == QLatin1String("lease")) {
            LCalcCore core;
            return simple(r, core, out);
        }
        if (r.panel == QLatin1String("credit-card")) {
            CCMPCore core;
            return simple(r, core, out);
        }
        if (r.panel == QLatin1String("debt-service"))
            return debtService(r, preferences, out);
        if (r.panel == QLatin1String("desk"))
            return desk(r, out, err);
        throw UsageError(
            QStringLiteral("no calculator \"%1\"; one of: %2").arg(r.panel, QLatin1String(names)));
    } catch (const UsageError& e) {
        // Discards anything a panel had appended before the throw.
        out.clear();
        err += QStringLiteral("quillo calc: ") + e.message + QStringLiteral("\nusage: quillo calc ") +
               QLatin1String(calcUsage) + QLatin1Char('\n');
        return 2;
    }
}

} // namespace

// The calc command comes after the document commands. Its output is gathered in strings and
// written once it finishes, out before err.
std::vector<platform::Subcommand> subcommands() {
    std::vector<platform::Subcommand> commands = documentSubcommands();
    commands.push_back(
        {QStringLiteral("calc"), QLatin1String(calcUsage),
         QStringLiteral("Run a side calculator (%1) and print its fields").arg(QLatin1String(names)),
         withPreferences([](const QStringList& args, CommandIO& io, const Preferences& preferences) {
             QString out, err;
             const int status = runCalc(args, preferences, out, err);
             io.out << out;
             io.err << err;
             return status;
         })});
    return commands;
}

} // namespace quillo
