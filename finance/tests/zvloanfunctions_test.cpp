#include "finance/zvloanfunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using zv::ZVLoanFunctions;

namespace {

zv::LocalTime localDate(int y, unsigned m, unsigned d, int hour = 0) {
    using namespace std::chrono;
    return local_days{year{y} / month{m} / day{d}} + hours{hour};
}

const ZVLoanFunctions f;

} // namespace

TEST(LoanFormulas, PaymentPrincipalAndEffectiveRate) {
    EXPECT_NEAR(f.calculatePayment(6, 100000, 25, 12, 12), 644.3014, 5e-5);
    EXPECT_NEAR(f.calculatePayment(6, 100000, 25, 12, 2), 639.8066, 5e-5);
    EXPECT_NEAR(f.effectiveAnnualRate(12, 0.06) * 100, 6.16778, 5e-6);
    EXPECT_NEAR(f.effectiveAnnualRate(2, 0.06) * 100, 6.09, 1e-12);
    const double payment = f.calculatePayment(6, 100000, 25, 12, 12);
    EXPECT_NEAR(f.calculatePrincipal(6, payment, 25, 12, 12), 100000, 1e-8);
}

TEST(LoanFormulas, TermSolverConvergesOrReportsUnsolvable) {
    EXPECT_NEAR(f.calculateTerm(6, 644.3014014855, 100000, 12, 12), 25.000004, 1e-6);
    const double t700 = f.calculateTerm(6, 700, 100000, 12, 12);
    EXPECT_NEAR(t700, 20.93, 0.005);
    EXPECT_TRUE(f.isSolvedTerm(t700, 6, 700, 100000, 12, 12));

    EXPECT_EQ(f.calculateTerm(6, 0, 100000, 12, 12), 0);
    EXPECT_EQ(f.calculateTerm(6, 700, 100000, 0, 12), 0);
    EXPECT_EQ(f.calculateTerm(6, 700, 100000, 12, 0), 0);
    EXPECT_FALSE(f.isSolvedTerm(0, 6, 0, 100000, 12, 12));

    // A payment below the interest never converges; the last iterate must not pass as a term.
    for (double payment : {490.0, 499.0, 499.9999, 100.0}) {
        const double t = f.calculateTerm(6, payment, 100000, 12, 12);
        EXPECT_FALSE(f.isSolvedTerm(t, 6, payment, 100000, 12, 12)) << payment << " gave " << t;
    }
    // A zero rate divides 0 by 0 and is never a solution.
    EXPECT_FALSE(f.isSolvedTerm(f.calculateTerm(0, 700, 100000, 12, 12), 0, 700, 100000, 12, 12));
}

TEST(LoanFormulas, SolveTermFallsBackToTheAnnuityTermOnlyWhereTheIterationStalls) {
    // Where the iteration converges its term stands, to the last bit.
    for (double payment : {644.3014014855, 700.0, 1000.0})
        EXPECT_EQ(f.solveTerm(6, payment, 100000, 12, 12), f.calculateTerm(6, payment, 100000, 12, 12));

    // 200000 at 21 % monthly paying 3500.85: the iteration ends 5e-7 off after 5000 rounds, yet
    // the payment covers the 3500 of monthly interest.
    const double stalled = f.calculateTerm(21, 3500.85, 200000, 12, 12);
    ASSERT_FALSE(f.isSolvedTerm(stalled, 21, 3500.85, 200000, 12, 12));
    const std::optional<double> years = f.solveTerm(21, 3500.85, 200000, 12, 12);
    ASSERT_TRUE(years);
    EXPECT_NEAR(*years, 39.98, 0.005);
    // The answer pays the loan off: the payment computed back from it is the one given.
    EXPECT_NEAR(f.calculatePayment(21, 200000, *years, 12, 12), 3500.85, 1e-6);

    // Quarterly payments on monthly compounding take the rate per payment from the effective rate.
    const std::optional<double> quarterly = f.solveTerm(21, 10700, 200000, 4, 12);
    ASSERT_TRUE(quarterly);
    EXPECT_NEAR(f.calculatePayment(21, 200000, *quarterly, 4, 12), 10700, 10700 * 1e-7);

    // No term: the payment does not cover a period's interest, or a term is not positive.
    struct Case {
        double rate, payment, principal, ppy, tpyic;
    };
    for (const Case& c : {Case{21, 3500, 200000, 12, 12}, Case{6, 490, 100000, 12, 12},
                          Case{6, 0, 100000, 12, 12}, Case{6, 700, 100000, 0, 12},
                          Case{6, 700, 100000, 12, 0}, Case{0, 700, 100000, 12, 12}, Case{6, 700, 0, 12, 12}})
        EXPECT_FALSE(f.solveTerm(c.rate, c.payment, c.principal, c.ppy, c.tpyic))
            << c.rate << " " << c.payment << " " << c.principal << " " << c.ppy << " " << c.tpyic;
}

TEST(LoanFormulas, RateSolverRunsToItsFixedPoint) {
    EXPECT_NEAR(f.calculateInterest(100000, 644.3014014855, 25, 12, 12), 5.99999997, 5e-8);
    EXPECT_NEAR(f.calculateInterest(100000, 700, 25, 12, 12), 6.8935, 5e-5);
}

