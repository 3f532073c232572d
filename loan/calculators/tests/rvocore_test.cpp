/*
 * Tests the rent versus own panel with fake platform services in place, so the report's
 * "Generated:" time comes from a fixed clock. The tests check the example's figures, the effect of
 * Canadian compounding, single-field edits to the example, and the report's runs, fonts and
 * layout. They also check that calculating again, and then clearing, rebuilds and then empties the
 * report.
 */
#include "loan/calculators/rvocore.h"

#include "platform/fakes/fakes.h"

#include "loan/calculators/tests/qstringprint.h"

#include <gtest/gtest.h>

#include <memory>

using quillo::RVOCore;
using quillo::TextRun;

namespace {

TEST(RVOCore, ExampleFigures) {
    // The fakes last for the test's scope and replace the clock the report reads.
    platform::fakes::ScopedFakes fakes;
    RVOCore c;
    c.exampleButtonPressed();
    const auto& f = c.figures();
    EXPECT_NEAR(f.payment, 719.46, 0.01);
    EXPECT_NEAR(f.mortgageRemaining, 111665, 1);
    EXPECT_NEAR(f.totalRent, 45497.11, 0.02);
    EXPECT_NEAR(f.totalRentalOutlay, 46397.11, 0.02);
    EXPECT_NEAR(f.houseValue, 191442.23, 0.02);
    // The loan costs are the example's two fixed charges, and the ownership outlay adds the
    // mortgage payments to four other fixed totals.
    EXPECT_FLOAT_EQ(f.totalLoanCosts, 1200 + 2000);
    EXPECT_FLOAT_EQ(f.totalOwnershipOutlay, f.mortgagePayments + 3750 + 6250 + 3000 + 3200);
    EXPECT_TRUE(c.logLine().startsWith("pmt:719.4")) << c.logLine().toStdString();
    EXPECT_TRUE(c.logLine().contains(" fv:111"));
}

// Compounding twice a year gives a lower effective rate than monthly, so the payment falls from
// 719.46 to 713.79. The report line is matched exactly as the panel writes it.
TEST(RVOCore, CanadianCompoundingLowersThePayment) {
    platform::fakes::ScopedFakes fakes;
    RVOCore c;
    c.compoundingPM = "2 - Canadian";
    c.exampleButtonPressed();
    EXPECT_NEAR(c.figures().payment, 713.79, 0.01);
    EXPECT_EQ(c.figures().compounding, 2);
    EXPECT_TRUE(c.reportText().contains("Compunding Periods:\t\t" + QString(15, ' ') + "2\n"));
}

// The example with one field typed over, calculated again.
TEST(RVOCore, ChangesToTheExample) {
    platform::fakes::ScopedFakes fakes;
    // Each case gets a fresh core holding the example, so only the one edited field differs.
    auto recalculated = [](const char* field, const char* text) {
        auto c = std::make_unique<RVOCore>();
        c->exampleButtonPressed();
        c->fields()[QLatin1String(field)].setText(QString::fromLatin1(text));
        c->calculateButtonPressed();
        return c;
    };
    // Selling at the end of the term leaves nothing owed.
    EXPECT_NEAR(recalculated("yearsUntilSoldField", "30")->figures().mortgageRemaining, 0, 0.01);
    // Without a rent increase the rent is totalled plainly.
    EXPECT_FLOAT_EQ(recalculated("annualRentIncreaseField", "")->figures().totalRent, 12 * 700 * 5);
}

TEST(RVOCore, ReportRunsAndFonts) {
    platform::fakes::ScopedFakes fakes;
    // Fixing the clock makes the fourth run's date and time text predictable.
    fakes.clock.time = QDateTime(QDate(2004, 11, 5), QTime(14, 3, 27));
    RVOCore c;
    c.exampleButtonPressed();
    const auto& runs = c.report();
    ASSERT_GT(runs.size(), 10u);
    // The title is 20 point, labels and headings are Helvetica, field values are Courier, and the
    // example ends with an 18 point "Example Only".
    EXPECT_EQ(runs[0], (TextRun{"Rent vs Own", "Helvetica", 20}));
    EXPECT_EQ(runs[2], (TextRun{"Generated: ", "Helvetica", 12}));
    EXPECT_EQ(runs[3], (TextRun{"2004-11-05 14:03:27 -0500", "Helvetica", 12}));
    EXPECT_EQ(runs[6], (TextRun{"Given Values:\n\n", "Helvetica", 12}));
    // A field is its label, its value in Courier, and a line break.
    EXPECT_EQ(runs[7], (TextRun{"Purchase Price:\t\t\t", "Helvetica", 12}));
    EXPECT_EQ(runs[8], (TextRun{"$      150000.00", "Courier", 12}));
    EXPECT_EQ(runs[9], (TextRun{"\n", "Helvetica", 12}));
    EXPECT_EQ(runs[runs.size() - 2], (TextRun{"\nRent vs Own Report:\n\n", "Helvetica", 14}));
    EXPECT_EQ(runs.back(), (TextRun{"\nExample Only", "Helvetica", 18}));

    const QString text = c.reportText();
    EXPECT_TRUE(text.contains("House Appreciation Rate:\t%           5.00\n"));
    EXPECT_TRUE(text.contains("Years Until Sell or Payout:\t            5.00\n"));
    EXPECT_TRUE(text.contains("Monthly Mortgage Payment:\t$         719.4"));
    EXPECT_TRUE(text.contains("\t\t\t\t\t\t__________________\nTotal Rental Outlay:\t\t\t$       46397.1"));

    // A plain calculation rebuilds the report without the "Example Only" run, so it ends at the
    // report heading.
    c.calculateButtonPressed();
    EXPECT_EQ(c.report().back(), (TextRun{"\nRent vs Own Report:\n\n", "Helvetica", 14}));
    c.clearButtonPressed();
    EXPECT_TRUE(c.report().empty());
    EXPECT_TRUE(c.fields()["purchasePriceField"].isEmpty());
}

} // namespace
