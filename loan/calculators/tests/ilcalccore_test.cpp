/*
 * Tests the panel that pairs a loan with an investment. calculate solves the loan's one blank
 * field and checks the investment. It then builds one period per payment with the loan balance,
 * the investment balance and their net, plus three chart lines over those periods. A table model
 * shows the periods in four columns and must be reloaded after the core changes.
 */
#include "loan/calculators/ilcalccore.h"

#include "loan/calculators/tests/qstringprint.h"
#include <QAbstractItemModelTester>
#include <cmath>

#include <gtest/gtest.h>

using quillo::ILCalcCore;

namespace {

// Only the loan's principal, period, payment and rate vary. Payments and compounding are 12 a
// year, and the investment is always 1000 at 5 % with a reinvest of 100, compounded 12 times.
void fillLoan(ILCalcCore& c, const char* p, const char* y, const char* a, const char* r) {
    auto& f = c.fields();
    f["lAmountField"].setText(QString::fromLatin1(p));
    f["lPeriodField"].setText(QString::fromLatin1(y));
    f["lPPYField"].setText("12");
    f["lPaymentField"].setText(QString::fromLatin1(a));
    f["lInterestField"].setText(QString::fromLatin1(r));
    f["lTPYICField"].setText("12");
    f["iAmountField"].setText("1000");
    f["iReturnField"].setText("5");
    f["iReinvestField"].setText("100");
    f["iTPYICField"].setText("12");
}

// The example runs 120 monthly periods. The loan ends at or just above 0, and the investment grows
// 1 % a month from 100000 to 100000 × 1.01^120 ≈ 330038.69.
TEST(ILCalcCore, Example) {
    ILCalcCore c;
    ASSERT_FALSE(c.showExample().alert);
    EXPECT_EQ(c.fields()["lPaymentField"].text(), "1,266.76");
    ASSERT_EQ(c.periods().size(), 120u);
    const auto& last = c.periods().back();
    EXPECT_EQ(last.period(), 120);
    EXPECT_GE(last.loanBalance(), 0);
    EXPECT_NEAR(last.loanBalance(), 0, 1e-6);
    EXPECT_NEAR(last.investmentBalance(), 100000 * std::pow(1.01, 120), 1e-6);
    EXPECT_NEAR(last.investmentBalance(), 330038.69, 0.01);
    EXPECT_DOUBLE_EQ(last.netBalance(), last.investmentBalance() - last.loanBalance());
    EXPECT_EQ(c.periods().front().period(), 1);
    // A balance that would fall below 0 is held at 0, and the net is then the investment.
    for (const auto& p : c.periods())
        ASSERT_GE(p.loanBalance(), 0) << p.period();

    ASSERT_EQ(c.chartLines().size(), 3u);
    EXPECT_EQ(c.chartLines()[0].label, "Loan");
    EXPECT_EQ(c.chartLines()[1].label, "Investment");
    EXPECT_EQ(c.chartLines()[2].label, "Net");
    EXPECT_EQ(c.chartLines()[0].red, 0.235);
    EXPECT_EQ(c.chartLines()[2].alpha, 0.6);
    EXPECT_EQ(c.chartLines()[1].values.size(), 120u);
    // objectValue counts from 0, so index 119 is period 120.
    EXPECT_EQ(c.objectValue("investmentBalance", 119), last.investmentBalance());

    // Clearing empties the periods and chart lines along with the fields.
    c.clearFields();
    EXPECT_TRUE(c.periods().empty());
    EXPECT_TRUE(c.chartLines().empty());
    EXPECT_TRUE(c.fields()["lAmountField"].isEmpty());
}

// 10000 over 2.5 years at 6 % gives 30 periods. The payment field keeps its single-precision
// value, but period 1's balance uses the full double payment: 10000 grown by one period's rate,
// less that payment.
TEST(ILCalcCore, SolvedValuesShowInSinglePrecisionButCountInFull) {
    ILCalcCore c;
    fillLoan(c, "10000", "2.5", "", "6");
    ASSERT_FALSE(c.calculate().alert);
    EXPECT_EQ(c.periods().size(), 30u); // 2.5 years of monthly payments
    const double payment = c.calculator().calculatePayment(6, 10000, 2.5, 12, 12);
    EXPECT_EQ(c.fields()["lPaymentField"].doubleValue(), static_cast<double>(static_cast<float>(payment)));
    const double i = c.calculator().interestRatePerPayment(c.calculator().effectiveAnnualRate(12, 0.06), 12);
    EXPECT_DOUBLE_EQ(c.periods()[0].loanBalance(), 10000 * (1 + i) - payment);
}

TEST(ILCalcCore, Alerts) {
    struct Case {
        const char *p, *y, *a, *r, *reinvest;
        const char* message;
    };
    const char* const unsolvable =
        "You may be trying to solve for a value which cannot be solved. See the help documentation.";
    // Every case alerts without a beep and leaves no periods. They are: all four loan fields
    // filled, 490 a month below the 500 of monthly interest, two blanks, an undefined rate, and a
    // blank reinvest.
    for (const Case& k :
         {Case{"1000", "1", "100", "6", "100", "One loan field must be 0 or blank."},
          Case{"100000", "", "490", "6", "100", unsolvable}, Case{"", "", "100", "6", "100", unsolvable},
          // A rate that comes out undefined.
          Case{"100000", "25", "1", "", "100", unsolvable},
          Case{"1000", "1", "", "6", "", "All investment fields must have a value greater than zero."}}) {
        ILCalcCore c;
        fillLoan(c, k.p, k.y, k.a, k.r);
        c.fields()["iReinvestField"].setText(QString::fromLatin1(k.reinvest));
        const auto result = c.calculate();
        ASSERT_TRUE(result.alert) << k.message;
        EXPECT_EQ(result.alert->message, k.message);
        EXPECT_FALSE(result.beep);
        EXPECT_TRUE(c.periods().empty());
    }
    // The investment is checked after the loan was solved and written.
    ILCalcCore c;
    fillLoan(c, "1000", "1", "", "6");
    c.fields()["iReinvestField"].setText("");
    c.calculate();
    // The payment was solved and written before the blank reinvest stopped the calculation.
    EXPECT_FALSE(c.fields()["lPaymentField"].isEmpty());
}

// The tester checks the model's consistency after every change and fails at once. Rows follow the
// core only after reload. The display role formats with grouping and two decimals, while the edit
// role gives the full double.
TEST(ILCalcCore, TableModel) {
    ILCalcCore c;
    quillo::ILCalcPeriodTableModel model(c);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    c.showExample();
    model.reload();
    EXPECT_EQ(model.rowCount(), 120);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Loan Balance");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, quillo::ILCalcPeriodTableModel::identifierRole).toString(),
              "loanBalance");
    EXPECT_EQ(model.data(model.index(0, 0)).toInt(), 1);
    EXPECT_EQ(model.data(model.index(119, 2), Qt::EditRole).toDouble(),
              c.periods().back().investmentBalance());
    EXPECT_EQ(model.data(model.index(119, 2)).toString(), "330,038.69");
    c.clearFields();
    model.reload();
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
