/*
 * Exercises the document's calculate step, which solves whichever of principal, period, payment or
 * interest rate is left blank. It writes the result back to the form fields and the
 * double-precision figures, appends a formatted block to the history text and builds the schedule
 * items. A refusal comes back as an Alert with a title and message, and then no schedule, history
 * or figures are kept. Further tests cover balloon checks and balloon solving, the syncing of the
 * frequency and compounding menus with their fields, and the clear, defaults and preset helpers.
 * From the Case struct below, typeTerms takes principal, period, payments per year, payment, rate
 * and TPYIC, and the blank value is the unknown.
 */
#include "loan/document/tests/fixture.h"

#include <cmath>

namespace quillo::test {
namespace {

class SolverTest : public DocumentTest {};

TEST_F(SolverTest, SolvesThePaymentAndWritesTheExactHistoryBlock) {
    solveStandardLoan();
    // The expected payment follows the annuity formula 100,000 × 0.005 / (1 − 1.005^−300) ≈
    // 644.3014.
    EXPECT_FLOAT_EQ(doc->form().paymentField.floatValue(), 644.3014f);
    // The field holds the single-precision value, the figures the double one.
    EXPECT_EQ(doc->form().paymentField.doubleValue(),
              static_cast<double>(static_cast<float>(doc->figures().pmt)));
    EXPECT_NEAR(doc->figures().pmt, 644.3014014855, 1e-9);
    // Total interest is the 300 payments less the 100,000 borrowed, which is the 93290.42 printed
    // in the history.
    EXPECT_NEAR(doc->figures().otip, 644.3014014855 * 300 - 100000, 1e-6);
    // The effective rate is 1.005^12 − 1 = 6.16778 %, and the rate per payment is 6 % / 12 = 0.5
    // %.
    EXPECT_NEAR(doc->figures().ear, 6.16778, 1e-5);
    EXPECT_NEAR(doc->figures().irpp, 0.5, 1e-9);
    // The block's format must match exactly: tab-aligned labels, two decimals for money, five for
    // rates, one for TPYIC, and a separator line wrapped in blank lines.
    EXPECT_EQ(
        doc->form().historyField.toStdString(),
        "Solving for Payments:\n\n"
        "Principal:\t\t $100000.00\nPeriod:\t\t 25.00 years\nPmts per Year:\t 12.00\nPayment:\t\t $644.30\n"
        "Interest:\t\t 6.00000 %\nTPYIC:\t\t 12.0\nEffective Rate:\t 6.16778 %\nRate per Pmt:\t 0.50000 %\n"
        "Total Interest:\t $93290.42\n"
        "\n\n---------------o-----O-----o---------------\n\n");
    EXPECT_TRUE(doc->isDocumentEdited());
    // amortDone and amortOK are separate flags; a plain solve sets the first and leaves the second
    // false.
    EXPECT_TRUE(doc->amortDone());
    EXPECT_FALSE(doc->amortOK());
    EXPECT_EQ(doc->form().totalPayments, QStringLiteral("300 Payments"));
    EXPECT_EQ(doc->form().extraPayments, QStringLiteral("Extra Payments: $0.00"));
    // The menus are set from the solved values: 12 payments a year and TPYIC 12.
    EXPECT_EQ(doc->form().ppyPM, QStringLiteral("Monthly"));
    EXPECT_EQ(doc->form().tpyicPM, QStringLiteral("US Mort"));
    // The record follows the window after the calculation.
    EXPECT_EQ(doc->solver().payment, doc->form().paymentField.value());
    EXPECT_EQ(doc->solver().history, doc->form().historyField);
}

TEST_F(SolverTest, HistoryWithBuyPriceAndBalloonAndTheHistoryGrows) {
    typeTerms(100000, 25, 12, std::nullopt, 6, 12);
    doc->editForm().buyPriceField = 125000;
    doc->editForm().depositField = 25000;
    doc->editForm().isBalloonButton = true;
    doc->editForm().balloonPeriodField = 5;
    doc->editForm().startDateField = day(2024, 2, 1);
    const auto refused = doc->calculate();
    ASSERT_FALSE(refused) << refused->message.toStdString();
    const std::string h = doc->form().historyField.toStdString();
    EXPECT_EQ(
        h.rfind("Solving for Payments:\n\nBuy Price:\t\t $125000.00\nDeposit:\t\t $25000.00\nPrincipal:", 0),
        0u);
    const double fv = doc->figures().fv;
    // The balloon payment is the balance after 5 years plus one regular payment, formatted with
    // %.2f as the history does.
    EXPECT_NE(h.find(platform::cformat("Balloon Period:\t 5.00\nBalloon Payment:\t $%.2f\n\n\n---",
                                       fv + doc->figures().pmt)),
              std::string::npos);
    // The balloon payment now stands in its field too, so calculating again needs one of them
    // emptied; then a second block is appended.
    doc->editForm().paymentField.clear();
    // Only the payment was cleared, and the balloon payment field still holds the last result, so
    // both balloon fields are filled and the calculation is refused.
    const auto both = doc->calculate();
    ASSERT_TRUE(both);
    EXPECT_EQ(both->message,
              QStringLiteral("One of the balloon fields (period or payment) must be 0 or blank."));
    // The refused calculation left its solved payment in the field.
    EXPECT_FALSE(doc->form().paymentField.isEmpty());
    doc->editForm().paymentField.clear();
    doc->editForm().balloonPaymentField.clear();
    ASSERT_FALSE(doc->calculate());
    // Two separators show that each successful calculation appends a block and keeps the earlier
    // one.
    EXPECT_EQ(doc->form().historyField.count(QStringLiteral("---------------o-----O-----o---------------")),
              2);
    doc->clearHistory();
    EXPECT_TRUE(doc->form().historyField.isEmpty());
}

TEST_F(SolverTest, SolvesPrincipalPeriodAndRate) {
    typeTerms(std::nullopt, 25, 12, 644.30, 6, 12);
    ASSERT_FALSE(doc->calculate());
    // Solving from the rounded 644.30 gives a principal just under 100,000, because 644.30 is
    // below 644.3014.
    EXPECT_LT(doc->figures().p, 100000);
    EXPECT_GT(doc->figures().p, 99999.5);
    EXPECT_TRUE(doc->form().historyField.startsWith(QStringLiteral("Solving for Principal:\n\n")));

    doc->clearHistory();
    // A period of 0 counts as blank, so the period is the unknown.
    typeTerms(100000, 0, 12, 700, 6, 12);
    ASSERT_FALSE(doc->calculate());
    EXPECT_NEAR(doc->figures().n, 20.93, 0.01);
    EXPECT_FLOAT_EQ(doc->form().periodField.floatValue(), static_cast<float>(doc->figures().n));
    EXPECT_TRUE(doc->form().historyField.startsWith(QStringLiteral("Solving for Period:\n\n")));

    // A long, high-rate loan whose payment covers the interest has a term, although the
    // iteration stalls just short of it.
    doc->clearHistory();
    // The monthly interest on 200,000 at 21 % is 200,000 × 0.0175 = 3,500, so 3,500.85 barely pays
    // anything down and the term comes out near 40 years.
    typeTerms(200000, 0, 12, 3500.85, 21, 12);
    ASSERT_FALSE(doc->calculate());
    EXPECT_NEAR(doc->figures().n, 39.98, 0.005);
    EXPECT_NE(doc->form().historyField.indexOf(QStringLiteral("Period:\t\t 39.98 years")), -1);
    // 39.98 years × 12 ≈ 479.8 payments, so the schedule runs to 480 whole rows.
    EXPECT_EQ(doc->items().size(), 480u);

    doc->clearHistory();
    typeTerms(100000, 25, 12, 700, std::nullopt, 12);
    ASSERT_FALSE(doc->calculate());
    EXPECT_NEAR(doc->figures().ir, 6.8935, 1e-3);
    EXPECT_TRUE(doc->form().historyField.startsWith(QStringLiteral("Solving for Intrest:\n\n")));
}

TEST_F(SolverTest, RefusedTermsGiveTheirAlerts) {
    // Alerts compare by title and message; the refusal messages tell a wrong count of blanks apart
    // from terms that cannot be solved.
    const Alert oneField{QStringLiteral("Oops!"), QStringLiteral("One field must be 0 or blank.")};
    const QString cannot = QStringLiteral(
        "You may be trying to solve for a value which cannot be solved. See the help documentation.");
    const Alert noCase{QStringLiteral("Oops!"), cannot};
    const Alert unsolvable{QStringLiteral("Unsolvable Values"), cannot};
    struct Case {
        const char* what;
        std::optional<double> p, n, ppy, pmt, r, t;
        Alert alert;
    };
    // Six filled fields leave nothing to solve and two blanks leave two unknowns; zero frequency,
    // zero compounding and a negative principal are refused as well.
    const Case cases[] = {
        {"all six given", 100000, 25, 12, 644, 6, 12, oneField},
        {"two blank", std::nullopt, std::nullopt, 12, 644, 6, 12, noCase},
        {"zero ppy", 100000, 25, 0, std::nullopt, 6, 12, noCase},
        {"zero tpyic", 100000, 25, 12, std::nullopt, 6, 0, noCase},
        {"negative principal", -5, 25, 12, std::nullopt, 6, 12, noCase},
        // 490 a month does not cover 6 % interest on 100000: the term never converges.
        {"payment below the interest", 100000, std::nullopt, 12, 490, 6, 12, unsolvable},
        {"payment equal to the interest", 100000, std::nullopt, 12, 500, 6, 12, unsolvable},
        // Results that are not finite, or not in single precision, are never shown or kept.
        {"rate of a payment that pays nothing off", 100000, 25, 12, 1, std::nullopt, 12, unsolvable},
        {"principal beyond single precision", 1e39, 25, 12, std::nullopt, 5, 12, unsolvable},
        {"solved principal beyond single precision", std::nullopt, 25, 12, 1e37, 5, 12, unsolvable},
    };
    // A fresh document for each case keeps one refusal from leaving state behind for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoanDocument d(prefs);
        d.editForm().principalField = NumberField(c.p);
        d.editForm().periodField = NumberField(c.n);
        d.editForm().paymentsPerYearField = NumberField(c.ppy);
        d.editForm().paymentField = NumberField(c.pmt);
        d.editForm().interestRateField = NumberField(c.r);
        d.editForm().tpyicField = NumberField(c.t);
        const std::optional<Alert> a = d.calculate();
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(*a, c.alert);
        EXPECT_TRUE(d.items().empty());
        EXPECT_TRUE(d.form().historyField.isEmpty());
        EXPECT_FALSE(d.amortDone());
        // After a refusal every shown field holds a finite float. The principal field may still
        // hold the typed 1e39, which is beyond float's range of about 3.4e38.
        for (const NumberField* f : {&d.form().principalField, &d.form().periodField, &d.form().paymentField,
                                     &d.form().interestRateField})
            EXPECT_TRUE(std::isfinite(f->floatValue()) || f->doubleValue() == c.p);
        // A refusal leaves the rate and principal figures at zero.
        EXPECT_EQ(d.figures().ir, 0);
        EXPECT_EQ(d.figures().p, 0);
    }
}

TEST_F(SolverTest, BalloonChecks) {
    struct Case {
        const char* what;
        std::optional<double> bt, bp;
        const char* message; // nullptr: accepted
    };
    // Refused cases: both balloon fields filled, a 30-year balloon on a 25-year loan, and a
    // balloon payment not below the principal. With both fields empty the calculation is accepted
    // and no future value is written.
    const Case cases[] = {
        {"both balloon fields", 5, 20000,
         "One of the balloon fields (period or payment) must be 0 or blank."},
        {"period beyond the loan", 30, std::nullopt,
         "The period for the balloon must not be greater than the amortization period"},
        {"payment not below the principal", std::nullopt, 100000,
         "The payment for the balloon must be less than the original principal amount."},
        {"both empty", std::nullopt, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoanDocument d(prefs);
        typeTerms(d, 100000, 25, 12, std::nullopt, 6, 12);
        d.editForm().isBalloonButton = true;
        d.editForm().balloonPeriodField = NumberField(c.bt);
        d.editForm().balloonPaymentField = NumberField(c.bp);
        const std::optional<Alert> a = d.calculate();
        if (!c.message) {
            EXPECT_FALSE(a.has_value());
            EXPECT_TRUE(d.form().futureValueField.isEmpty());
            continue;
        }
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->title, QStringLiteral("Oops!"));
        EXPECT_EQ(a->message, QString::fromUtf8(c.message));
        // The solved payment already stands in its field; no schedule was built.
        EXPECT_FALSE(d.form().paymentField.isEmpty());
        EXPECT_TRUE(d.items().empty());
    }
}

TEST_F(SolverTest, BalloonByPeriodAndByPayment) {
    typeTerms(100000, 25, 12, std::nullopt, 6, 12);
    doc->editForm().startDateField = day(2024, 2, 1);
    doc->editForm().isBalloonButton = true;
    doc->editForm().balloonPeriodField = 5;
    ASSERT_FALSE(doc->calculate());
    const zv::ZVLoanFunctions f;
    // The document's future value must equal the library's result for the same terms and the
    // 5-year balloon period, and the balloon payment adds one regular payment to it.
    const double fv = f.calculateFutureValue(12, 6, 100000, 12, doc->figures().pmt, 5);
    EXPECT_DOUBLE_EQ(doc->figures().fv, fv);
    EXPECT_DOUBLE_EQ(doc->figures().bp, fv + doc->figures().pmt);
    EXPECT_FLOAT_EQ(doc->form().futureValueField.floatValue(), static_cast<float>(fv));
    EXPECT_FLOAT_EQ(doc->form().balloonPaymentField.floatValue(),
                    static_cast<float>(fv + doc->figures().pmt));
    ASSERT_TRUE(doc->form().futureValueDateField);
    // The balloon date is the start date moved on by the 5-year balloon period.
    EXPECT_EQ(doc->form().futureValueDateField->toString(QStringLiteral("%Y-%m-%d")),
              QStringLiteral("2029-02-01"));
    // The schedule ends at the first row at or below the balloon balance: after 60 payments.
    EXPECT_EQ(doc->items().size(), 60u);
    EXPECT_NEAR(doc->items().back().balance, fv, 1e-6);
    // Interest up to the balloon is the 60 payments made less the principal repaid, 100,000 − fv.
    EXPECT_NEAR(doc->figures().botip, doc->figures().pmt * 12 * 5 - (100000 - fv), 1e-9);

    // By payment: the period until that balance is solved.
    LoanDocument d(prefs);
    typeTerms(d, 100000, 25, 12, std::nullopt, 6, 12);
    d.editForm().isBalloonButton = true;
    d.editForm().balloonPaymentField = fv + doc->figures().pmt;
    ASSERT_FALSE(d.calculate());
    EXPECT_NEAR(d.form().balloonPeriodField.doubleValue(), 5, 1e-3);
}

TEST_F(SolverTest, NegativeExtraIsClearedAndEmptyStartDateBecomesToday) {
    typeTerms(100000, 25, 12, std::nullopt, 6, 12);
    // A negative extra payment is cleared from the field and counted as 0 in the figures.
    doc->editForm().extraPaymentField = -50;
    ASSERT_FALSE(doc->calculate());
    EXPECT_TRUE(doc->form().extraPaymentField.isEmpty());
    EXPECT_EQ(doc->figures().epmt, 0);
    ASSERT_TRUE(doc->form().startDateField);
    // An empty start date is filled with the fixture's current day at midnight.
    EXPECT_EQ(doc->form().startDateField->toString(QStringLiteral("%Y-%m-%d %H:%M")),
              QStringLiteral("2024-01-15 00:00"));
    EXPECT_EQ(doc->items().size(), 300u);
}

TEST_F(SolverTest, MenusFollowFieldsAndFieldsFollowMenus) {
    doc->editForm().tpyicPM = QStringLiteral("CDN Mort");
    // Choosing a menu item writes its number into the field: CDN Mort gives 2 and Weekly gives 52.
    // Custom keeps whatever value is typed, here 7.
    doc->tpyicPMChanged();
    EXPECT_EQ(doc->form().tpyicField.doubleValue(), 2);
    doc->editForm().ppyPM = QStringLiteral("Weekly");
    doc->ppyPMChanged();
    EXPECT_EQ(doc->form().paymentsPerYearField.doubleValue(), 52);
    doc->editForm().ppyPM = QStringLiteral("Custom");
    doc->editForm().paymentsPerYearField = 7;
    doc->ppyPMChanged();
    EXPECT_EQ(doc->form().paymentsPerYearField.doubleValue(), 7);

    // The reverse mapping from field to menu: any value without a named item, including 12.5,
    // selects Custom.
    const std::pair<double, const char*> tpyic[] = {{360, "Daily 360"}, {365, "Daily 365"}, {12, "US Mort"},
                                                    {2, "CDN Mort"},    {7, "Custom"},      {12.5, "Custom"}};
    for (auto [value, title] : tpyic) {
        doc->editForm().tpyicField = value;
        doc->textFieldChanged(LoanDocument::Sender::TpyicField);
        EXPECT_EQ(doc->form().tpyicPM, QString::fromLatin1(title)) << value;
    }
    const std::pair<double, const char*> ppy[] = {
        {12, "Monthly"}, {26, "Bi-Weekly"}, {52, "Weekly"}, {4, "Custom"}};
    for (auto [value, title] : ppy) {
        doc->editForm().paymentsPerYearField = value;
        doc->textFieldChanged(LoanDocument::Sender::PaymentsPerYearField);
        EXPECT_EQ(doc->form().ppyPM, QString::fromLatin1(title)) << value;
    }
    // The menus follow the integer part of the field when the record is shown.
    doc->editForm().paymentsPerYearField = 12.5;
    doc->updatePpyPM();
    EXPECT_EQ(doc->form().ppyPM, QStringLiteral("Monthly"));
}

TEST_F(SolverTest, YearsAndMonthsLabelAndBalloonDate) {
    // The label splits the period into years and 12ths: 25.5 gives 25 years and 0.5 × 12 = 6
    // months, and 0.25 gives 3 months.
    const std::pair<double, const char*> cases[] = {
        {25.5, "( 25y 6m )"}, {25, "( 25y 0m )"}, {0.25, "( 0y 3m )"}};
    for (auto [period, label] : cases) {
        doc->editForm().periodField = period;
        doc->periodFieldChanged();
        EXPECT_EQ(doc->form().yearsAndMonthsField, QString::fromLatin1(label));
    }
    doc->editForm().startDateField = day(2024, 2, 1);
    doc->editForm().balloonPeriodField = 2.5;
    doc->balloonPeriodFieldChanged();
    ASSERT_TRUE(doc->form().futureValueDateField);
    // For 2.5 years, the date moves by 2 whole years and then 182 days for the half year.
    EXPECT_EQ(*doc->form().futureValueDateField, day(2026, 2, 1).dateByAdding(0, 0, 182));
    // A balloon period this small gives no date at all.
    doc->editForm().balloonPeriodField = 0.0005;
    doc->balloonPeriodFieldChanged();
    EXPECT_FALSE(doc->form().futureValueDateField);
}

TEST_F(SolverTest, ClearFieldsKeepsScheduleAndHistory) {
    solveStandardLoan();
    doc->editForm().buyPriceField = 5;
    doc->editForm().depositPM = QStringLiteral("10%");
    doc->editForm().appreciationPM = QStringLiteral("Over Loan");
    doc->editForm().propertyTaxField = 1200;
    // clearfields empties the number fields and sets the menus to the values checked below. It
    // drops the start date and the solver's principal, but keeps the schedule and the history.
    doc->clearfields();
    const LoanForm& f = doc->form();
    for (const NumberField* n :
         {&f.principalField, &f.periodField, &f.paymentField, &f.interestRateField, &f.tpyicField,
          &f.paymentsPerYearField, &f.buyPriceField, &f.propertyTaxField})
        EXPECT_TRUE(n->isEmpty());
    EXPECT_EQ(f.depositPM, QStringLiteral("Down"));
    EXPECT_EQ(f.appreciationPM, QStringLiteral("Per Year"));
    EXPECT_EQ(f.ppyPM, QStringLiteral("Custom"));
    EXPECT_FALSE(f.startDateField);
    EXPECT_EQ(doc->items().size(), 300u);
    EXPECT_FALSE(f.historyField.isEmpty());
    EXPECT_FALSE(doc->solver().principal.has_value());
}

TEST_F(SolverTest, SetBasicSolverFieldsKeepsValuesWithCustomMenus) {
    // The preset takes principal, period, payments per year, payment, rate and TPYIC. A frequency
    // of 26 and a TPYIC of 2 are kept exactly as given.
    doc->setBasicSolverFields(150000, 20.5, 26, 0, 5.25, 2);
    EXPECT_EQ(doc->form().principalField.doubleValue(), 150000);
    EXPECT_EQ(doc->form().periodField.doubleValue(), 20.5);
    EXPECT_EQ(doc->form().paymentsPerYearField.doubleValue(), 26);
    EXPECT_EQ(doc->form().paymentField.doubleValue(), 0);
    EXPECT_FLOAT_EQ(doc->form().interestRateField.floatValue(), 5.25f);
    EXPECT_EQ(doc->form().tpyicField.doubleValue(), 2);
    EXPECT_EQ(doc->form().yearsAndMonthsField, QStringLiteral("( 20y 6m )"));
    // The preset's payment of 0 counts as blank, so calculate solves it.
    ASSERT_FALSE(doc->calculate());
    EXPECT_GT(doc->figures().pmt, 0);
}

TEST_F(SolverTest, SetDefaultsUsesThePreferences) {
    // setdefaults takes the rate, the balloon switch and the appreciation menu from the
    // preferences. It clears the buy price but leaves the extra payment as it was.
    prefs.miscChanged(QStringLiteral("InterestRate"), 7.5);
    prefs.miscChanged(QStringLiteral("isBalloonLoan"), true);
    prefs.miscChanged(QStringLiteral("AppreciationPM"), QStringLiteral("Over Loan"));
    doc->editForm().buyPriceField = 1000;
    doc->editForm().extraPaymentField = 50;
    doc->setdefaults();
    const LoanForm& f = doc->form();
    EXPECT_EQ(f.principalField.doubleValue(), 100000);
    EXPECT_EQ(f.periodField.doubleValue(), 25);
    EXPECT_EQ(f.paymentsPerYearField.doubleValue(), 12);
    EXPECT_FALSE(f.paymentField.isEmpty());
    // The payment is set to 0 rather than emptied, so it still has a value, and a 0 still counts
    // as the unknown.
    EXPECT_EQ(f.paymentField.doubleValue(), 0);
    EXPECT_EQ(f.interestRateField.doubleValue(), 7.5);
    EXPECT_EQ(f.tpyicField.doubleValue(), 12);
    EXPECT_TRUE(f.buyPriceField.isEmpty());
    EXPECT_EQ(f.extraPaymentField.doubleValue(), 50); // untouched
    EXPECT_TRUE(f.isBalloonButton);
    EXPECT_EQ(f.appreciationPM, QStringLiteral("Over Loan"));
    EXPECT_EQ(f.ppyPM, QStringLiteral("Monthly"));
    EXPECT_EQ(f.yearsAndMonthsField, QStringLiteral("( 25y 0m )"));
    ASSERT_TRUE(f.startDateField);
    EXPECT_EQ(*f.startDateField, day(2024, 1, 15));
    // setdefaults marks the document as edited and copies the rate into the solver record.
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(doc->solver().interestRate, 7.5);
}

} // namespace
} // namespace quillo::test
