/*
 * Runs the loan window's Calculate as a pure function. solveLoan first fills in the one term left
 * blank. The balloon terms are then checked, and one is worked out from the other. Finally the
 * rates and the interest totals are derived. Every failure becomes a CalculationRefusal with an
 * alert, and a refusal that comes after the solve also carries the solved term so its field can
 * still be filled. loanRefusalAlert turns the solver's refusal reason into alert text, with the
 * all-given message chosen by the caller.
 */
#include "loan/document/calculation.h"

#include <cmath>

namespace quillo {

namespace {

CalculationRefusal refuse(const char* title, const char* message, std::optional<SolvedTerm> solved = {}) {
    return CalculationRefusal{Alert{QString::fromUtf8(title), QString::fromUtf8(message)}, solved};
}

} // namespace

// AllGiven shows the caller's message under "Oops!", and NoCase shows the unsolvable message under
// "Oops!". Every other reason shows both the unsolvable title and its message.
std::optional<Alert> loanRefusalAlert(const zv::LoanSolution& solution, const QString& allGiven) {
    if (!solution.refusal)
        return std::nullopt;
    switch (*solution.refusal) {
    case zv::LoanRefusal::AllGiven:
        return Alert{QString::fromUtf8(alerts::oops), allGiven};
    case zv::LoanRefusal::NoCase:
        return Alert{QString::fromUtf8(alerts::oops), QString::fromUtf8(alerts::unsolvableMessage)};
    default:
        // A term without a value, or with one no field can show, is refused rather than shown.
        return Alert{QString::fromUtf8(alerts::unsolvableTitle),
                     QString::fromUtf8(alerts::unsolvableMessage)};
    }
}

std::variant<Calculation, CalculationRefusal> calculateLoan(const zv::ZVLoanFunctions& f,
                                                            const CalculationInput& in) {
    const zv::LoanSolution solution =
        zv::solveLoan(f, {in.principal, in.years, in.ppy, in.payment, in.ratePercent, in.tpyic});
    // A solver refusal happens before any term is solved, so it carries no solved term.
    if (auto refused = loanRefusalAlert(solution, QStringLiteral("One field must be 0 or blank.")))
        return CalculationRefusal{*refused, std::nullopt};

    Calculation c;
    c.solved = {solution.unknown, solution.value};
    c.principal = solution.terms.principal;
    c.years = solution.terms.years;
    c.ppy = solution.terms.ppy;
    c.payment = solution.terms.payment;
    c.ratePercent = solution.terms.ratePercent;
    c.tpyic = solution.terms.tpyic;
    c.extra = in.extra;
    static const char* const headings[] = {"Solving for Principal:\n\n", "Solving for Period:\n\n",
                                           "Solving for Payments:\n\n", "Solving for Intrest:\n\n"};
    // The index is the integer value of solution.unknown, so the order of this table must match
    // the four enumerators of zv::LoanUnknown, 0 to 3.
    c.heading = headings[static_cast<int>(solution.unknown)];
    const double P = c.principal, n = c.years, ppy = c.ppy, pmt = c.payment, r = c.ratePercent,
                 tpyic = c.tpyic, x = c.extra;

    // Refuses when both balloon terms are given, when the period alone is longer than the loan, or
    // when the payment alone is at least the principal. For example, with n = 30, bt = 35 and bp =
    // 0, the second check fires. With both terms 0, none fires and the balloon stays AsTyped.
    if (in.balloon) {
        const double bt = in.balloonYears, bp = in.balloonPayment;
        if (bt > 0 && bp > 0)
            return refuse(alerts::oops, "One of the balloon fields (period or payment) must be 0 or blank.",
                          c.solved);
        if (bp <= 0 && bt > n)
            return refuse(alerts::oops,
                          "The period for the balloon must not be greater than the amortization period",
                          c.solved);
        if (bt <= 0 && bp >= P)
            return refuse(alerts::oops,
                          "The payment for the balloon must be less than the original principal amount.",
                          c.solved);
    }

    c.futureValue = in.futureValue;
    c.balloonYears = in.balloonYears;
    c.balloonPayment = in.balloonPayment;
    // Given a period, the future value after balloonYears is computed and the balloon amount is
    // derived from it. Given a payment, a balloon payment of 50000 with pmt 1000 gives a future
    // value of 49000, and the period is solved for that value.
    if (in.balloon && in.balloonYears > 0) {
        c.futureValue = f.calculateFutureValue(tpyic, r, P, ppy, pmt, in.balloonYears);
        c.balloonPayment = f.calculateBalloonAmount(c.futureValue, pmt);
        c.balloonSolved = Calculation::Balloon::FromPeriod;
    } else if (in.balloon && in.balloonPayment > 0) {
        // A payment that does not cover the interest never brings the balance down to the
        // balloon.
        c.futureValue = in.balloonPayment - pmt;
        c.balloonYears = f.calculatePeriodTilFutureValue(tpyic, r, P, ppy, pmt, c.futureValue);
        c.balloonSolved = Calculation::Balloon::FromPayment;
    }
    // Only worked-out balloon figures are checked, because those get written into single-precision
    // fields. Typed figures already came from such fields.
    if (c.balloonSolved != Calculation::Balloon::AsTyped &&
        (!zv::fitsSinglePrecision(c.futureValue) || !zv::fitsSinglePrecision(c.balloonYears) ||
         !zv::fitsSinglePrecision(c.balloonPayment)))
        return refuse(alerts::unsolvableTitle, alerts::unsolvableMessage, c.solved);

    // Rates go in as fractions and come back times 100 as percents, so r = 6 is passed as 0.06.
    // The per-payment and daily rates both derive from the effective annual rate, with 365 days a
    // year.
    c.effectiveRate = 100.0 * f.effectiveAnnualRate(tpyic, r / 100.0);
    c.ratePerPayment = 100.0 * f.interestRatePerPayment(c.effectiveRate / 100.0, ppy);
    c.dailyRate = 100.0 * f.equivalentDailyRate(c.effectiveRate / 100.0, 365);
    // Each total is what was paid minus the principal it retired. For example, pmt 1000, ppy 12, n
    // 30 and P 200000 give 360000 - 200000 = 160000 of original interest. Over the balloon period,
    // only P minus the future value is retired.
    c.balloonInterest = pmt * ppy * c.balloonYears - (P - c.futureValue);
    c.originalInterest = pmt * ppy * n - P;
    c.interestWithExtra = (pmt + x) * ppy * n - P;
    // Terms that each fit their fields can still give figures beyond any number (a principal
    // near the largest single-precision value times its payments); nothing undefined is kept.
    for (double figure :
         {P, n, ppy, pmt, x, r, tpyic, c.futureValue, c.balloonYears, c.balloonPayment, c.effectiveRate,
          c.ratePerPayment, c.dailyRate, c.balloonInterest, c.originalInterest, c.interestWithExtra})
        if (!std::isfinite(figure))
            return refuse(alerts::unsolvableTitle, alerts::unsolvableMessage, c.solved);
    return c;
}

} // namespace quillo
