/*
 * Checks three side calculator cores through their named field tables. It covers the lease core's
 * example figures, a blank term, a negative payment and clearing. It runs the credit-card payoff
 * core over a table of balances, rates and minimums. It checks the debt-service core's ratios,
 * colour wells and tool tips against given limits. Each test drives a core as a panel would, by
 * pressing example, calculate or clear, and then compares the formatted text of its fields.
 */
#include "loan/calculators/ccmpcore.h"
#include "loan/calculators/lcalccore.h"
#include "loan/calculators/tdscalccore.h"

#include "loan/calculators/tests/qstringprint.h"

#include <gtest/gtest.h>

namespace {

TEST(LCalcCore, Example) {
    quillo::LCalcCore c;
    c.exampleButtonPressed();
    const auto& f = c.fields();
    EXPECT_EQ(f["residualValueField"].text(), "10,000.00");
    EXPECT_EQ(f["capitalizedCostField"].text(), "18,800.00");
    EXPECT_EQ(f["adjCapitalizedCostField"].text(), "16,300.00");
    EXPECT_EQ(f["totalDepreciationField"].text(), "6,300.00");
    EXPECT_EQ(f["moneyFactorField"].text(), "0.004167");
    EXPECT_EQ(f["monthlySalesTaxField"].text(), "17.08");
    EXPECT_EQ(f["monthlyLeasePaymentField"].text(), "301.66");
    // Rebuilds the payment from its parts. 0.1 / 24 is the money factor 0.004167. 26300 is the
    // adjusted capitalized cost 16,300 plus the residual 10,000. The 6% terms match the shown tax,
    // since 0.06 × (175 + 109.58) ≈ 17.08. The total is 175 + 116.16 + 10.50 = 301.66.
    EXPECT_NEAR(f["monthlyLeasePaymentField"].doubleValue(), 175 + 26300 * (0.1 / 24) * 1.06 + 175 * 0.06,
                1e-3);
}

TEST(LCalcCore, NoTermLeavesTheFinancePartAndNegativePaymentsShowZero) {
    quillo::LCalcCore c;
    c.exampleButtonPressed();
    // A blank term drops the 175 depreciation part, so only the finance charge with its 6% tax
    // remains: 26300 × 0.1 / 24 × 1.06 ≈ 116.16.
    c.fields()["termField"].setText("");
    c.calculateButtonPressed();
    EXPECT_NEAR(c.fields()["monthlyLeasePaymentField"].doubleValue(), 26300 * (0.1 / 24) * 1.06, 1e-2);
    // A down payment of 40,000 at zero interest drives the payment below zero, and the field shows
    // 0.00 instead of a negative amount.
    c.fields()["downPaymentField"].setText("40000");
    c.fields()["interestRateField"].setText("0");
    c.calculateButtonPressed();
    EXPECT_EQ(c.fields()["monthlyLeasePaymentField"].text(), "0.00");
    c.clearButtonPressed();
    // Clear must empty every field the core names, not just the results.
    for (const QString& name : c.fields().names())
        EXPECT_TRUE(c.fields()[name].isEmpty());
}

// Inputs are given as the text typed into the fields. A negative interest means its total is not
// checked.
struct CardCase {
    const char *owing, *rate, *percent, *minimum;
    const char* payments;
    const char* time;
    double interest;
};

class CCMPCases : public testing::TestWithParam<CardCase> {};

TEST_P(CCMPCases, PaysOffOrStops) {
    const CardCase& k = GetParam();
    quillo::CCMPCore c;
    auto& f = c.fields();
    f["dollarAmountOwingField"].setText(k.owing);
    f["annualInterestRateField"].setText(k.rate);
    f["minimumPaymentPercentField"].setText(k.percent);
    f["dollarMinimumPaymentField"].setText(k.minimum);
    c.calculateButtonPressed();
    EXPECT_EQ(f["numberOfPaymentsField"].text(), k.payments);
    EXPECT_EQ(f["timeToPayOffField"].text(), k.time);
    // Skips the interest check for the case that never pays off, where the total has no meaning.
    if (k.interest >= 0) {
        EXPECT_NEAR(f["totalInterestChargesField"].doubleValue(), k.interest, 0.01);
    }
}

// The second case stops at 20000 payments, which is 1666 × 12 + 8 months. The last case repays 100
// at 0% in ten payments of the 10 minimum.
INSTANTIATE_TEST_SUITE_P(Cards, CCMPCases,
                         testing::Values(CardCase{"2000", "18", "2", "10", "370", "30y 10m", 4931.11},
                                         // The minimum never reaches the interest.
                                         CardCase{"2000", "18", "0", "10", "20000", "1666y 8m", -1},
                                         // Nothing owed still counts the first month.
                                         CardCase{"", "18", "2", "10", "1", "0y 1m", 0},
                                         CardCase{"100", "0", "0", "10", "10", "0y 10m", 0}));

TEST(CCMPCore, ExampleAndClear) {
    quillo::CCMPCore c;
    c.exampleButtonPressed();
    EXPECT_EQ(c.fields()["numberOfPaymentsField"].text(), "370");
    EXPECT_EQ(c.fields()["totalInterestChargesField"].text(), "4,931.11");
    c.clearButtonPressed();
    EXPECT_TRUE(c.fields()["timeToPayOffField"].isEmpty());
    EXPECT_TRUE(c.fields()["dollarAmountOwingField"].isEmpty());
    // Clearing also moves the selection back to the first input, the amount owing.
    EXPECT_EQ(c.selectedField, "dollarAmountOwingField");
}

TEST(TDSCalcCore, ExampleAgainstTheDefaultLimits) {
    // With limits 0.32 and 0.40, the GDS ratio 0.34667 is above its limit and shows red. The TDS
    // ratio 0.39667 is within its limit and shows blue.
    quillo::TDSCalcCore c(0.32f, 0.4f);
    c.exampleButtonPressed();
    const auto& f = c.fields();
    // Both ratios are over the 3,000 gross income: 0.39667 × 3000 = 1190, the total monthly debts,
    // and 0.34667 × 3000 = 1040.
    EXPECT_EQ(f["gdsRatioField"].text(), "0.34667");
    EXPECT_EQ(f["tdsRatioField"].text(), "0.39667");
    EXPECT_EQ(f["totalMonthlyDebtsField"].text(), "1,190.00");
    EXPECT_EQ(f["grossIncomeField"].text(), "3,000.00");
    EXPECT_EQ(c.gdsColour, quillo::WellColour::redColour);
    EXPECT_EQ(c.tdsColour, quillo::WellColour::blueColour);
    EXPECT_EQ(c.gdsToolTip, "Good is 32.00% or less.");
    EXPECT_EQ(c.tdsToolTip, "Good is 40.00% or less.");

    // New limits flip both wells: 0.34667 ≤ 0.35 turns blue and 0.39667 > 0.39 turns red, so the
    // colours follow the current limits at each calculation.
    c.setLimits(0.35f, 0.39f);
    c.calculateButtonPressed();
    EXPECT_EQ(c.gdsColour, quillo::WellColour::blueColour);
    EXPECT_EQ(c.tdsColour, quillo::WellColour::redColour);

    c.clearButtonPressed();
    // Clearing returns both wells to grey as well as emptying the fields.
    EXPECT_EQ(c.gdsColour, quillo::WellColour::lightGray);
    EXPECT_EQ(c.tdsColour, quillo::WellColour::lightGray);
    EXPECT_TRUE(f["gdsRatioField"].isEmpty());
    EXPECT_TRUE(f["wagesField"].isEmpty());
}

TEST(TDSCalcCore, WithoutIncomeTheRatiosAreNotFinite) {
    // Built without limits, unlike the test above.
    quillo::TDSCalcCore c;
    c.exampleButtonPressed();
    c.fields()["wagesField"].setText("");
    c.fields()["otherIncomeField"].setText("");
    c.calculateButtonPressed();
    // Debts over zero income divide to infinity, which shows as text and counts as over any limit.
    EXPECT_EQ(c.fields()["gdsRatioField"].text(), "inf");
    EXPECT_EQ(c.gdsColour, quillo::WellColour::redColour);
    // Nothing at all: 0 / 0 is no ratio, and the well stays grey.
    c.clearButtonPressed();
    c.calculateButtonPressed();
    // The field stays empty instead of showing a ratio.
    EXPECT_TRUE(c.fields()["tdsRatioField"].isEmpty());
    EXPECT_EQ(c.tdsColour, quillo::WellColour::lightGray);
}

} // namespace
