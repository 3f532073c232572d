/*
 * Checks the Qt item models that show a solved loan's amortization schedule and its yearly totals,
 * and the helper that picks which schedule columns are printed. Each model test builds its model
 * on the fixture's document and attaches a fatal QAbstractItemModelTester, so any breach of the
 * model contract aborts the test. It then solves the standard loan and calls reload before reading
 * any rows. Edits go through setData, and the test then reads back the recomputed schedule.
 */
#include "loan/document/scheduletablemodel.h"
#include "loan/document/tests/fixture.h"

#include <QAbstractItemModelTester>

namespace quillo::test {
namespace {

class ScheduleModelTest : public DocumentTest {};

TEST_F(ScheduleModelTest, ShowsTheRowsAndTakesExtraAndSkipEdits) {
    AmortTableModel model(doc.get());
    // The tester is attached before solving so that it also watches the changes reload makes to
    // the model.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    solveStandardLoan();
    model.reload();
    // 300 rows is 25 years times 12 payments; there are 13 columns, the same count the default
    // print preferences give.
    ASSERT_EQ(model.rowCount(), 300);
    ASSERT_EQ(model.columnCount(), 13);
    struct Cell {
        const char* column;
        const char* text;
        Qt::Alignment alignment;
    };
    // First-row figures: interest is 100,000 × 0.5 % = 500.00 and principal is the 644.30 payment
    // minus 500.00 = 144.30. Numbers are right-aligned, the date left-aligned and the skip mark
    // centred.
    for (const Cell& c : {Cell{"payment", "1", Qt::AlignRight | Qt::AlignVCenter},
                          Cell{"monthYear", "01 Feb 2024", Qt::AlignLeft | Qt::AlignVCenter},
                          Cell{"startBalance", "100,000.00", Qt::AlignRight | Qt::AlignVCenter},
                          Cell{"interest", "500.00", Qt::AlignRight | Qt::AlignVCenter},
                          Cell{"principal", "144.30", Qt::AlignRight | Qt::AlignVCenter},
                          Cell{"skipPayment", "", Qt::AlignCenter}}) {
        // scheduleColumnOf maps a column key to its index, so the test does not depend on the
        // column order.
        const QModelIndex i = model.index(0, scheduleColumnOf(c.column));
        EXPECT_EQ(model.cellText(0, i.column()), QString::fromLatin1(c.text)) << c.column;
        EXPECT_EQ(model.data(i, Qt::TextAlignmentRole).toInt(), int(c.alignment)) << c.column;
    }
    // The skip column has no title on screen; its tooltip names it.
    const int skip = scheduleColumnOf("skipPayment");
    EXPECT_EQ(model.headerData(skip, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(model.headerData(skip, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Skip"));

    // Only the extra amount and the skip mark are edited; the schedule is recomputed.
    const int extra = scheduleColumnOf("extra");
    EXPECT_TRUE(model.flags(model.index(0, extra)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model.flags(model.index(0, scheduleColumnOf("balance"))).testFlag(Qt::ItemIsEditable));
    // An extra 10,000 on the first payment shortens the loan below 300 rows, and the typed text
    // comes back with grouping and two decimals.
    ASSERT_TRUE(model.setData(model.index(0, extra), QStringLiteral("10,000"), Qt::EditRole));
    EXPECT_LT(model.rowCount(), 300);
    EXPECT_EQ(model.cellText(0, extra), QStringLiteral("10,000.00"));
    // The skip mark is set through CheckStateRole, not EditRole, and the skipped row then charges
    // no interest.
    ASSERT_TRUE(model.setData(model.index(1, skip), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.cellText(1, skip), QStringLiteral("Y"));
    EXPECT_EQ(model.cellText(1, scheduleColumnOf("interest")), QStringLiteral("0.00"));
    // setData returns false for a column that is not editable.
    EXPECT_FALSE(model.setData(model.index(0, scheduleColumnOf("balance")), 5, Qt::EditRole));
}

TEST_F(ScheduleModelTest, PrintedColumnsFollowTheirPreferences) {
    EXPECT_EQ(printedScheduleColumns(prefs).size(), 13);
    // Turning off two print preferences drops exactly those two columns, which leaves 11 titles.
    prefs.miscChanged(QStringLiteral("PrintSkipColumn"), false);
    prefs.miscChanged(QStringLiteral("PrintEstValueColumn"), false);
    QStringList titles;
    for (int c : printedScheduleColumns(prefs))
        titles << QString::fromLatin1(scheduleColumns[c].title);
    EXPECT_EQ(titles.size(), 11);
    EXPECT_FALSE(titles.contains(QStringLiteral("Skip")));
    EXPECT_FALSE(titles.contains(QStringLiteral("Est. Value")));
    // The payment number has no preference and always prints.
    EXPECT_EQ(titles.first(), QStringLiteral("Pmt #"));
}

TEST_F(ScheduleModelTest, YearlyTotals) {
    TotalsTableModel model(doc.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    solveStandardLoan();
    // The totals rows are filled by the document's totals button handler, so it runs before the
    // model is reloaded.
    doc->totalsButtonPressed();
    model.reload();
    ASSERT_EQ(model.rowCount(), 26);
    // Column 0 holds the year; header 3 is the interest column.
    EXPECT_EQ(model.cellText(0, 0), QStringLiteral("2024"));
    EXPECT_EQ(model.cellText(0, 1), QStringLiteral("7,087.31"));
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Interest"));
}

} // namespace
} // namespace quillo::test
