/*
 * Implements the loan document subcommands. Each run function parses its arguments, drives a
 * LoanDocument as the window would, and prints the result. It returns 0 on success, 2 for bad
 * usage, and 1 when a calculation is refused, a document is empty or unreadable, or a file cannot
 * be written. solve fills a fresh document's fields from options and calculates. schedule, report
 * and totals open a file the way the window does, then export or print. info only reads the file,
 * without the open step. documentSubcommands lists all five with their usage lines and summaries.
 */
#include "documentcli.h"

#include "loandocument.h"
#include "platform/cformat.h"
#include "platform/commandline.h"
#include "reportcharts.h"

#include <QDate>
#include <QFile>
#include <cstdio>
#include <map>

namespace quillo {

namespace {

using platform::printErr;
using platform::printOut;

// Options of the form "--name VALUE" (the last one given counts) or "--flag", and positional
// arguments.
struct Parsed {
    // One value per option name, the last one given on the command line.
    std::map<QString, QString> values;
    QStringList flags;
    QStringList positional;
    QString error;
};

// Keeps only the last value from the platform parser's list for each option, so "--rate 5 --rate
// 6" leaves "6". Any parse error is passed through unchanged in error.
Parsed parse(const QStringList& args, const QStringList& valueOptions, const QStringList& flagOptions) {
    std::map<QString, int> counts;
    for (const QString& name : valueOptions)
        counts[name] = 1;
    const platform::ParsedArguments a = platform::parseArguments(args, counts, flagOptions, valueOptions);
    Parsed p{{}, a.flags, a.positional, a.error};
    for (const auto& [name, values] : a.values)
        p.values[name] = values.last();
    return p;
}

// Accepts only the ISO form. An impossible day, such as month 13, gives nothing instead of a
// shifted date.
std::optional<QDate> parseDay(const QString& text) {
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Exit status 2 keeps usage mistakes apart from status 1, which means the work itself failed.
int usage(const QString& message) {
    printErr(message + QLatin1Char('\n'));
    return 2;
}

// Reads a document and does what opening it in the window does.
bool openDocument(LoanDocument& doc, const QString& path) {
    QString error;
    if (!doc.readFromFile(path, &error)) {
        printErr(QStringLiteral("%1: %2\n").arg(path, error));
        return false;
    }
    // Runs the same steps the window runs after loading, so schedule, report and totals see the
    // document as the window would. info leaves this out.
    doc.documentDidOpen();
    return true;
}

int runSolve(const QStringList& args) {
    static const QStringList numberOptions = {
        QStringLiteral("principal"), QStringLiteral("period"),         QStringLiteral("ppy"),
        QStringLiteral("payment"),   QStringLiteral("rate"),           QStringLiteral("tpyic"),
        QStringLiteral("extra"),     QStringLiteral("balloon-period"), QStringLiteral("balloon-payment"),
        QStringLiteral("buy-price"), QStringLiteral("appreciation")};
    QStringList valueOptions = numberOptions;
    // These three options take text, not numbers, and are checked separately below.
    valueOptions << QStringLiteral("start") << QStringLiteral("appreciation-mode") << QStringLiteral("save");
    const Parsed p = parse(args, valueOptions, {QStringLiteral("balloon")});
    if (!p.error.isEmpty())
        return usage(p.error);
    if (!p.positional.isEmpty())
        return usage(QStringLiteral("solve takes no file; use --save FILE."));

    LoanDocument doc;
    // Runs before any option is applied, so any option given overrides what it set.
    doc.setCustomPreferenceFields();
    LoanForm& f = doc.form;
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
    // The whole option text must parse as a number, so "12k" stops with status 2 before anything
    // is calculated. A term left out keeps its field as set above, which is how the term to solve
    // for is left blank.
    for (const auto& [name, field] : fields) {
        auto it = p.values.find(name);
        if (it == p.values.end())
            continue;
        bool ok = false;
        const double v = it->second.toDouble(&ok);
        if (!ok)
            return usage(QStringLiteral("--%1 needs a number, not \"%2\".").arg(name, it->second));
        field->setDouble(v);
    }
    if (auto it = p.values.find(QStringLiteral("start")); it != p.values.end()) {
        const std::optional<QDate> d = parseDay(it->second);
        if (!d)
            return usage(QStringLiteral("--start needs a date as YYYY-MM-DD."));
        // Midnight local time on the parsed day, in the form's date format.
        f.startDateField =
            platform::CalendarDate::fromLocal(d->year(), d->month(), d->day(), 0, 0, 0, 0, f.fieldDateFormat);
    }
    if (auto it = p.values.find(QStringLiteral("appreciation-mode")); it != p.values.end()) {
        if (it->second == QLatin1String("per-year"))
            f.appreciationPM = QStringLiteral("Per Year");
        else if (it->second == QLatin1String("over-loan"))
            f.appreciationPM = QStringLiteral("Over Loan");
        else
            return usage(QStringLiteral("--appreciation-mode is per-year or over-loan."));
    }
    f.isBalloonButton = p.flags.contains(QStringLiteral("balloon"));

    // The history only grows, so its size is recorded first and only the block this calculate
    // appends is printed.
    const qsizetype before = f.historyField.size();
    // A refused calculation prints "TITLE: MESSAGE" and returns before --save, so nothing is
    // written.
    if (const std::optional<LoanAlert> alert = doc.calculate()) {
        printErr(QStringLiteral("%1: %2\n").arg(alert->title, alert->message));
        return 1;
    }
    printOut(f.historyField.mid(before));

    if (auto it = p.values.find(QStringLiteral("save")); it != p.values.end()) {
        const platform::WriteResult r = doc.saveToFile(it->second);
        if (!r) {
            printErr(r.error + QLatin1Char('\n'));
            return 1;
        }
    }
    return 0;
}

int runSchedule(const QStringList& args) {
    const Parsed p = parse(args, {QStringLiteral("format"), QStringLiteral("output")}, {});
    if (!p.error.isEmpty())
        return usage(p.error);
    if (p.positional.size() != 1)
        return usage(QStringLiteral("schedule needs one document."));
    // With no --format, the schedule is comma-separated with CR LF line ends.
    const QString format = p.values.count(QStringLiteral("format")) ? p.values.at(QStringLiteral("format"))
                                                                    : QStringLiteral("csv-crlf");
    static const std::map<QString, std::pair<const char*, const char*>> delimited = {
        {QStringLiteral("csv-cr"), {"\r", ","}},
        {QStringLiteral("csv-crlf"), {"\r\n", ","}},
        {QStringLiteral("tab-cr"), {"\r", "\t"}},
        {QStringLiteral("tab-crlf"), {"\r\n", "\t"}},
    };
    // Any other format name is a usage error, checked before the document is read.
    const bool xml = format == QLatin1String("xml");
    if (!xml && !delimited.count(format))
        return usage(QStringLiteral("--format is one of csv-cr, csv-crlf, tab-cr, tab-crlf, xml."));

    LoanDocument doc;
    if (!openDocument(doc, p.positional.front()))
        return 1;
    QByteArray out;
    if (xml) {
        // XML export refuses a document with no rows, while delimited text is written even when
        // there are no rows.
        if (doc.items.empty()) {
            printErr(QStringLiteral("%1: the document has no schedule.\n").arg(p.positional.front()));
            return 1;
        }
        out = QByteArray::fromStdString(doc.xmlExportText());
    } else {
        const auto& [lineEnd, delimiter] = delimited.at(format);
        out = doc.csvText(QString::fromLatin1(lineEnd), QString::fromLatin1(delimiter)).toUtf8();
    }
    // With --output, the text goes to the file through an atomic write and nothing is printed.
    // Without it, the text goes to stdout.
    if (auto it = p.values.find(QStringLiteral("output")); it != p.values.end()) {
        const platform::WriteResult r = platform::writeFileAtomically(it->second, out);
        if (!r) {
            printErr(r.error + QLatin1Char('\n'));
            return 1;
        }
        return 0;
    }
    printOut(QString::fromUtf8(out));
    return 0;
}

int runReport(const QStringList& args) {
    const Parsed p = parse(args, {QStringLiteral("today"), QStringLiteral("charts")}, {});
    if (!p.error.isEmpty())
        return usage(p.error);
    if (p.positional.size() != 1)
        return usage(QStringLiteral("report needs one document."));
    LoanDocument doc;
    // Set before the document is opened, so the open step already uses this day as today.
    if (auto it = p.values.find(QStringLiteral("today")); it != p.values.end()) {
        const std::optional<QDate> d = parseDay(it->second);
        if (!d)
            return usage(QStringLiteral("--today needs a date as YYYY-MM-DD."));
        doc.setNow(QDateTime(*d, QTime(0, 0)));
    }
    if (!openDocument(doc, p.positional.front()))
        return 1;
    QString out;
    // One "name<TAB>text" line per report field, followed by one line per pie wedge.
    for (const auto& [name, text] : doc.reports.fields)
        out += name + QLatin1Char('\t') + text + QLatin1Char('\n');
    const std::pair<const char*, const std::vector<PieWedge>*> pies[] = {
        {"pieA", &doc.reports.pieA}, {"pieB", &doc.reports.pieB}, {"pieC", &doc.reports.pieC}};
    // Fractions print with six decimals, so a quarter of a pie prints as "0.250000".
    for (const auto& [name, wedges] : pies)
        for (const PieWedge& w : *wedges)
            out += QString::fromLatin1(name) + QLatin1Char('\t') + w.label + QLatin1Char('\t') +
                   QString::fromStdString(platform::cformat("%.6f", static_cast<double>(w.fraction))) +
                   QLatin1Char('\n');
    printOut(out);
    // Charts are written after the text is printed, so a chart failure returns 1 with the text
    // already out.
    if (auto it = p.values.find(QStringLiteral("charts")); it != p.values.end()) {
        QString error;
        if (!writeReportCharts(doc.reports, it->second, &error)) {
            printErr(error + QLatin1Char('\n'));
            return 1;
        }
    }
    return 0;
}

int runTotals(const QStringList& args) {
    const Parsed p = parse(args, {}, {});
    if (!p.error.isEmpty())
        return usage(p.error);
    if (p.positional.size() != 1)
        return usage(QStringLiteral("totals needs one document."));
    LoanDocument doc;
    if (!openDocument(doc, p.positional.front()))
        return 1;
    // Fills totalsArray as pressing the window's Totals button does. Each line is then the year
    // and three sums to two decimals, such as "\t12000.00\t8000.00\t4000.00" after the year.
    doc.totalsButtonPressed();
    QString out;
    for (const TotalsItem& t : doc.totalsArray)
        out +=
            t.totalsYear + QString::fromStdString(platform::cformat(
                               "\t%.2f\t%.2f\t%.2f\n", static_cast<double>(t.totalPayments),
                               static_cast<double>(t.totalInterest), static_cast<double>(t.totalPrincipal)));
    printOut(out);
    return 0;
}

int runInfo(const QStringList& args) {
    const Parsed p = parse(args, {}, {});
    if (!p.error.isEmpty())
        return usage(p.error);
    if (p.positional.size() != 1)
        return usage(QStringLiteral("info needs one document."));
    LoanDocument doc;
    QString error;
    // Reads without the open step, so the fields print as stored in the file.
    if (!doc.readFromFile(p.positional.front(), &error)) {
        printErr(QStringLiteral("%1: %2\n").arg(p.positional.front(), error));
        return 1;
    }
    QString out;
    const SolverFields& s = doc.solver();
    // Prints one "key=text" line for every solver field, then the number of schedule rows.
    for (const SolverFields::Key& k : SolverFields::keys())
        out += QString::fromLatin1(k.name) + QLatin1Char('=') + s.textForKey(k) + QLatin1Char('\n');
    out += QStringLiteral("rows=%1\n").arg(doc.items.size());
    printOut(out);
    return 0;
}

} // namespace

// Each entry gives the name, usage line, summary and run function that the command line dispatches
// on.
std::vector<platform::Subcommand> documentSubcommands() {
    return {
        {QStringLiteral("solve"),
         QStringLiteral(
             "[--principal P] [--period Y] [--ppy N] [--payment A] [--rate R] [--tpyic T] [--extra X] "
             "[--start YYYY-MM-DD] [--balloon] [--balloon-period BT] [--balloon-payment BP] "
             "[--buy-price B] [--appreciation A] [--appreciation-mode per-year|over-loan] [--save FILE]"),
         QStringLiteral("solve a loan for the term left out and print its history block"), runSolve},
        {QStringLiteral("schedule"),
         QStringLiteral("FILE [--format csv-cr|csv-crlf|tab-cr|tab-crlf|xml] [--output OUT]"),
         QStringLiteral("write a loan document's amortization schedule"), runSchedule},
        {QStringLiteral("report"), QStringLiteral("FILE [--today YYYY-MM-DD] [--charts DIR]"),
         QStringLiteral("print the four loan reports and their pie charts"), runReport, true},
        {QStringLiteral("totals"), QStringLiteral("FILE"),
         QStringLiteral("print the yearly totals of a loan"), runTotals},
        {QStringLiteral("info"), QStringLiteral("FILE"),
         QStringLiteral("print every field of a loan document and its number of rows"), runInfo},
    };
}

} // namespace quillo
