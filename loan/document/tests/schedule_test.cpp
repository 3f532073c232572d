/*
 * Tests the amortization rows that LoanDocument builds. The tests cover their values and dates at
 * each payment rate, extra and skipped payments, and a partial recomputation after a row edit
 * matching a full one. They also cover the row cap, the appreciation modes, today's row, sorting
 * and yearly totals. Row edits through setExtraForRow and setSkipPaymentForRow recompute the
 * schedule in place, while a fresh calculate() with the payment cleared discards those marks.
 */
#include "loan/document/tests/fixture.h"

#include <cmath>
#include <ctime>

namespace quillo::test {
namespace {

class ScheduleTest : public DocumentTest {};

// The first row's interest is 100000 × 0.005 = 500, and its principal is 644.3014 − 500 =
// 144.3014. Every later row starts from the balance the row before ended on.
TEST_F(ScheduleTest, StandardLoanRows) {
    solveStandardLoan();
    ASSERT_EQ(doc->items().size(), 300u);
    const AmortItem& first = doc->items().front();
    EXPECT_EQ(first.payment, 1);
    EXPECT_NEAR(first.interest, 500.0, 1e-9);
    EXPECT_NEAR(first.principal, 144.3014, 1e-4);
    EXPECT_EQ(first.startBalance, 100000);
    EXPECT_DOUBLE_EQ(first.paymentPI, first.principal + first.interest);
    EXPECT_EQ(*first.monthYearDate(), day(2024, 2, 1));
    EXPECT_EQ(*doc->items()[1].monthYearDate(), day(2024, 3, 1));
    EXPECT_NEAR(doc->items().back().balance, 0, 1e-6);
    double sumInterest = 0;
    for (size_t i = 0; i < doc->items().size(); ++i) {
        const AmortItem& r = doc->items()[i];
        EXPECT_EQ(r.payment, static_cast<double>(i + 1));
        if (i > 0) {
            EXPECT_EQ(r.startBalance, doc->items()[i - 1].balance);
        }
        EXPECT_DOUBLE_EQ(r.equity, r.appreciation - r.balance);
        // Each row's interest is added as a float because that is how tipx reaches exactly this
        // sum.
        sumInterest += static_cast<float>(r.interest);
    }
    EXPECT_DOUBLE_EQ(doc->figures().tipx, sumInterest);
    EXPECT_NEAR(doc->items().back().totalInterest, 93290.42, 0.01);
    // Principal first exceeds interest at payment 163 of this loan.
    EXPECT_EQ(doc->figures().rowPI, 163);
    EXPECT_LE(doc->items()[161].principal, doc->items()[161].interest);
    EXPECT_GT(doc->items()[162].principal, doc->items()[162].interest);
}

// With 100 extra in every row, the loan ends before row 300. The last row takes only what is owed,
// so its balance is exactly 0 and never negative.
TEST_F(ScheduleTest, ExtraPaymentShortensAndNeverGoesBelowZero) {
    typeTerms(100000, 25, 12, std::nullopt, 6, 12);
    doc->editForm().extraPaymentField = 100;
    ASSERT_FALSE(doc->calculate());
    EXPECT_LT(doc->items().size(), 300u);
    for (size_t i = 0; i < doc->items().size(); ++i) {
        EXPECT_GE(doc->items()[i].balance, 0);
        EXPECT_EQ(doc->items()[i].extra, 100);
        if (i > 0) {
            EXPECT_EQ(doc->items()[i].startBalance, doc->items()[i - 1].balance);
        }
    }
    EXPECT_EQ(doc->items().back().balance, 0);
    // This counts the rows that carry an extra, here one for each row.
    EXPECT_EQ(doc->sumExtraPaymentsMade(), static_cast<int>(doc->items().size()));
}

TEST_F(ScheduleTest, EditingRowsKeepsMarksAndRecomputes) {
    solveStandardLoan();
    // markSaved clears the edited flag, so the skip alone must set it again.
    doc->markSaved();
    const double balanceBefore = doc->items()[10].balance;

    // A skipped payment adds the period's interest and pays nothing; the schedule lengthens.
    doc->setSkipPaymentForRow(10, true);
    EXPECT_TRUE(doc->isDocumentEdited());
    const AmortItem& skipped = doc->items()[10];
    EXPECT_EQ(skipped.principal, 0);
    EXPECT_EQ(skipped.interest, 0);
    // The skipped row adds its 0.5 % interest to the balance and shows no principal or interest,
    // so the loan runs past 300 rows.
    EXPECT_NEAR(skipped.startBalance, doc->items()[9].balance * 1.005, 1e-6);
    EXPECT_NEAR(skipped.balance, skipped.startBalance, 1e-9);
    EXPECT_GT(skipped.balance, balanceBefore);
    EXPECT_GT(doc->items().size(), 300u);
    EXPECT_EQ(doc->sumSkippedPayments(), 1);

    // A negative extra is stored as 0 and changes nothing.
    const size_t rows = doc->items().size();
    // A negative extra is stored as 0, and the row count stays the same.
    doc->setExtraForRow(20, -75);
    EXPECT_EQ(doc->items()[20].extra, 0);
    EXPECT_EQ(doc->items().size(), rows);

    // Extra payments are kept to single precision and shorten the schedule.
    doc->setExtraForRow(20, 1000.123456789);
    EXPECT_EQ(doc->items()[20].extra, static_cast<double>(1000.123456789f));
    EXPECT_LT(doc->items().size(), rows);
    EXPECT_EQ(doc->sumExtraPaymentsMade(), 1);
    EXPECT_FLOAT_EQ(doc->sumExtraPayments(), 1000.12f);
    // The form's total reads "N Payments" for the current number of rows.
    EXPECT_EQ(doc->form().totalPayments, QStringLiteral("%1 Payments").arg(doc->items().size()));
    EXPECT_TRUE(doc->items()[10].skipPayment);
    EXPECT_EQ(doc->items().back().balance, 0);

    // A fresh calculation discards the marks.
    doc->editForm().paymentField.clear();
    ASSERT_FALSE(doc->calculate());
    EXPECT_EQ(doc->items().size(), 300u);
    EXPECT_EQ(doc->sumSkippedPayments(), 0);
}

// An edit recomputes only from the edited row on while nothing else the rows follow from has
// changed; the rows, figures and reports must be those of recomputing the whole schedule.
TEST_F(ScheduleTest, AnEditGivesTheRowsOfAWholeRecomputation) {
    typeTerms(100000, 25, 12, std::nullopt, 6, 12);
    doc->editForm().appreciationField = 3;
    doc->editForm().appreciationPM = QStringLiteral("Per Year");
    ASSERT_FALSE(doc->calculate());
    // Each check snapshots the rows, rowPI, tipx and the report fields. It then recomputes every
    // row with populateItemsAfterExtraPayment() and no argument, and requires identical results.
    auto expectWhole = [&](const char* step) {
        SCOPED_TRACE(step);
        const std::vector<AmortItem> rows = doc->items();
        const int rowPI = doc->figures().rowPI;
        const double tipx = doc->figures().tipx;
        const auto shown = doc->reports().fields;
        doc->populateItemsAfterExtraPayment(); // nothing edited since: every row again
        EXPECT_EQ(doc->items(), rows);
        EXPECT_EQ(doc->figures().rowPI, rowPI);
        EXPECT_EQ(doc->figures().tipx, tipx);
        EXPECT_EQ(doc->reports().fields, shown);
    };
    doc->setExtraForRow(50, 500);
    expectWhole("the first edit");
    doc->setSkipPaymentForRow(120, true);
    expectWhole("a skipped payment after it");
    doc->setExtraForRow(10, 2000);
    expectWhole("an edit before the earlier ones");
    doc->setExtraForRow(170, 20);
    doc->setExtraForRow(160, 30);
    expectWhole("two edits, the later row first");
    // Appreciation and start date are changed in the form without calculate(). The next edit must
    // still recompute from the first row, because every row depends on these.
    doc->editForm().appreciationField = 7;
    doc->setExtraForRow(200, 100);
    expectWhole("a changed appreciation");
    doc->editForm().startDateField = day(2025, 3, 31);
    doc->setExtraForRow(30, 40);
    expectWhole("a changed start date");
    doc->setExtraForRow(static_cast<int>(doc->items().size()) - 1, 50);
    expectWhole("the last row");
    doc->setSkipPaymentForRow(static_cast<int>(doc->items().size()) - 2, true);
    expectWhole("a skip that adds rows");
    // An extra of 1e6 in row 5 pays the loan off, leaving six rows, and setting it back to 0
    // restores the long schedule.
    doc->setExtraForRow(5, 1e6);
    EXPECT_EQ(doc->items().size(), 6u);
    expectWhole("an extra that pays the loan off");
    doc->setExtraForRow(5, 0);
    EXPECT_GT(doc->items().size(), 200u);
    expectWhole("and typed away again");
    EXPECT_TRUE(doc->sortByColumn(QStringLiteral("balance")));
    doc->setExtraForRow(3, 10);
    expectWhole("an edit in a sorted schedule");
}

// A payment rate of 4 a year steps 365 × 86400 / 4 = 7884000 seconds, and 360 a year steps 365 ×
// 86400 / 360 = 87600 seconds. Rates of 12, 2 and 1 step by 1, 6 and 12 calendar months.
TEST_F(ScheduleTest, RowDatesForEveryPaymentRate) {
    struct Case {
        double ppy;
        qint64 stepSeconds; // 0: calendar months
        int months;
    };
    const Case cases[] = {
        {26, 14 * 86400, 0}, {52, 7 * 86400, 0}, {4, 7884000, 0}, {365, 86400, 0},
        {360, 87600, 0},     {12, 0, 1},         {2, 0, 6},       {1, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ppy);
        LoanDocument d(prefs);
        d.editForm().principalField = 10000;
        d.editForm().periodField = 2;
        d.editForm().paymentsPerYearField = c.ppy;
        d.editForm().interestRateField = 5;
        d.editForm().tpyicField = 12;
        // A day in summer, away from the daylight-saving changes.
        d.editForm().startDateField = day(2024, 6, 3);
        ASSERT_FALSE(d.calculate());
        ASSERT_GE(d.items().size(), 2u);
        const platform::CalendarDate a = *d.items()[0].monthYearDate();
        const platform::CalendarDate b = *d.items()[1].monthYearDate();
        if (c.stepSeconds) {
            EXPECT_EQ(b.msecsSinceEpoch() - a.msecsSinceEpoch(), c.stepSeconds * 1000);
        } else {
            EXPECT_EQ(b, a.dateByAdding(0, c.months, 0));
        }
    }
}

// In zones with a spring change in March, a fixed 14 × 86400 seconds would move the second row off
// midnight. The row must keep the wall-clock time instead.
TEST_F(ScheduleTest, BiweeklyDatesKeepTheWallClockAcrossDaylightSaving) {
    typeTerms(10000, 1, 26, std::nullopt, 5, 12);
    doc->editForm().startDateField = day(2024, 3, 1);
    ASSERT_FALSE(doc->calculate());
    EXPECT_EQ(doc->items()[1].monthYearDate()->toString(QStringLiteral("%Y-%m-%d %H:%M")),
              QStringLiteral("2024-03-15 00:00"));
}

// The system's time zone can change while the program runs: the next schedule follows it.
TEST_F(ScheduleTest, ANewScheduleFollowsAChangedTimeZone) {
    typeTerms(10000, 2, 12, std::nullopt, 5, 12);
    doc->editForm().startDateField = day(2024, 1, 15);
    ASSERT_FALSE(doc->calculate());
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    // populateItems reuses the figures of the last calculate(). Every row must then be a whole
    // number of months after the first in the new zone.
    doc->populateItems();
    const platform::CalendarDate start = *doc->items()[0].monthYearDate();
    for (size_t i = 0; i < doc->items().size(); ++i)
        EXPECT_EQ(*doc->items()[i].monthYearDate(), start.dateByAdding(0, static_cast<int>(i), 0))
            << "row " << i;
    qputenv("TZ", saved);
    tzset();
}

// Weekly interest is 0.5 % of 100000, which is 500, more than the payment of 100. The balance
// grows until the cap stops the schedule. With no start date the rows carry no monthYear, and the
// partial recomputation from row 0 keeps the same cap.
TEST_F(ScheduleTest, RowCapAndUndatedRows) {
    // A payment below the interest never pays the loan off: the schedule stops at 20001 rows.
    doc->editForm().startDateField.reset();
    LoanDocument::Figures figures;
    figures.p = 100000;
    figures.pmt = 100;
    figures.irpp = 0.5;
    figures.ppy = 52;
    figures.n = 1000;
    doc->setFigures(figures);
    doc->populateItems();
    ASSERT_EQ(doc->items().size(), 20001u);
    EXPECT_FALSE(doc->items().front().monthYear);
    EXPECT_GT(doc->items().back().balance, 100000);
    doc->populateItemsAfterExtraPayment(0);
    EXPECT_EQ(doc->items().size(), 20001u);
}

// "Per Year" grows by 5 % a year, giving 105000 after 12 rows. "Over Loan" spreads 5 % over the
// 120 rows: 100000 + 5000 × 12 / 120 = 100500. An empty mode leaves the value unchanged.
TEST_F(ScheduleTest, AppreciationModes) {
    struct Case {
        const char* mode;
        double expected12; // value at row 12 of a 100000 loan, 10 years monthly, 5 %
    };
    const Case cases[] = {
        {"Per Year", 105000}, {"Over Loan", 100000 + 100000 * 0.05 * 12 / 120}, {"", 100000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        LoanDocument d(prefs);
        d.editForm().principalField = 100000;
        d.editForm().periodField = 10;
        d.editForm().paymentsPerYearField = 12;
        d.editForm().interestRateField = 6;
        d.editForm().tpyicField = 12;
        d.editForm().appreciationField = 5;
        d.editForm().appreciationPM = QString::fromLatin1(c.mode);
        ASSERT_FALSE(d.calculate());
        EXPECT_NEAR(d.items()[11].appreciation, c.expected12, 1e-6);
    }
    // The buy price is the base when it is larger than the principal.
    typeTerms(100000, 10, 12, std::nullopt, 6, 12);
    doc->editForm().buyPriceField = 150000;
    doc->editForm().appreciationField = 0;
    ASSERT_FALSE(doc->calculate());
    EXPECT_EQ(doc->items().front().appreciation, 150000);
    EXPECT_NEAR(doc->getMaxEquity(), 150000, 1e-6);

    // Recomputing over the rows without a known mode chooses "Per Year" in the window and record.
    doc->editForm().appreciationPM = QStringLiteral("Sometimes");
    doc->populateItemsAfterExtraPayment(0);
    EXPECT_EQ(doc->form().appreciationPM, QStringLiteral("Per Year"));
    EXPECT_EQ(doc->solver().appreciationPM, QStringLiteral("Per Year"));
}

TEST_F(ScheduleTest, TodaysRowAndItsFigures) {
    solveStandardLoan(); // first payment 2024-02-01, the clock stands at 2024-01-15
    // Before the first payment, today's row is row 0 and its own balance and principal are
    // reported.
    EXPECT_EQ(doc->getTodaysAmortItemNumber(), 0);
    EXPECT_EQ(doc->getBalanceForToday(), doc->items()[0].balance);
    EXPECT_EQ(doc->getPrincipalPmtForToday(), doc->items()[0].principal);

    fakes.clock.time = QDateTime(QDate(2025, 6, 10), QTime(9, 0));
    // The first row dated now or later is July 2025 (row index 17); today's row is the one before.
    EXPECT_EQ(doc->getTodaysAmortItemNumber(), 16);
    EXPECT_EQ(doc->getBalanceForToday(), doc->items()[17].balance);

    // Past the last payment, today's row is the last one, 299, and the balance and principal for
    // today are both 0.
    fakes.clock.time = QDateTime(QDate(2060, 1, 1), QTime(9, 0));
    EXPECT_EQ(doc->getTodaysAmortItemNumber(), 299);
    EXPECT_EQ(doc->getBalanceForToday(), 0);
    EXPECT_EQ(doc->getPrincipalPmtForToday(), 0);

    // A document with no rows answers 0 instead of reading past an empty list.
    LoanDocument empty(prefs);
    EXPECT_EQ(empty.getTodaysAmortItemNumber(), 0);
    EXPECT_EQ(empty.getMaxEquity(), 0);
}

// Columns sort ascending, so the paid-off row with a balance of 0 comes first.
TEST_F(ScheduleTest, SortingByColumns) {
    solveStandardLoan();
    doc->setExtraForRow(5, 500);
    EXPECT_TRUE(doc->sortByColumn(QStringLiteral("balance")));
    for (size_t i = 1; i < doc->items().size(); ++i)
        EXPECT_LE(doc->items()[i - 1].balance, doc->items()[i].balance);
    EXPECT_EQ(doc->items().front().balance, 0);
    // A second click on the same column neither sorts again nor reverses.
    EXPECT_FALSE(doc->sortByColumn(QStringLiteral("balance")));
    EXPECT_EQ(doc->items().front().balance, 0);
    // A different column sorts again: the single extra of 500 ends up last.
    EXPECT_TRUE(doc->sortByColumn(QStringLiteral("extra")));
    EXPECT_EQ(doc->items().back().extra, 500);
    // An edit recomputes the rows in their order and forgets the sorted column: the same column
    // sorts them again.
    doc->setExtraForRow(0, 1000);
    EXPECT_TRUE(doc->sortByColumn(QStringLiteral("extra")));
    EXPECT_EQ(doc->items().back().extra, 1000);
    // Sorting by monthYear brings back payment order.
    EXPECT_TRUE(doc->sortByColumn(QStringLiteral("monthYear")));
    EXPECT_EQ(doc->items().front().payment, 1);
    // Each of these column names has a comparison, and an unknown name returns nullptr.
    for (const char* column : {"payment", "startBalance", "principal", "interest", "appreciation", "equity",
                               "totalPrincipal", "totalInterest", "skipPayment", "paymentPI"})
        EXPECT_NE(AmortItem::comparisonNamed(QString::fromLatin1(column)), nullptr) << column;
    EXPECT_EQ(AmortItem::comparisonNamed(QStringLiteral("nothing")), nullptr);
}

// Marks placed by row position in a balance-sorted schedule must land on the same payments as in
// an unsorted copy. Rows are found by payment number, and each row is compared with the plain row
// at index payment − 1.
TEST_F(ScheduleTest, MarksStayWithTheirPeriodsInASortedSchedule) {
    solveStandardLoan();
    LoanDocument plain(prefs);
    plain.editForm() = doc->form();
    plain.editForm().paymentField.clear();
    ASSERT_FALSE(plain.calculate());
    plain.setExtraForRow(9, 5000);
    plain.setSkipPaymentForRow(19, true);

    doc->sortByColumn(QStringLiteral("balance")); // payment 300 first, payment 1 last
    auto rowOf = [&](int payment) {
        for (size_t i = 0; i < doc->items().size(); ++i)
            if (doc->items()[i].payment == payment)
                return static_cast<int>(i);
        return -1;
    };
    doc->setExtraForRow(rowOf(10), 5000);
    doc->setSkipPaymentForRow(rowOf(20), true);
    // The list keeps its sorted order; each period has the figures of the unsorted schedule.
    EXPECT_NE(doc->items().front().payment, 1);
    ASSERT_EQ(doc->items().size(), plain.items().size());
    for (const AmortItem& row : doc->items()) {
        const AmortItem& same = plain.items()[static_cast<size_t>(row.payment) - 1];
        EXPECT_EQ(row.balance, same.balance) << row.payment;
        EXPECT_EQ(row.extra, same.extra) << row.payment;
        EXPECT_EQ(row.skipPayment, same.skipPayment) << row.payment;
    }
    EXPECT_EQ(doc->figures().tipx, plain.figures().tipx);
}

// The schedule runs from February 2024, so 2024 holds 11 payments, 1 February to 1 December. Rows
// run to January 2049, which gives one totals row for each calendar year from 2024 through 2049.
TEST_F(ScheduleTest, YearlyTotals) {
    solveStandardLoan(); // February 2024 to January 2049
    doc->setSkipPaymentForRow(0, true);
    doc->totalsButtonPressed();
    ASSERT_FALSE(doc->totalsArray().empty());
    EXPECT_EQ(doc->totalsArray().front().totalsYear, QStringLiteral("2024"));
    // Eleven payments in 2024; the skipped one still counts the regular payment.
    EXPECT_FLOAT_EQ(doc->totalsArray().front().totalPayments, static_cast<float>(doc->figures().pmt) * 11);
    float principal = 0;
    for (size_t i = 0; i < 11; ++i)
        principal += static_cast<float>(doc->items()[i].principal);
    EXPECT_FLOAT_EQ(doc->totalsArray().front().totalPrincipal, principal);
    // The last year, with its few rows, still gets a row.
    const int lastYear = doc->items().back().monthYearDate()->year();
    EXPECT_EQ(doc->totalsArray().back().totalsYear, QString::number(lastYear));
    EXPECT_EQ(doc->totalsArray().size(), static_cast<size_t>(lastYear - 2024 + 1));

    // A document without rows still gets one totals row, for the clock's year.
    LoanDocument empty(prefs);
    empty.totalsButtonPressed();
    ASSERT_EQ(empty.totalsArray().size(), 1u);
    EXPECT_EQ(empty.totalsArray().front().totalsYear, QStringLiteral("2024"));
}

} // namespace
} // namespace quillo::test