TEST(LoanFormulas, GuessInterestTakesTheRateInSinglePrecision) {
    // 6.1 is not exact in single precision; the payment must follow the float step.
    const float rate = 6.1f;
    const double expected = [&] {
        const double r = static_cast<double>(rate / 100.0f);
        const double ear = std::pow(1 + r / 12, 12) - 1;
        const double i = std::pow(1 + ear, 1.0 / 12) - 1;
        return 100000 * i / (1 - 1 / std::pow(1 + i, 300));
    }();
    EXPECT_EQ(f.guessInterest(100000, 25, 12, rate, 12), expected);
    EXPECT_NE(f.guessInterest(100000, 25, 12, rate, 12), f.calculatePayment(6.1, 100000, 25, 12, 12));
}

TEST(LoanFormulas, BalancesAndPeriods) {
    const double payment = f.calculatePayment(6, 100000, 25, 12, 12);
    EXPECT_NEAR(f.calculateFutureValue(12, 6, 100000, 12, payment, 25), 0, 1e-6);
    EXPECT_NEAR(f.calculateFutureValue(12, 6, 100000, 12, payment, 0), 100000, 1e-9);
    const double balance10 = f.calculateFutureValue(12, 6, 100000, 12, payment, 10);
    EXPECT_NEAR(f.calculatePeriodTilFutureValue(12, 6, 100000, 12, payment, balance10), 10, 1e-9);
    EXPECT_TRUE(std::isnan(f.calculatePeriodTilFutureValue(12, 6, 100000, 12, 400, 0)));
    EXPECT_EQ(f.calculateBalloonAmount(5000, 644.3), 5644.3);
    EXPECT_NEAR(f.calculateInvestmentFutureValue(1, 10, 1000, 100, 2), 1210, 1e-9);
    EXPECT_NEAR(f.calculateInvestmentFutureValue(12, 12, 1000, 50, 1), 1000 * std::pow(1.005, 12), 1e-9);
}

TEST(LoanFormulas, InterestOnlyPayments) {
    EXPECT_EQ(f.interestOnlyPaymentForIOPeriod(5, 6, 120000, 25, 12, 12), 600);
    EXPECT_EQ(f.interestOnlyPaymentForIOPeriod(0, 6, 120000, 1, 12, 2), 600);
    EXPECT_EQ(f.interestOnlyPaymentPostIOPeriod(25, 6, 120000, 25, 12, 12), 600);
    EXPECT_DOUBLE_EQ(f.interestOnlyPaymentPostIOPeriod(5, 6, 120000, 25, 12, 12),
                     f.calculatePayment(6, 120000, 20, 12, 12));
}

TEST(LoanFormulas, CalendarYearsAndDailyInterest) {
    struct Case {
        int year;
        int days;
    };
    for (const Case c : std::vector<Case>{{2000, 366}, {2004, 366}, {1900, 365}, {2003, 365}, {2100, 365}}) {
        EXPECT_EQ(f.daysInYear(c.year), c.days) << c.year;
        EXPECT_EQ(f.isLeapYear(c.year), c.days == 366) << c.year;
    }

    EXPECT_EQ(f.interestFromDate(localDate(2024, 3, 1), localDate(2024, 3, 1), 1000, 5), 0);
    EXPECT_EQ(f.daysBetween(localDate(2024, 3, 5), localDate(2024, 3, 1)), -4);
    EXPECT_EQ(f.interestFromDate(localDate(2024, 3, 5), localDate(2024, 3, 1), 1000, 5), 0);
    EXPECT_EQ(f.daysBetween(localDate(2024, 1, 1, 10), localDate(2024, 1, 3, 9)), 1);
    // Across the change to daylight saving time the wall clock still counts whole days.
    EXPECT_EQ(f.daysBetween(localDate(2024, 3, 9, 12), localDate(2024, 3, 11, 12)), 2);

    // Two days: 31 December 2023 (365-day rate) then 1 January 2024 (366-day rate), compounded.
    const double r365 = std::pow(1.05, 1.0 / 365) - 1;
    const double r366 = std::pow(1.05, 1.0 / 366) - 1;
    const double expected = 1000 * (1 + r365) * (1 + r366) - 1000;
    std::string logged;
    zv::setLogHandler([&](const std::string& line) { logged = line; });
    EXPECT_NEAR(f.interestFromDate(localDate(2023, 12, 30), localDate(2024, 1, 1), 1000, 5), expected, 1e-10);
    zv::setLogHandler([](const std::string&) {});
    EXPECT_EQ(logged.rfind("daysBetween=2 ti=", 0), 0u) << logged;
    EXPECT_NE(logged.find(" ear=5.000000"), std::string::npos) << logged;

    // A whole leap year at the 366-day rate compounds to exactly the effective rate.
    EXPECT_NEAR(f.interestFromDate(localDate(2023, 12, 31), localDate(2024, 12, 31), 1000, 5), 50, 1e-8);
}
