/*
 * Tests the report panels that LoanDocument fills: interest-rate figures, the ownership and
 * payment pies, the principal report, the extra-payments report, the payments-per-year comparison
 * and the PITI breakdown. Reports are read by outlet name through text(). Many expected texts are
 * rebuilt from items() and figures() so they follow the same rounding as the reports.
 */
#include "loan/document/tests/fixture.h"

namespace quillo::test {
namespace {

class ReportsTest : public DocumentTest {
protected:
    // Returns the text the reports hold for one outlet name.
    QString text(const char* outlet) const { return doc->reports().text(QString::fromLatin1(outlet)); }
};

// With no schedule, pie B is all "Owing" and pie C all "Remaining", both percentages are 0, and
// the date field shows the clock's month.
TEST_F(ReportsTest, BeforeAnyCalculation) {
    doc->updateAllReports();
    EXPECT_EQ(text("ownershipText"), QStringLiteral("0 %"));
    EXPECT_EQ(text("paymentsText"), QStringLiteral("0 %"));
    ASSERT_EQ(doc->reports().pieB.size(), 2u);
    EXPECT_EQ(doc->reports().pieB[1].label, QStringLiteral("Owing"));
    EXPECT_EQ(doc->reports().pieB[1].fraction, 1.0f);
    EXPECT_EQ(doc->reports().pieB[0].fraction, 0.0f);
    EXPECT_EQ(doc->reports().pieC[1].label, QStringLiteral("Remaining"));
    EXPECT_EQ(doc->reports().pieC[1].fraction, 1.0f);
    EXPECT_EQ(text("pr_pPField"), QStringLiteral("0.00 %"));
    EXPECT_EQ(text("pr_dwpeiField"), QStringLiteral("Jan 2024"));
}

TEST_F(ReportsTest, StandardLoanStartingInTheFuture) {
    solveStandardLoan(); // the clock stands two weeks before the first payment
    // The effective rate is (1 + 0.06 / 12)^12 − 1 = 6.16778 %, and each period's rate is 6 / 12 =
    // 0.5 %.
    EXPECT_EQ(text("ir_pairField"), QStringLiteral("6.00000 %"));
    EXPECT_EQ(text("ir_earField"), QStringLiteral("6.16778 %"));
    EXPECT_EQ(text("ir_ippField"), QStringLiteral("0.50000 %"));
    EXPECT_EQ(text("ir_tpyicField"), QStringLiteral("12.00"));
    EXPECT_EQ(text("ir_tipField"), QStringLiteral("$93,290.42"));
    // No payment has fallen due by the clock's date, so the payments pie is at 0 %.
    EXPECT_EQ(text("paymentsText"), QStringLiteral("0 %"));
    // Ownership from the first row's balance.
    const double ownership = 100 - 100 * doc->items()[0].balance / 100000;
    EXPECT_EQ(text("ownershipText"), platform::format("%.0f %%", ownership));
    EXPECT_FLOAT_EQ(doc->reports().pieB[0].fraction, static_cast<float>(ownership) / 100);
    EXPECT_EQ(doc->reports().pieB[0].color, colors::insurance);

    EXPECT_EQ(text("pr_opaField"), QStringLiteral("$100,000.00"));
    // Total payments are the principal plus the total interest: 100000 + 93290.42.
    EXPECT_EQ(text("pr_tppField"), QStringLiteral("$193,290.42"));
    EXPECT_EQ(text("pr_pwpeiField"), QStringLiteral("163"));
    EXPECT_EQ(text("pr_dwpeiField"), QStringLiteral("Aug 2037")); // payment 163
    // Without tax or insurance, only the principal and interest payment is shown.
    EXPECT_EQ(text("pr_ycpText"), QStringLiteral("$644.30 (P&I)"));
    // This is the first row's principal as a share of the payment.
    EXPECT_EQ(text("pr_pPField"),
              platform::format("%.2f %%", 100 * doc->items()[0].principal / doc->figures().pmt));
    ASSERT_EQ(doc->reports().pieA.size(), 4u);
    EXPECT_EQ(doc->reports().pieA[0].label, QStringLiteral("Principal"));
    EXPECT_EQ(doc->reports().pieA[3].label, QStringLiteral("Insurance"));
    EXPECT_EQ(doc->reports().pieA[1].color, colors::interest);

    // No extra payments: nothing saved.
    EXPECT_EQ(
        text("er_SummaryField"),
        QStringLiteral("This was achieved by making 0 extra payments totaling $0.00 (0 payments skipped)"));
    EXPECT_EQ(text("er_ExtraInterestSavedField"), QStringLiteral("$0.00"));
    EXPECT_EQ(text("er_ExtraPaymentsSavedField"), QStringLiteral("0"));
    // The original loan has 25 × 12 = 300 payments, and with no extras nothing changes.
    EXPECT_EQ(text("er_OriginalNOPField"), QStringLiteral("300"));
    EXPECT_EQ(text("er_ExtraTermField"), QStringLiteral("25.00 years"));
    EXPECT_EQ(text("er_ExtraTimeSavedField"), QStringLiteral("0.00 years"));
}

// An extra of 10000 in row 0 and a skip in row 1 give a schedule of n rows. The payments saved are
// 300 − n, and the interest saved is the original total interest otip minus the new total tipx.
// The time saved is 25 − n / 12 years, worked out in float as the report does.
TEST_F(ReportsTest, ExtraPaymentsReport) {
    solveStandardLoan();
    doc->setExtraForRow(0, 10000);
    doc->setSkipPaymentForRow(1, true);
    const int n = static_cast<int>(doc->items().size());
    EXPECT_EQ(text("er_SummaryField"),
              QStringLiteral(
                  "This was achieved by making 1 extra payments totaling $10,000.00 (1 payments skipped)"));
    EXPECT_EQ(text("er_TotalSkippedField"), QStringLiteral("1"));
    EXPECT_EQ(text("er_ExtraNOPField"), QString::number(n));
    EXPECT_EQ(text("er_ExtraPaymentsSavedField"), QString::number(300 - n));
    EXPECT_EQ(text("er_ExtraInterestSavedField"),
              quillo::moneyText(doc->figures().otip - doc->figures().tipx));
    EXPECT_EQ(text("er_ExtraTimeSavedField"),
              platform::format("%.2f years", 25 - static_cast<float>(n / 12.0)));
}

// The default method takes half and a quarter of the monthly payment: 644.30 / 2 = 322.15 and
// 644.3014 / 4 = 161.075, shown as 161.08.
TEST_F(ReportsTest, PaymentsPerYearBothMethods) {
    solveStandardLoan();
    EXPECT_EQ(text("pr_M_PaymentField"), QStringLiteral("$644.30"));
    EXPECT_EQ(text("pr_B_PaymentField"), QStringLiteral("$322.15"));
    EXPECT_EQ(text("pr_W_PaymentField"), QStringLiteral("$161.08"));
    EXPECT_EQ(text("pr_M_TermField"), QStringLiteral("25.00 years"));
    EXPECT_EQ(text("pr_M_NOPField"), QStringLiteral("300"));
    EXPECT_TRUE(text("pr_B_TSField").endsWith(QStringLiteral(" months")));

    // The yearly method spreads twelve monthly payments over the year: 644.3014 × 12 / 26 = 297.37
    // and / 52 = 148.68.
    prefs.miscChanged(QStringLiteral("PPYReportCalcMethod"),
                      QString::fromLatin1(Preferences::calcMethodOfYearly));
    doc->updatePPYReportFields();
    EXPECT_EQ(text("pr_B_PaymentField"), QStringLiteral("$297.37"));
    EXPECT_EQ(text("pr_W_PaymentField"), QStringLiteral("$148.68"));
    // The same yearly payment spread over more payments pays off no faster than a month.
    EXPECT_EQ(text("pr_B_TermField").left(2), QStringLiteral("24"));
}

// The tax and insurance add (2400 + 1200) / 12 = 300 a month. That is summed in float with the
// payment so it matches the float field, giving shares of 200 / piti for tax and 100 / piti for
// insurance.
TEST_F(ReportsTest, PitiBreakdown) {
    solveStandardLoan();
    doc->editForm().propertyTaxField = 2400;
    doc->editForm().propertyInsuranceField = 1200;
    doc->updatePrincipalReportFields();
    const double piti = static_cast<float>(3600.0 / 12 + static_cast<float>(doc->figures().pmt));
    EXPECT_FLOAT_EQ(doc->form().estPITIField.floatValue(), static_cast<float>(piti));
    EXPECT_EQ(text("pr_ycpText"), "$644.30 (P&I) " + quillo::moneyText(piti) + " (PITI)");
    EXPECT_EQ(text("pr_taxPField"), platform::format("%.2f %%", 100 * 200 / piti));
    EXPECT_EQ(text("pr_insPField"), platform::format("%.2f %%", 100 * 100 / piti));
    EXPECT_EQ(doc->reports().pieA[2].label, QStringLiteral("Tax"));
    EXPECT_NEAR(doc->reports().pieA[2].fraction, 200 / piti, 1e-6);

    // Back to no tax and insurance: the payment is the base again, the tax bar keeps its value.
    doc->editForm().propertyTaxField.clear();
    doc->editForm().propertyInsuranceField.clear();
    doc->updatePrincipalReportFields();
    EXPECT_EQ(text("pr_ycpText"), QStringLiteral("$644.30 (P&I)"));
    EXPECT_EQ(text("pr_taxPField"), platform::format("%.2f %%", 100 * 200 / piti));
}

} // namespace
} // namespace quillo::test
