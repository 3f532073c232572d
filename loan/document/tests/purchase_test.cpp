/*
 * Tests the purchase side of LoanDocument. The deposit menu, the deposit, the buy price and the
 * loan costs feed the principal, and mortgage insurance is taken from loan-to-value bands. The
 * tests also cover estimated PITI and the pre-qualification panel with its transfer into the loan
 * terms. Each test writes fields through editForm() and then calls the matching handler, which
 * recomputes the fields that depend on them.
 */
#include "loan/document/tests/fixture.h"

namespace quillo::test {
namespace {

class PurchaseTest : public DocumentTest {};

TEST_F(PurchaseTest, DepositMenuInsuranceAndLoanCosts) {
    LoanForm& f = doc->editForm();
    // The worked sequence: a 10% deposit of 200000 is 20000, leaving a loan of 180000. Its premium
    // is 3600, so the principal is 180000 + 3600 = 183600.
    f.buyPriceField = 200000;
    f.insuranceCalculateButton = true;
    f.depositPM = QStringLiteral("10%");
    doc->depositPMChanged();
    EXPECT_EQ(f.depositField.doubleValue(), 20000);
    EXPECT_FLOAT_EQ(f.mortgageInsuranceField.floatValue(), 3600); // band 5: 2 % of 180000
    EXPECT_EQ(f.principalField.doubleValue(), 183600);
    // Loan costs are added on top: 183600 + 1500 = 185100.
    f.loanCostsField = 1500;
    doc->loanCostsFieldChanged();
    EXPECT_EQ(f.principalField.doubleValue(), 185100);

    // A deposit as small as 0.001 is cleared and the menu returns to "Down". The whole price is
    // then borrowed with no premium, so the principal is 200000 + 1500 = 201500.
    f.depositField = 0.001;
    doc->depositFieldChanged();
    EXPECT_TRUE(f.depositField.isEmpty());
    EXPECT_EQ(f.depositPM, QStringLiteral("Down"));
    EXPECT_EQ(f.mortgageInsuranceField.isEmpty(), true); // band 7 has no premium
    EXPECT_EQ(f.principalField.doubleValue(), 201500);

    // A buy price this small is cleared without recomputing the principal.
    f.buyPriceField = 0.001;
    doc->buyPriceFieldChanged();
    EXPECT_TRUE(f.buyPriceField.isEmpty());
    EXPECT_EQ(f.principalField.doubleValue(), 201500); // unchanged
}

// On a price of 100000, a deposit of 35000 leaves a loan of 65000 at 0.5 %, a premium of 325. A
// deposit of 34900 lifts the loan just past 65 % and into the 0.65 % band, so the band edge goes
// to the lower rate. A deposit of 0 has no premium.
TEST_F(PurchaseTest, InsuranceBands) {
    struct Case {
        double deposit;
        double rate; // premium in percent of the loan
    };
    // Buy price 100000: the deposit sets the loan-to-value ratio.
    const Case cases[] = {{35000, 0.5}, {34900, 0.65}, {0, 0}, {10000, 2}, {5000, 3.25}, {20000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deposit);
        doc->editForm().buyPriceField = 100000;
        doc->editForm().depositField = c.deposit;
        EXPECT_FLOAT_EQ(doc->calculateInsuranceFromRange(),
                        static_cast<float>(c.rate / 100 * (100000 - c.deposit)));
    }
    // Without a buy price there is no ratio, and the premium is 0.
    doc->editForm().buyPriceField.clear();
    EXPECT_EQ(doc->calculateInsuranceFromRange(), 0);
    // The bands come from the preferences.
    prefs.miscChanged(QStringLiteral("RangeRate1"), 1.5);
    doc->editForm().buyPriceField = 100000;
    doc->editForm().depositField = 50000;
    EXPECT_FLOAT_EQ(doc->calculateInsuranceFromRange(), 750);
}

// Monthly PITI is the payment plus the yearly tax and insurance spread over the payments per year.
// Here 1000 + 2400 / 12 = 1200, then + 1200 / 12 = 1300. The result is also copied to the solver.
TEST_F(PurchaseTest, EstimatedPiti) {
    LoanForm& f = doc->editForm();
    f.paymentsPerYearField = 12;
    f.paymentField = 1000;
    f.propertyTaxField = 2400;
    doc->propertyTaxFieldChanged();
    EXPECT_EQ(f.estPITIField.doubleValue(), 1200);
    f.propertyInsuranceField = 1200;
    doc->propertyInsuranceFieldChanged();
    EXPECT_EQ(f.estPITIField.doubleValue(), 1300);
    EXPECT_EQ(doc->solver().estPITI, 1300.0);
    // A negative tax is cleared, which leaves 1000 + 1200 / 12 = 1100.
    f.propertyTaxField = -3;
    doc->propertyTaxFieldChanged();
    EXPECT_TRUE(f.propertyTaxField.isEmpty());
    EXPECT_EQ(f.estPITIField.doubleValue(), 1100);
}

TEST_F(PurchaseTest, PreQualificationAndTransfer) {
    LoanForm& f = doc->editForm();
    f.pq_combinedIncomeField = 60000;
    f.pq_propertyTaxesField = 300;
    f.pq_heatingCostsField = 100;
    f.pq_condoFeesField = 200;
    f.pq_landLeaseField = 0;
    f.pq_loansField = 400;
    doc->preqFieldChanged();
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(f.pq_totalMonthlyCostsField.doubleValue(), 500);
    EXPECT_EQ(f.pq_totalMonthlyDebtField.doubleValue(), 400);
    EXPECT_FLOAT_EQ(f.pq_gdsRatioField.floatValue(), 0.1f);
    EXPECT_FLOAT_EQ(f.pq_tdsRatioField.floatValue(), 0.18f);
    EXPECT_FLOAT_EQ(f.pq_maxGDSRatioField.floatValue(), 0.32f);
    EXPECT_FLOAT_EQ(f.pq_maxTDSRatioField.floatValue(), 0.4f);
    EXPECT_FLOAT_EQ(f.pq_maxGDSRPaymentField.floatValue(), 1100);
    EXPECT_FLOAT_EQ(f.pq_maxTDSRPaymentField.floatValue(), 1100);
    EXPECT_EQ(f.pq_loanRateField.doubleValue(), 8);
    EXPECT_EQ(f.pq_loanTermField.doubleValue(), 25);
    EXPECT_EQ(f.pq_loanTPYICField.doubleValue(), 12);
    EXPECT_EQ(f.pq_loanPPYField.doubleValue(), 12);
    // The largest mortgage is the principal that a 1100 payment carries at 8 % over 25 years with
    // monthly compounding and payments.
    const zv::ZVLoanFunctions fn;
    EXPECT_FLOAT_EQ(
        f.pq_maxMortgageField.floatValue(),
        static_cast<float>(fn.calculatePrincipal(8, static_cast<float>(0.32f * 5000.0 - 500), 25, 12, 12)));

    // An empty optional means the transfer succeeded. The pre-qualified terms become the loan's
    // terms, the solve gives back a payment of about 1100, and the history records that payments
    // were solved for.
    ASSERT_FALSE(doc->preqTransfer().has_value());
    EXPECT_EQ(f.principalField, f.pq_maxMortgageField);
    EXPECT_EQ(f.interestRateField.doubleValue(), 8);
    EXPECT_EQ(f.periodField.doubleValue(), 25);
    EXPECT_NEAR(doc->figures().pmt, 1100, 0.01);
    EXPECT_TRUE(f.historyField.startsWith(QStringLiteral("Solving for Payments:")));
}

// No income is entered, so the ratio divides by zero and must come out infinite rather than fail.
TEST_F(PurchaseTest, ZeroIncomeGivesNonFiniteRatiosWithoutCrashing) {
    doc->editForm().pq_propertyTaxesField = 100;
    doc->preqFieldChanged();
    EXPECT_TRUE(std::isinf(doc->form().pq_gdsRatioField.doubleValue()));
}

} // namespace
} // namespace quillo::test
