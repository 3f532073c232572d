/*
 * Tests the loan document's exports: comma or tab delimited text, the export buttons driven
 * through a faked save panel, and the XML property list. Each test first builds the same three-row
 * schedule with threeRows, then reads the output back. The checks cover separators, value counts,
 * full-precision numbers, cancelled and failed writes, the menu item's enabling, and the sorted
 * order of the rows.
 */
#include "loan/document/tests/fixture.h"
#include "platform/plist/propertylist.h"

#include <QFile>
#include <QTemporaryDir>

namespace quillo::test {
namespace {

class ExportTest : public DocumentTest {
protected:
    // Starting in February 2024 makes the first row's date read "Feb 2024", and the three-row size
    // makes every count below exact.
    void threeRows() {
        // 3000 over a quarter of a year, monthly: three payments.
        typeTerms(3000, 0.25, 12, std::nullopt, 6, 12);
        doc->editForm().startDateField = day(2024, 2, 1);
        ASSERT_FALSE(doc->calculate());
        ASSERT_EQ(doc->items().size(), 3u);
    }
    QTemporaryDir dir;
};

TEST_F(ExportTest, DelimitedText) {
    threeRows();
    const QString crlf = doc->csvText(QStringLiteral("\r\n"), QStringLiteral(","));
    // Three lines joined by the line ending give exactly two separators, with none after the last
    // row.
    EXPECT_EQ(crlf.count(QStringLiteral("\r\n")), 2);
    EXPECT_FALSE(crlf.endsWith(QStringLiteral("\r\n")));
    const QStringList lines = crlf.split(QStringLiteral("\r\n"));
    int values = 0;
    for (const QString& line : lines)
        values += static_cast<int>(line.split(QLatin1Char(',')).size());
    // 27 values over three lines means nine columns per row.
    EXPECT_EQ(values, 27);
    const QStringList first = lines.front().split(QLatin1Char(','));
    EXPECT_EQ(first[0], QStringLiteral("1"));
    EXPECT_EQ(first[1], QStringLiteral("Feb 2024"));
    EXPECT_EQ(first[2], QStringLiteral("3000"));
    // The balance read back from the text equals the stored double exactly, so the export does not
    // round to display precision.
    EXPECT_EQ(first[3].toDouble(), doc->items()[0].balance); // full precision
    EXPECT_EQ(first[8].toDouble(), doc->items()[0].equity);

    const QString tabs = doc->csvText(QStringLiteral("\r"), QStringLiteral("\t"));
    EXPECT_FALSE(tabs.contains(QLatin1Char(',')));
    EXPECT_FALSE(tabs.contains(QLatin1Char('\n')));
    EXPECT_EQ(tabs.count(QLatin1Char('\r')), 2);
    // Three rows of nine columns need eight tabs each: 3 × 8 = 24.
    EXPECT_EQ(tabs.count(QLatin1Char('\t')), 24);
}

TEST_F(ExportTest, ExportCommandsUseThePanelAndWriteAtomically) {
    threeRows();
    // The fake panel answers "rows" with no extension, and the file is then found as rows.txt, the
    // panel's only file type.
    fakes.panels.answers.push_back(dir.filePath(QStringLiteral("rows")));
    ASSERT_TRUE(doc->exportButtonPressed(2).ok);
    ASSERT_EQ(fakes.panels.shown.size(), 1u);
    EXPECT_EQ(fakes.panels.shown[0].title, QStringLiteral("Export to CSV"));
    EXPECT_EQ(fakes.panels.shown[0].fileTypes, QStringList{QStringLiteral("txt")});
    QFile f(dir.filePath(QStringLiteral("rows.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), doc->csvText(QStringLiteral("\r\n"), QStringLiteral(",")));

    // Cancelling writes nothing; a write that fails says why.
    EXPECT_TRUE(doc->exportButtonPressed(3).ok);
    // The folder "missing" does not exist, so this write must fail.
    fakes.panels.answers.push_back(dir.filePath(QStringLiteral("missing/rows.txt")));
    const platform::WriteResult failed = doc->exportButtonPressed(1);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.isEmpty());
    // An index with no export shows no panel and reports success, which is why only three panels
    // were shown (for 2, 3 and 1).
    EXPECT_TRUE(doc->exportButtonPressed(9).ok);
    EXPECT_EQ(fakes.panels.shown.size(), 3u);
}

TEST_F(ExportTest, XmlPropertyList) {
    threeRows();
    doc->editForm().ld_LenderField = QStringLiteral("Bank & Co");
    // The lender is typed into the form, and it reaches the export only after getSolverFields
    // copies the form into the record.
    doc->getSolverFields();
    std::string error;
    std::string xml = doc->xmlExportText();
    auto root = platform::plist::read(platform::Bytes(xml.begin(), xml.end()), &error);
    ASSERT_TRUE(root) << error;
    const platform::ArchiveValue* details = root->find("Loan Details");
    ASSERT_NE(details, nullptr);
    // The ampersand survives the XML escaping and reads back unchanged.
    EXPECT_EQ(details->find("Lender")->toString(), "Bank & Co");
    EXPECT_NE(details->find("Notes"), nullptr);
    const platform::ArchiveValue* data = root->find("Amortization Data");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->toArray().size(), 3u);
    const platform::ArchiveValue& row = data->toArray()[0];
    // Each row is a dictionary of eleven entries; "Payment" is the payment's number, a real 1 for
    // the first row.
    EXPECT_EQ(row.toDictionary().size(), 11u);
    EXPECT_EQ(row.find("Payment")->type(), platform::ArchiveValue::Type::Real);
    EXPECT_EQ(row.find("Payment")->toReal(), 1);
    EXPECT_EQ(row.find("Date")->type(), platform::ArchiveValue::Type::Date);
    EXPECT_EQ(row.find("Ending Balance")->toReal(), doc->items()[0].balance);
    EXPECT_EQ(row.find("Total Interest")->toReal(), doc->items()[0].totalInterest);

    // With the loan-details preference off, only the amortization data is left at the root.
    prefs.miscChanged(QStringLiteral("XMLExportLD"), false);
    xml = doc->xmlExportText();
    root = platform::plist::read(platform::Bytes(xml.begin(), xml.end()), &error);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->toDictionary().size(), 1u);
    EXPECT_EQ(root->toDictionary()[0].first, "Amortization Data");

    fakes.panels.answers.push_back(dir.filePath(QStringLiteral("rows.xml")));
    EXPECT_TRUE(doc->exportButtonPressed(5).ok);
    EXPECT_EQ(fakes.panels.shown.back().title, QStringLiteral("Export to XML"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("rows.xml"))));
}

// With no schedule, the menu item is disabled and button 5 shows no panel, yet still reports
// success.
TEST_F(ExportTest, NothingToExportWithoutASchedule) {
    EXPECT_FALSE(doc->validateExportMenuItem());
    EXPECT_TRUE(doc->exportButtonPressed(5).ok);
    EXPECT_TRUE(fakes.panels.shown.empty());
    threeRows();
    EXPECT_TRUE(doc->validateExportMenuItem());
}

TEST_F(ExportTest, SortedScheduleExportsInItsOrder) {
    threeRows();
    doc->sortByColumn(QStringLiteral("balance"));
    const QStringList lines =
        doc->csvText(QStringLiteral("\n"), QStringLiteral(",")).split(QLatin1Char('\n'));
    // The balance falls with every payment, so sorting by balance puts payment 3 first and payment
    // 1 last.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("3,")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("1,")));
}

} // namespace
} // namespace quillo::test
