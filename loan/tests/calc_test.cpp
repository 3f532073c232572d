/*
 * Drives the "calc" subcommand in-process through the fake command runner and checks its exit
 * status, standard output and standard error. Each test puts the calculator name and its options
 * after "calc" and matches whole tab-separated field lines or report text. Status 0 is success.
 * Status 1 is an alert on stderr, with the fields still printed to stdout. Status 2 is a usage
 * error, with nothing on stdout.
 */
#include "loan/commands.h"

#include "loan/calculators/tests/qstringprint.h"
#include "platform/fakes/commands.h"

#include <gtest/gtest.h>

namespace {

// One run's outcome: the exit status and everything the command wrote to stdout and stderr.
struct CalcRun {
    int status;
    QString out;
    QString err;
};

// Prepends "calc", so callers pass only the calculator name and its options, then copies the fake
// run's code and streams into a CalcRun.
CalcRun calc(const QStringList& args) {
    const platform::fakes::CommandRun r =
        platform::fakes::runCommand(quillo::subcommands(), QStringList{QStringLiteral("calc")} + args);
    return {r.code, r.out, r.err};
}

TEST(CalcCommand, Examples) {
    struct Case {
        QStringList args;
        QStringList lines; // each must be a whole line of the output
    };
    // Expected lines have the form "field<TAB>value". An entry ending in a tab, such as
    // "d5_PeriodField\t" or "l1_LPImage\t", requires that field to be printed with an empty value.
    const Case cases[] = {
        {{"lease", "--example"}, {"monthlyLeasePaymentField\t301.66", "moneyFactorField\t0.004167"}},
        {{"credit-card", "--example"},
         {"numberOfPaymentsField\t370", "timeToPayOffField\t30y 10m", "totalInterestChargesField\t4,931.11"}},
        {{"consolidate", "--example"},
         {"dt_BalanceField\t16,300.00", "dt_PaymentField\t410.00", "d5_PeriodField\t",
          "debtsPaymentsField\t$410.00"}},
        {{"loan-vs-investment", "--example"}, {"lPaymentField\t1,266.76", "lPeriodField\t10"}},
        {{"debt-service", "--example"},
         {"gdsRatioField\t0.34667", "gdsColorWell\tred", "tdsColorWell\tblue",
          "gdsColorWell.toolTip\tGood is 32.00% or less."}},
        {{"rate", "--interestRateField", "6", "--tpyicField", "12", "--choice", "Published Annual Rate",
          "--choice", "Effective Period Rate"},
         {"answerField\t0.5", "toPM\tEffective Period Rate"}},
        {{"compare", "--loan", "3", "--l3_Principal", "100000", "--l3_Period", "25", "--l3_Ppy", "12",
          "--l3_Interest", "6", "--l3_Tpyic", "12"},
         {"l3_Payment\t644.30", "l3_LPImage\tlowest_payment", "l3_LIImage\tlowest_interest", "l1_LPImage\t"}},
    };
    for (const Case& c : cases) {
        const CalcRun r = calc(c.args);
        EXPECT_EQ(r.status, 0) << c.args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        // Splitting on newlines and using contains() makes each expected entry match a whole line
        // only, so "lPeriodField\t10" would not match a line reading "lPeriodField\t100".
        const QStringList lines = r.out.split('\n');
        for (const QString& l : c.lines)
            EXPECT_TRUE(lines.contains(l)) << c.args.first().toStdString() << ": " << l.toStdString();
    }
}

TEST(CalcCommand, LoanVersusInvestmentPrintsEveryPeriod) {
    const CalcRun r = calc({"loan-vs-investment", "--example"});
    // SkipEmptyParts drops the empty piece after the final newline, so the count below is exactly
    // the printed lines: ten field lines, then one row per period.
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 10 + 120);
    EXPECT_TRUE(lines.last().startsWith("120\t0.00\t330038.69\t330038.69")) << lines.last().toStdString();
}

TEST(CalcCommand, RentVersusOwnPrintsTheReport) {
    const CalcRun r = calc({"rent-vs-own", "--example", "--choice", "2 - Canadian"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith("Rent vs Own\nGenerated: "));
    EXPECT_TRUE(r.out.contains("Monthly Mortgage Payment:\t$         713.7"));
    EXPECT_TRUE(r.out.endsWith("\nRent vs Own Report:\n\n\nExample Only\n"));
}

TEST(CalcCommand, DeskPrintsTheDisplayAfterEachKey) {
    // Each key of "7/0=" is pressed in turn and the display is printed after each. It reads 7
    // after '7' and '/', then 0 after '0' and after '=', so dividing by zero leaves 0 on the
    // display.
    const CalcRun r = calc({"desk", "--keys", "7/0="});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "displayField\t   7\ndisplayField\t   7\ndisplayField\t   0\ndisplayField\t   0\n");
}

TEST(CalcCommand, AlertsGoToStderrWithStatusOne) {
    // All six fields of loan 1 are given, leaving nothing to solve. The alert goes to stderr with
    // status 1, while the fields entered are still written to stdout.
    const CalcRun all = calc({"compare", "--loan", "1", "--l1_Principal", "1", "--l1_Period", "1", "--l1_Ppy",
                              "1", "--l1_Payment", "1", "--l1_Interest", "1", "--l1_Tpyic", "1"});
    EXPECT_EQ(all.status, 1);
    EXPECT_EQ(all.err, "Oops!: One field must be 0 or blank.\n");
    EXPECT_TRUE(all.out.contains("l1_Principal\t1\n"));

    // Only the loan fields are given. The loan payment is still computed and printed, and the
    // missing investment fields raise the alert with status 1.
    const CalcRun inv = calc({"loan-vs-investment", "--lAmountField", "1000", "--lPeriodField", "1",
                              "--lPPYField", "12", "--lInterestField", "6", "--lTPYICField", "12"});
    EXPECT_EQ(inv.status, 1);
    EXPECT_EQ(inv.err, "Oops!: All investment fields must have a value greater than zero.\n");
    EXPECT_TRUE(inv.out.contains("lPaymentField\t86.0"));
}

TEST(CalcCommand, UsageErrors) {
    // Every one of these argument lists must be refused as a usage error: status 2, nothing on
    // stdout, and the usage text on stderr.
    for (const QStringList& args :
         {QStringList{}, QStringList{"nothing"}, QStringList{"lease", "--noSuchField", "1"},
          QStringList{"compare"}, QStringList{"compare", "--loan", "7"},
          QStringList{"compare", "--loan", "1", "--example"}, QStringList{"desk", "--keys", "1x"},
          QStringList{"desk"}, QStringList{"rate", "--choice", "Monthly"},
          QStringList{"lease", "--msrpField"}, QStringList{"lease", "--keys", "1"},
          QStringList{"rent-vs-own", "--choice", "x"}}) {
        const CalcRun r = calc(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains("usage: quillo calc NAME")) << r.err.toStdString();
    }
}

} // namespace
