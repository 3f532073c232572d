/*
 * Runs the loan calculators from the command line. runCalc parses the arguments into a Request and
 * sends it, by its first word, to one handler per calculator; the handler fills that calculator
 * core's fields, runs its calculate or example action and writes the result as tab-separated name
 * and value lines to out. A usage mistake anywhere in parsing or in a handler is thrown as
 * UsageError and caught once in runCalc, which drops the partial output and returns 2. An alert
 * from a core goes to err with status 1, and success gives 0. calculatorSubcommands wraps runCalc
 * as the calc subcommand, which prints both texts.
 */
#include "calculatorcli.h"

#include "bcalc.h"
#include "ccmpcore.h"
#include "csolvercore.h"
#include "debtconsolidatorcore.h"
#include "ilcalccore.h"
#include "intratecore.h"
#include "lcalccore.h"
#include "platform/cformat.h"
#include "platform/preferences.h"
#include "rvocore.h"
#include "tdscalccore.h"

#include <cstdio>

namespace quillo {

namespace {

const char* const usage = "NAME [--FIELD VALUE ...] [--example] [--choice TITLE]";
const char* const names = "compare, rate, consolidate, rent-vs-own, loan-vs-investment, lease, credit-card, "
                          "debt-service, desk";

// One parsed command line. fields keeps every --NAME VALUE pair not claimed by --choice, --loan or
// --keys, duplicates included. hasLoan and hasKeys tell an empty value that was given apart from
// one that was never given.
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

// Thrown for any mistake in the command line; runCalc turns it into the message plus the usage
// line.
class UsageError {
public:
    explicit UsageError(QString m) : message(std::move(m)) {}
    QString message;
};

Request parse(const QStringList& args) {
    if (args.isEmpty())
        throw UsageError(QStringLiteral("name a calculator: %1").arg(QLatin1String(names)));
    Request r;
    r.panel = args.first();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // --example is the only option without a value, and it may appear anywhere after the name.
        if (a == QLatin1String("--example")) {
            r.example = true;
            continue;
        }
        // Every other argument must be --NAME with a non-empty name; a bare -- or a word without
        // dashes stops parsing.
        if (!a.startsWith(QLatin1String("--")) || a.size() == 2)
            throw UsageError(QStringLiteral("unexpected argument \"%1\"").arg(a));
        if (i + 1 >= args.size())
            throw UsageError(QStringLiteral("%1 needs a value").arg(a));
        // The value is taken as it is, so it may start with dashes: "--Payment --example" sets
        // Payment to the text --example.
        const QString& value = args.at(++i);
        const QString name = a.mid(2);
        // Repeated --choice options are collected in order; each handler decides how many it
        // accepts.
        if (name == QLatin1String("choice"))
            r.choices << value;
        else if (name == QLatin1String("loan")) {
            r.loan = value;
            r.hasLoan = true;
        } else if (name == QLatin1String("keys")) {
            r.keys = value;
            r.hasKeys = true;
        } else
            r.fields.emplace_back(name, value);
    }
    return r;
}

// Sets the given fields; pop-up menus are taken by the caller first.
void applyFields(const Request& r, PanelFields& fields) {
    // Fields are set in the order given, so a field named twice ends with its last value.
    for (const auto& [name, value] : r.fields) {
        if (!fields.contains(name))
            throw UsageError(QStringLiteral("%1 has no field %2").arg(r.panel, name));
        fields[name].setText(value);
    }
}

// Takes the value of a pop-up outlet out of the request's fields.
std::optional<QString> takeChoice(Request& r, const QString& outlet) {
    std::optional<QString> found;
    // Every occurrence is erased, so applyFields never meets the pop-up as a field; when the
    // pop-up is named twice, the last value wins.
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

QString print(const PanelFields& fields) {
    QString out;
    for (const QString& name : fields.names())
        out += line(name, fields[name].text());
    return out;
}

// A result without an alert is success. Otherwise the alert's title and message go to err, and the
// lines already written to out are kept.
int finish(const ActionResult& result, QString& err) {
    if (!result.alert)
        return 0;
    err += result.alert->title + QStringLiteral(": ") + result.alert->message + QLatin1Char('\n');
    return 1;
}

int compare(Request& r, QString& out, QString& err) {
    noExample(r);
    noChoice(r);
    bool ok = false;
    const int loan = r.loan.toInt(&ok);
    // toInt fails on anything but an integer and leaves ok false, so "--loan two" is refused just
    // like a missing --loan.
    if (!r.hasLoan || !ok || loan < 1 || loan > CSolverCore::loanCount)
        throw UsageError(QStringLiteral("compare needs --loan 1 to 6"));
    CSolverCore core;
    applyFields(r, core.fields());
    const ActionResult result = core.solveX(loan);
    // Every loan is printed, not just the solved one: its six terms, then its two image texts.
    for (int n = 1; n <= CSolverCore::loanCount; ++n) {
        for (const char* term : {"Principal", "Period", "Ppy", "Payment", "Interest", "Tpyic"})
            out += line(CSolverCore::fieldName(n, term), core.field(n, term).text());
        out += line(QStringLiteral("l%1_LPImage").arg(n), core.lpImage(n));
        out += line(QStringLiteral("l%1_LIImage").arg(n), core.liImage(n));
    }
    return finish(result, err);
}

int rate(Request& r, QString& out, QString& err) {
    noExample(r);
    IntRateCore core;
    const QStringList kinds = IntRateCore::rateKinds();
    // Positional choices go in order, the first to fromPM and the second to toPM; the fromPM and
    // toPM fields are taken afterwards, so "--choice A --fromPM B" leaves fromPM at B.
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
    // Both kinds are checked after every override, so the core's starting values are checked too
    // when nothing is given.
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
    // Conversion raises no alert, so finish gets a default result.
    return finish({}, err);
}

int consolidate(Request& r, QString& out, QString& err) {
    noChoice(r);
    DebtConsolidatorCore core(platform::currencySymbol());
    applyFields(r, core.fields());
    // With --example, showExample runs in place of calculate, after the given fields are set.
    const ActionResult result = r.example ? core.showExample() : core.calculate();
    out += print(core.fields());
    // The bars print after the fields, in the same name and value lines.
    out += print(core.bars());
    return finish(result, err);
}

int rentVsOwn(Request& r, QString& out, QString& err) {
    RVOCore core;
    // No noChoice call here: --choice is how the compounding pop-up is set, and only one is
    // accepted.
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
    // The report goes out as the core writes it, not as name-value lines; a newline is added when
    // the text lacks a final one.
    out += core.reportText();
    if (!out.endsWith(QLatin1Char('\n')))
        out += QLatin1Char('\n');
    return finish({}, err);
}

int loanVsInvestment(Request& r, QString& out, QString& err) {
    noChoice(r);
    ILCalcCore core;
    applyFields(r, core.fields());
    const ActionResult result = r.example ? core.showExample() : core.calculate();
    out += print(core.fields());
    // One line per period: its number, then the loan, investment and net balances to two decimals,
    // separated by tabs.
    for (const ILCalcPeriod& p : core.periods())
        out += QString::fromStdString(platform::cformat("%d\t%.2f\t%.2f\t%.2f\n", p.period(), p.loanBalance(),
                                                        p.investmentBalance(), p.netBalance()));
    return finish(result, err);
}

// Shared by the calculators that have no pop-up: it refuses --choice, sets the fields, presses one
// button, prints every field and returns 0.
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

int debtService(Request& r, QString& out, QString&) {
    // The limits are the user's preferences, as the panel reads them.
    platform::PreferencesStore prefs(QStringLiteral("Quillo"));
    prefs.registerDefaults({{QStringLiteral("GDSMax"), 0.32}, {QStringLiteral("TDSMax"), 0.4}});
    TDSCalcCore core(prefs.floatValue(QStringLiteral("GDSMax")), prefs.floatValue(QStringLiteral("TDSMax")));
    simple(r, core, out);
    // Each colour well is printed as its colour's name, followed by its tooltip.
    out += line(QStringLiteral("gdsColorWell"), QLatin1String(core.gdsColour.name));
    out += line(QStringLiteral("gdsColorWell.toolTip"), core.gdsToolTip);
    out += line(QStringLiteral("tdsColorWell"), QLatin1String(core.tdsColour.name));
    out += line(QStringLiteral("tdsColorWell.toolTip"), core.tdsToolTip);
    return 0;
}

int desk(Request& r, QString& out, QString&) {
    noChoice(r);
    noExample(r);
    // --keys is held apart in the Request, so any entry left in fields is a field that desk does
    // not have.
    if (!r.fields.empty())
        throw UsageError(QStringLiteral("desk takes only --keys"));
    if (!r.hasKeys)
        throw UsageError(QStringLiteral("desk needs --keys, such as \"7/0=\""));
    // Every key is checked before any is pressed, so a bad key stops the run before the calculator
    // starts.
    for (QChar k : r.keys)
        if (!BCalcCore::isKey(k))
            throw UsageError(QStringLiteral("\"%1\" is not a key: use 0-9 . ~ + - * / = c").arg(k));
    BCalcCore core;
    for (QChar k : r.keys) {
        // The display is printed after each key, even when the length guard refuses it. The keys
        // "7/0=" print 7, 7, 0 and 0, each right-aligned in 15 characters, since dividing by zero
        // keeps the 0.
        core.press(k);
        out += line(QStringLiteral("displayField"), core.displayText());
    }
    return 0;
}

} // namespace

int runCalc(const QStringList& args, QString& out, QString& err) {
    try {
        Request r = parse(args);
        // --loan and --keys are parsed for every calculator, so here they are refused for the
        // calculators they don't belong to.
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
        // Lease and credit card need no handler of their own beyond simple.
        if (r.panel == QLatin1String("lease")) {
            LCalcCore core;
            return simple(r, core, out);
        }
        if (r.panel == QLatin1String("credit-card")) {
            CCMPCore core;
            return simple(r, core, out);
        }
        if (r.panel == QLatin1String("debt-service"))
            return debtService(r, out, err);
        if (r.panel == QLatin1String("desk"))
            return desk(r, out, err);
        throw UsageError(
            QStringLiteral("no calculator \"%1\"; one of: %2").arg(r.panel, QLatin1String(names)));
    } catch (const UsageError& e) {
        // Output written by the handler that threw is dropped, so a usage error prints nothing to
        // stdout.
        out.clear();
        err += QStringLiteral("quillo calc: ") + e.message + QStringLiteral("\nusage: quillo calc ") +
               QLatin1String(usage) + QLatin1Char('\n');
        // Status 2 marks a usage error, apart from 1 for an alert raised by a core.
        return 2;
    }
}

std::vector<platform::Subcommand> calculatorSubcommands() {
    return {{QStringLiteral("calc"), QLatin1String(usage),
             QStringLiteral("Run a side calculator (%1) and print its fields").arg(QLatin1String(names)),
             [](const QStringList& args) {
                 QString out, err;
                 const int status = runCalc(args, out, err);
                 // Written here rather than through the desktop layer, so the calculators need
                 // nothing beyond Qt Core.
                 std::fputs(out.toUtf8().constData(), stdout);
                 // stdout is flushed before err is written, so the result lines come ahead of any
                 // error text when both streams go to one terminal.
                 std::fflush(stdout);
                 std::fputs(err.toUtf8().constData(), stderr);
                 return status;
             }}};
}

} // namespace quillo
