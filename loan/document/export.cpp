// Writing the schedule for other programs: delimited text and an XML property list.
#include "loan/document/exportformats.h"
#include "loan/document/loandocument.h"
#include "loan/document/preferences.h"
#include "platform/cformat.h"
#include "platform/plist/propertylist.h"
#include "platform/services.h"

#include <QDir>

namespace quillo {

namespace {

// The save panel asks for this extension; a name typed without it gets it.
QString withExtension(QString path, const QString& ext) {
    // The check ignores case, so a chosen "Loan.TXT" keeps its name instead of becoming
    // "Loan.TXT.txt". A name like "loan.txt.bak" does not end in the extension, so it still gets
    // ".txt" added.
    if (!path.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive))
        path += QLatin1Char('.') + ext;
    return path;
}

} // namespace

// Writes one line per schedule row and joins the lines with lineEnd, so the last line has no line
// end after it. Each line has nine fields: the payment, the month and year, then seven amounts.
// That makes eight delimiters per line, and with no rows the text is empty.
QString LoanDocument::csvText(const QString& lineEnd, const QString& delimiter) const {
    QString text;
    // Allows about 160 characters per row so the text seldom grows while it is built; this only
    // sets the capacity.
    text.reserve(static_cast<qsizetype>(items_.size()) * 160);
    LocalCalendar& cal = calendar();
    bool first = true;
    for (const AmortItem& row : items_) {
        if (!first)
            text += lineEnd;
        first = false;
        text += platform::plainNumber(row.payment);
        text += delimiter;
        // A row without a date leaves the field empty but still writes the delimiters around it,
        // so the columns after it stay lined up.
        if (row.monthYear)
            text += cal.monthYear(*row.monthYear);
        for (double v : {row.startBalance, row.balance, row.principal, row.interest, row.extra,
                         row.appreciation, row.equity}) {
            text += delimiter;
            text += platform::plainNumber(v);
        }
    }
    return text;
}

// Builds eleven entries whose keys and order are fixed; this is the per-row layout of the XML
// export. The date goes through dateToArchive from the row's monthYearDate().
platform::ArchiveValue LoanDocument::makeDictFromAmortItem(const AmortItem& row) const {
    platform::ArchiveValue::Dictionary d;
    d.reserve(11);
    d.emplace_back("Payment", row.payment);
    d.emplace_back("Date", dateToArchive(row.monthYearDate()));
    d.emplace_back("Starting Balance", row.startBalance);
    d.emplace_back("Ending Balance", row.balance);
    d.emplace_back("Principal", row.principal);
    d.emplace_back("Interest", row.interest);
    d.emplace_back("Extra", row.extra);
    d.emplace_back("Equity", row.equity);
    d.emplace_back("Total Principal", row.totalPrincipal);
    d.emplace_back("Total Interest", row.totalInterest);
    d.emplace_back("Appreciation", row.appreciation);
    return {std::move(d)};
}

// The root always holds "Amortization Data", an array of one dictionary per row. "Loan Details"
// comes before it only when the XMLExportLD preference is on and a record exists, and it is taken
// from the first record.
platform::ArchiveValue LoanDocument::xmlExportRoot() const {
    platform::ArchiveValue::Array rows;
    rows.reserve(items_.size());
    for (const AmortItem& row : items_)
        rows.push_back(makeDictFromAmortItem(row));
    platform::ArchiveValue::Dictionary root;
    if (preferences_.boolForKey(QStringLiteral("XMLExportLD")) && !solvers_.empty()) {
        const SolverFields& s = solvers_.front();
        platform::ArchiveValue::Dictionary details;
        details.emplace_back("Lender", s.ld_Lender.toStdString());
        details.emplace_back("Asset", s.ld_Asset.toStdString());
        details.emplace_back("Account", s.ld_Account.toStdString());
        details.emplace_back("Notes", s.ld_Notes.toStdString());
        root.emplace_back("Loan Details", platform::ArchiveValue(std::move(details)));
    }
    root.emplace_back("Amortization Data", platform::ArchiveValue(std::move(rows)));
    return {std::move(root)};
}

std::string LoanDocument::xmlExportText() const {
    return platform::plist::writeXml(xmlExportRoot());
}

const ExportFormat* exportFormatWithTag(int tag) {
    // A linear search over the five-entry table that returns the first match.
    for (const ExportFormat& f : exportFormats)
        if (f.tag == tag)
            return &f;
    return nullptr;
}

const ExportFormat* exportFormatNamed(const QString& commandName) {
    // The name must match exactly, including case.
    for (const ExportFormat& f : exportFormats)
        if (commandName == QLatin1String(f.commandName))
            return &f;
    return nullptr;
}

QString exportFormatNames() {
    QStringList names;
    for (const ExportFormat& f : exportFormats)
        names << QLatin1String(f.commandName);
    return names.join(QStringLiteral(", "));
}

// The property list form becomes XML text. Every other form becomes delimited text using the
// table's line end and delimiter, encoded as UTF-8.
QByteArray LoanDocument::exportData(const ExportFormat& format) const {
    if (format.isPropertyList())
        return QByteArray::fromStdString(xmlExportText());
    return csvText(QString::fromLatin1(format.lineEnd), QString::fromLatin1(format.delimiter)).toUtf8();
}

// An unknown tag, or XML with no rows, answers a default WriteResult without showing the panel.
// Delimited text with no rows still asks for a file and writes an empty one.
platform::WriteResult LoanDocument::exportButtonPressed(int tag) {
    const ExportFormat* format = exportFormatWithTag(tag);
    // A property list of no rows is not written.
    if (!format || (format->isPropertyList() && items_.empty()))
        return {};
    const QString extension = format->isPropertyList() ? QStringLiteral("xml") : QStringLiteral("txt");
    platform::FilePanel panel;
    panel.title =
        format->isPropertyList() ? QStringLiteral("Export to XML") : QStringLiteral("Export to CSV");
    panel.directory = QDir::homePath();
    panel.fileTypes = QStringList{extension};
    const std::optional<QString> path = platform::Services::panels().savePath(panel);
    if (!path)
        return {};
    // The extension is added after the panel returns, so the file written can have a different
    // name from the one chosen.
    return platform::writeFileAtomically(withExtension(*path, extension), exportData(*format));
}

} // namespace quillo
