/*
 * Tests the debt consolidator. Up to eight debt rows each take a payment, a balance and a rate,
 * and receive a payoff period and total interest. The dt_ fields hold their totals and the
 * balance-weighted rate. One consolidated loan is then solved for either its payment or its
 * period, and texts compare it with the debts. Three pairs of bars scale so the larger of each
 * pair is 100.
 */
#include "loan/calculators/debtconsolidatorcore.h"

#include "finance/zvloanfunctions.h"
#include "platform/cformat.h"

#include "loan/calculators/tests/qstringprint.h"

#include <gtest/gtest.h>

using quillo::DebtConsolidatorCore;

namespace {

// Row field names come only from rowField, so the tests build the same names the core uses.
QString row(int k, const char* column) {
    return DebtConsolidatorCore::rowField(k, column);
}

// Types a debt into row k: its payment, balance and rate; an empty text leaves its field blank.
void typeDebt(quillo::PanelFields& f, int k, const char* payment, const char* balance, const char* interest) {
    for (const auto& [column, text] :
         {std::pair{"Payment", payment}, {"Balance", balance}, {"Interest", interest}})
        if (*text)
            f[row(k, column)].setText(QString::fromLatin1(text));
}

TEST(DebtConsolidator, ExampleOnAnEmptyPanel) {
    DebtConsolidatorCore c("$");
    const auto result = c.showExample();
    ASSERT_FALSE(result.alert);
    const auto& f = c.fields();
    EXPECT_EQ(f["dt_BalanceField"].text(), "16,300.00");
    EXPECT_EQ(f["dt_PaymentField"].text(), "410.00");
    EXPECT_EQ(f["principalField"].doubleValue(), 16300);
    // The payment field holds the library's full double result, while the comparison text shows it
    // with the currency symbol and two decimals.
    const double payment = zv::ZVLoanFunctions().calculatePayment(6, 16300, 15, 12, 12);
    EXPECT_DOUBLE_EQ(f["paymentsField"].doubleValue(), payment);
    EXPECT_EQ(f["consPaymentsField"].text(), platform::format("$%.2f", payment));
    EXPECT_EQ(f["debtsPaymentsField"].text(), "$410.00");
    EXPECT_EQ(f["consTimeField"].text(), "15.00 yrs");
    EXPECT_TRUE(f["debtsTimeField"].text().endsWith(" yrs"));

    // Every debt of the example pays off; the rows left empty stay empty.
    for (int k : {1, 2, 3, 4, 7}) {
        EXPECT_GT(f[row(k, "Period")].doubleValue(), 0) << k;
        EXPECT_GT(f[row(k, "TI")].doubleValue(), 0) << k;
    }
    for (int k : {5, 6, 8})
        EXPECT_TRUE(f[row(k, "Period")].isEmpty()) << k;
    // Row 1: 1400 at 6.3 % paid 55 a month.
    const double y1 = zv::ZVLoanFunctions().calculateTerm(6.3f, 55, 1400, 12, 12);
    EXPECT_DOUBLE_EQ(f[row(1, "Period")].doubleValue(), y1);
    EXPECT_DOUBLE_EQ(f[row(1, "TI")].doubleValue(), 12 * 55 * y1 - 1400);

    // Weighted by balance: (1400*6.3 + 2400*9 + 500*2.8 + 3000*18.8 + 9000*14.5) / 16300.
    EXPECT_NEAR(f["dt_InterestField"].doubleValue(), 218720.0 / 16300, 1e-4);

    // For each comparison pair, the larger bar is exactly 100 and the smaller is a positive share
    // of it.
    for (auto [debts, cons] :
         {std::pair{"debtsTimePI", "consTimePI"}, std::pair{"debtsPaymentsPI", "consPaymentsPI"},
          std::pair{"debtsInterestPI", "consInterestPI"}}) {
        const double a = c.bar(QLatin1String(debts)), b = c.bar(QLatin1String(cons));
        EXPECT_DOUBLE_EQ(std::max(a, b), 100) << debts;
        EXPECT_GT(std::min(a, b), 0) << debts;
    }
}

// Row 2 has no balance, so its typed period stays and its total interest stays empty. Its 40 still
// counts in the total payment of 140. The balance, the weighted rate and the list of balance and
// rate entries all come from row 1 alone.
TEST(DebtConsolidator, ARowWithoutBalanceTakesNoPart) {
    DebtConsolidatorCore c("$");
    auto& f = c.fields();
    typeDebt(f, 1, "100", "5000", "10");
    typeDebt(f, 2, "40", "", "20");
    f[row(2, "Period")].setText("left");
    f["interestField"].setText("6");
    f["periodField"].setText("5");
    ASSERT_FALSE(c.calculate().alert);
    EXPECT_EQ(f[row(2, "Period")].text(), "left");
    EXPECT_TRUE(f[row(2, "TI")].isEmpty());
    EXPECT_EQ(f["dt_PaymentField"].doubleValue(), 140);
    EXPECT_EQ(f["dt_BalanceField"].doubleValue(), 5000);
    EXPECT_NEAR(f["dt_InterestField"].doubleValue(), 10, 1e-6);
    EXPECT_EQ(c.getArrayOfBalanceInterestDicts().size(), 1u);
}

// Both fields filled, both blank, and "0" with "-1" all raise the same alert. The alert comes only
// after the rows were computed: row 1's period and the balance total are written, but the weighted
// rate is not, and both typed texts are left as they were.
TEST(DebtConsolidator, PaymentAndPeriodBothOrNeitherAlertAfterTheRows) {
    for (auto [payment, period] : {std::pair{"200", "5"}, std::pair{"", ""}, std::pair{"0", "-1"}}) {
        DebtConsolidatorCore c("$");
        auto& f = c.fields();
        typeDebt(f, 1, "100", "5000", "10");
        f["interestField"].setText("6");
        f["paymentsField"].setText(QString::fromLatin1(payment));
        f["periodField"].setText(QString::fromLatin1(period));
        const auto result = c.calculate();
        ASSERT_TRUE(result.alert);
        EXPECT_EQ(result.alert->title, "Oops!");
        EXPECT_TRUE(result.alert->message.startsWith("Either the payment or the period field must be blank"));
        EXPECT_EQ(f["paymentsField"].text(), QString::fromLatin1(payment));
        EXPECT_EQ(f["periodField"].text(), QString::fromLatin1(period));
        EXPECT_TRUE(f["dt_InterestField"].isEmpty());
        EXPECT_FALSE(f[row(1, "Period")].isEmpty());
        EXPECT_EQ(f["dt_BalanceField"].text(), "5,000.00");
    }
}

// Row 1 pays 100 against about 150 of monthly interest and row 2 pays nothing, so neither gets a
// period or a total interest. The total interest is then row 3's alone.
TEST(DebtConsolidator, DebtsThatNeverPayOffShowNoPeriodOrInterest) {
    DebtConsolidatorCore c("$");
    auto& f = c.fields();
    // 10000 at 18 % costs about 150 a month in interest alone.
    typeDebt(f, 1, "100", "10000", "18");
    // No payment at all.
    typeDebt(f, 2, "", "2000", "5");
    typeDebt(f, 3, "100", "1000", "5");
    f["interestField"].setText("6");
    f["periodField"].setText("10");
    ASSERT_FALSE(c.calculate().alert);
    for (int k : {1, 2}) {
        EXPECT_TRUE(f[row(k, "Period")].isEmpty()) << k;
        EXPECT_TRUE(f[row(k, "TI")].isEmpty()) << k;
    }
    EXPECT_FALSE(f[row(3, "Period")].isEmpty());
    EXPECT_EQ(f["dt_TIField"].doubleValue(), f[row(3, "TI")].floatValue());
    // Together the debts pay 200 a month against about 160 of interest, so they do end.
    EXPECT_TRUE(f["debtsTimeField"].text().endsWith(" yrs"));
}

// At 12 %, 10000 accrues 100 a month, so 50 a month never pays it off. The period, time and
// interest of the consolidation stay empty and its bars drop to 0, while the debts' time bar is
// 100.
TEST(DebtConsolidator, AConsolidationPaymentBelowTheInterestLeavesThePeriodUnknown) {
    DebtConsolidatorCore c("$");
    auto& f = c.fields();
    typeDebt(f, 1, "300", "10000", "8");
    f["interestField"].setText("12");
    f["paymentsField"].setText("50");
    ASSERT_FALSE(c.calculate().alert);
    EXPECT_TRUE(f["periodField"].isEmpty());
    EXPECT_TRUE(f["consTimeField"].isEmpty());
    EXPECT_TRUE(f["consInterestField"].isEmpty());
    EXPECT_EQ(c.bar("consTimePI"), 0);
    EXPECT_EQ(c.bar("debtsTimePI"), 100);
    EXPECT_EQ(c.bar("consInterestPI"), 0);
    EXPECT_EQ(f["consPaymentsField"].text(), "$50.00");
}

// After clearing, payments and compounding per year go back to 12, and the comparison texts read
// zero in their units, here with the euro symbol.
TEST(DebtConsolidator, ClearLeavesNoPeriodsAndZeroTexts) {
    DebtConsolidatorCore c("€");
    c.showExample();
    c.clearFields();
    const auto& f = c.fields();
    for (int k = 1; k <= 8; ++k)
        EXPECT_TRUE(f[row(k, "Period")].isEmpty());
    EXPECT_TRUE(f["dt_BalanceField"].isEmpty());
    EXPECT_TRUE(f["periodField"].isEmpty());
    EXPECT_EQ(f["ppyField"].text(), "12");
    EXPECT_EQ(f["tpyicField"].text(), "12");
    EXPECT_EQ(f["debtsTimeField"].text(), "0.00 yrs");
    EXPECT_EQ(f["consInterestField"].text(), "€0.00");
    EXPECT_EQ(c.bar("debtsPaymentsPI"), 0);
}

} // namespace
