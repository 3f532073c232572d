/*
 * Checks the text reports, the charts and the PDF output built from an inventory's totals. The
 * Reports fixture holds an OutlineDatasource, and each test inserts nodes straight into its root.
 * counted() then reloads the outline, so the totals match the tree before a chart or report reads
 * them. report() runs generateReport into a fresh ReportBuilder that uses the fixture's date
 * format, and returns the plain text.
 */
#include "assets/core/outlinedatasource.h"
#include "assets/core/reports.h"
#include "assets/core/tests/fixture.h"
#include "coreframe/zvcharts.h"

#include <QFile>
#include <QTemporaryDir>

namespace tallymere::test {
namespace {

class Reports : public InventoryTest {
protected:
    // A new builder and schedule source are made on each call, so no text from an earlier call
    // carries over. A failed generateReport is recorded as a non-fatal failure, and whatever text
    // was built is still returned.
    QString report(const QString& choice, const NodePtr& node) {
        ReportBuilder builder(dateFormat);
        DepScheduleDataSource schedule;
        EXPECT_TRUE(generateReport(builder, choice, counted(), node, schedule));
        return builder.plainText();
    }
    // The tests build their trees directly: the totals are counted before they are read.
    const InventoryTotals& counted() {
        // Each call reloads again, so a later all() also sees nodes inserted since the last call.
        // The returned reference points into olds.
        olds.reload();
        return olds.totals();
    }
    const GroupTotals& all() { return counted().all(); }
    OutlineDatasource olds;
};

// A 50-character label is cut to 45 and a 40-character value to 30, and the newline is added. A
// short label is padded the same way, giving 76 characters with the value right-aligned, so the
// line ends in " Lamp\n".
TEST_F(Reports, LinesHaveFixedColumns) {
    const QString line = reportHeading(QString(50, QLatin1Char('L')), QString(40, QLatin1Char('v')));
    EXPECT_EQ(line, QString(45, QLatin1Char('L')) + QString(30, QLatin1Char('v')) + "\n");
    EXPECT_EQ(reportHeading(QStringLiteral("Name:"), QStringLiteral("Lamp")).size(), 76);
    EXPECT_TRUE(
        reportHeading(QStringLiteral("Name:"), QStringLiteral("Lamp")).endsWith(QStringLiteral(" Lamp\n")));
    // "2024" takes five places with its trailing space, and each money value is right-aligned in
    // 20 places, behind 15 spaces. An over-long year and a 22-character value still give 5 + 22 +
    // 20 characters, because the empty third column is padded to 20.
    EXPECT_EQ(tableLine(QStringLiteral("2024"), QStringLiteral("$1.00"), QStringLiteral("$2.00")),
              "2024 " + QString(15, QLatin1Char(' ')) + "$1.00" + QString(15, QLatin1Char(' ')) + "$2.00");
    EXPECT_EQ(tableLine(QStringLiteral("123456"), QString(22, QLatin1Char('x')), QString()).size(),
              5 + 22 + 20);
}

// One group selects the group report and sets only the first flag. One asset selects the asset
// report and sets only the second flag. Several nodes select the summary with both flags off.
TEST_F(Reports, ChoicesFollowTheSelection) {
    ReportChoices c;
    c.shown = QString::fromLatin1(assetChoice);
    c = updateReportSelection(c, {group("G")});
    EXPECT_EQ(c, (ReportChoices{QString::fromLatin1(groupChoice), true, false}));
    c = updateReportSelection(c, {asset("a")});
    EXPECT_EQ(c, (ReportChoices{QString::fromLatin1(assetChoice), false, true}));
    c = updateReportSelection(c, {asset("a"), asset("b")});
    EXPECT_EQ(c, (ReportChoices{QString::fromLatin1(summaryChoice), false, false}));
}

// With no assets both pies are empty. The bar charts still hold five yearly pairs, ending at the
// fake clock's year, with zero values.
TEST_F(Reports, EmptyInventory) {
    EXPECT_TRUE(pieChartAWedges(all()).empty());
    EXPECT_TRUE(pieChartBWedges(all()).empty());
    const auto pairs = barChartAPairs(all());
    ASSERT_EQ(pairs.size(), 5u);
    EXPECT_EQ(pairs.front().pairLabel(), "2020");
    EXPECT_EQ(pairs.back().pairLabel(), "2024");
    EXPECT_EQ(barChartBPairs(all())[4].bar1Value(), 0);
    const QString text = report(QStringLiteral("Summary of Assets"), nullptr);
    // The header shows the fake clock's time together with its UTC offset.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Summary of Assets\n\nGenerated: 2024-01-15 12:00:00 -0500\n")));
    EXPECT_TRUE(text.contains(reportHeading(QStringLiteral("Assets:"), QStringLiteral("0"))));
    // The runs of blank lines are the currency and other totals sections with no fields to list.
    EXPECT_TRUE(text.contains(QStringLiteral("Currency Totals\n\n\n\n\n\nOther Totals\n\n\n\n\n\n")));
}

// One of the three assets is disposed, so the first pie has a current wedge of 2/3 and a Disposed
// wedge, and the first wedge takes chartColor(1). The second pie always has six method wedges.
TEST_F(Reports, ChartsOfAnInventory) {
    auto old = asset("old", 100, 50, true);
    old->setObject(dateValue(day(2014, 1, 1)), key::assetCommencementDate);
    auto fresh = asset("fresh", 10, 10);
    fresh->setObject(Value("Straight Line"), key::assetDepreciationMethod);
    auto legacy = asset("legacy", 1, 1);
    legacy->setObject(Value("Double Declining"), key::assetDepreciationMethod);
    olds.rootNode()->insertChildren({old, fresh, legacy}, 0);
    const auto a = pieChartAWedges(all());
    ASSERT_EQ(a.size(), 2u);
    EXPECT_FLOAT_EQ(a[0].percentage(), 2.0f / 3.0f);
    EXPECT_EQ(a[1].labelString(), "Disposed");
    EXPECT_EQ(a[0].wedgeColor(), chartColor(1));
    const auto b = pieChartBWedges(all());
    ASSERT_EQ(b.size(), 6u);
    EXPECT_FLOAT_EQ(b[0].percentage(), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(b[1].percentage(), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(b[3].percentage(), 0); // the former name counts in no wedge
    const auto bars = barChartAPairs(all());
    // The last year sums the initial values of all three assets, 100 + 10 + 1 = 111.
    EXPECT_DOUBLE_EQ(bars[0].bar1Value(), 100); // only the old asset existed in 2020
    EXPECT_DOUBLE_EQ(bars[4].bar1Value(), 111);
    // The first year of the second bar chart counts the one disposed asset that had already
    // commenced.
    EXPECT_DOUBLE_EQ(barChartBPairs(all())[0].bar2Value(), 1);
    // The rebuild functions fill real chart objects, and their title and set label are checked
    // here.
    ZVPieChart pie;
    clearAndRebuildPieChartA(pie, all());
    EXPECT_EQ(pie.chartTitle(), "Current vs Disposed");
    ZVBarChart bar;
    clearAndRebuildBarChartB(bar, all());
    EXPECT_EQ(bar.barSet2Label(), "Disposed");
}

// Salvage, method and two extra fields are set so that the asset report shows its headings, the
// custom fields and a schedule table with "$" amounts.
TEST_F(Reports, AssetReport) {
    auto a = asset("Press", 1000, 887.5f);
    a->setObject(dateValue(day(2005, 3, 1)), key::assetCommencementDate);
    a->setObject(floatValue(100), key::assetSalvageValue);
    a->setObject(Value("Straight Line"), key::assetDepreciationMethod);
    addField(a, "Insured", Value(false), "BOOL");
    addField(a, "Empty", Value(), "INT");
    olds.rootNode()->insertChild(a, 0);
    const QString text = report(QStringLiteral("Selected Asset"), a);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Press\n")));
    EXPECT_TRUE(
        text.contains(reportHeading(QStringLiteral("Depreciation Convention:"), QStringLiteral("None"))));
    EXPECT_TRUE(text.contains(reportHeading(QStringLiteral("Insured"), QStringLiteral("No"))));
    // A field with a null value gets no line in the asset report.
    EXPECT_FALSE(text.contains(QStringLiteral("Empty ")));
    EXPECT_TRUE(
        text.contains(reportHeading(QStringLiteral("Commencement Date:"), QStringLiteral("01 Mar 2005"))));
    EXPECT_TRUE(
        text.contains(QStringLiteral("Depreciation Schedule\n\nYear\t\t\tDepreciation\t\t\tValue\n\n")));
    EXPECT_TRUE(text.contains(
        tableLine(QStringLiteral("2006"), QStringLiteral("$225.00"), QStringLiteral("$775.00")) + "\n"));

    // Switching the method to "None" removes the whole schedule section from a new report.
    a->setObject(Value("None"), key::assetDepreciationMethod);
    EXPECT_FALSE(
        report(QStringLiteral("Selected Asset"), a).contains(QStringLiteral("Depreciation Schedule")));
}

// G holds only Sub, yet the report counts the two assets and one disposed asset inside Sub.
// Initial minus current is (100 + 50) - (60 + 10) = 80. A CURRENCY field prints "$2.50" and a
// FLOAT field prints ten decimals.
TEST_F(Reports, GroupReportCountsSubgroups) {
    auto a = asset("a", 100, 60);
    addField(a, "Cost", floatValue(2.5f), "CURRENCY");
    addField(a, "Weight", floatValue(1.5f), "FLOAT");
    auto sub = group("Sub", {a, asset("b", 50, 10, true)});
    auto g = group("G", {sub});
    olds.rootNode()->insertChild(g, 0);
    const QString text = report(QStringLiteral("Selected Group"), g);
    EXPECT_TRUE(text.contains(reportHeading(QStringLiteral("Assets in Group:"), QStringLiteral("2"))));
    EXPECT_TRUE(text.contains(reportHeading(QStringLiteral("Disposed Assets:"), QStringLiteral("1"))));
    EXPECT_TRUE(text.contains(reportHeading(QStringLiteral("Cost"), QStringLiteral("$2.50"))));
    EXPECT_TRUE(text.contains(reportHeading(QStringLiteral("Weight"), QStringLiteral("1.5000000000"))));
    EXPECT_TRUE(
        text.contains(reportHeading(QStringLiteral("Initial - Current (Total):"), QStringLiteral("$80.00"))));
    ReportBuilder builder(dateFormat);
    DepScheduleDataSource schedule;
    // Asking for the asset report on a group makes generateReport return false.
    EXPECT_FALSE(generateReport(builder, QStringLiteral("Selected Asset"), counted(), g, schedule));
}

// The PDF goes into a temporary directory that is removed along with dir, and the file must start
// with the PDF signature.
TEST_F(Reports, SavedAsPdf) {
    olds.rootNode()->insertChild(asset("a", 1, 1), 0);
    ReportBuilder builder(dateFormat);
    DepScheduleDataSource schedule;
    ASSERT_TRUE(generateReport(builder, QStringLiteral("Summary of Assets"), counted(), nullptr, schedule));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("summary.pdf"));
    ASSERT_TRUE(saveReportPdf(builder.document(), path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
}

} // namespace
} // namespace tallymere::test
