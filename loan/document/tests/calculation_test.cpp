#include "loan/document/calculation.h"

#include <gtest/gtest.h>

namespace quillo {
namespace {

CalculationInput terms(double principal, double years, double payment, double rate) {
    CalculationInput in;
    in.principal = principal;
    in.years = years;
    in.ppy = 12;
    in.payment = payment;
    in.ratePercent = rate;
    in.tpyic = 12;
    return in;
}

// Calculate as a function: the same terms give the same answer, and a refusal of the balloon
// terms still names the term solved before it (the window keeps that value in its field).
TEST(Calculation, AnswersAFigureOrARefusal) {
    const zv::ZVLoanFunctions f;
    const auto all = calculateLoan(f, terms(100000, 25, 644.30, 6));
    ASSERT_TRUE(std::holds_alternative<CalculationRefusal>(all));
    EXPECT_EQ(std::get<CalculationRefusal>(all).alert.message,
              QStringLiteral("One field must be 0 or blank."));
    EXPECT_FALSE(std::get<CalculationRefusal>(all).solved);

    CalculationInput both = terms(100000, 25, 0, 6);
    both.balloon = true;
    both.balloonYears = 5;
    both.balloonPayment = 20000;
    const auto refused = calculateLoan(f, both);
    ASSERT_TRUE(std::holds_alternative<CalculationRefusal>(refused));
    const auto& solved = std::get<CalculationRefusal>(refused).solved;
    ASSERT_TRUE(solved);
    EXPECT_EQ(solved->unknown, zv::LoanUnknown::Payment);
    EXPECT_NEAR(solved->value, 644.3014, 1e-4);

    CalculationInput period = both;
    period.balloonPayment = 0;
    const auto balloon = calculateLoan(f, period);
    ASSERT_TRUE(std::holds_alternative<Calculation>(balloon));
    const Calculation& c = std::get<Calculation>(balloon);
    EXPECT_EQ(c.balloonSolved, Calculation::Balloon::FromPeriod);
    EXPECT_EQ(c.balloonPayment, c.futureValue + c.payment);
    EXPECT_GT(c.futureValue, 0);
    EXPECT_LT(c.futureValue, 100000);

    // A long, high-rate loan whose payment covers the interest has its term.
    const auto longLoan = calculateLoan(f, terms(200000, 0, 3500.85, 21));
    ASSERT_TRUE(std::holds_alternative<Calculation>(longLoan));
    EXPECT_NEAR(std::get<Calculation>(longLoan).years, 39.98, 0.005);
    EXPECT_STREQ(std::get<Calculation>(longLoan).heading, "Solving for Period:\n\n");
}

} // namespace
} // namespace quillo
