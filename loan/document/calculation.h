// Calculate of the loan window as a function of the terms typed: the figures of a calculation,
// or the alert that refuses the terms. The document writes the answer into its fields, its
// working figures, its history and its schedule; this knows nothing of them.
#pragma once

#include "finance/zvloanfunctions.h"
#include "finance/zvloansolver.h"
#include "loan/document/alert.h"

#include <optional>
#include <variant>

namespace quillo {

// The terms as the window's fields give them, each a single-precision value (0 when empty).
struct CalculationInput {
    double principal = 0, futureValue = 0, years = 0, ppy = 0, payment = 0, extra = 0, ratePercent = 0,
           tpyic = 0, balloonYears = 0, balloonPayment = 0;
    bool balloon = false;
};

// The unknown term and its value, to be written into its field.
struct SolvedTerm {
    zv::LoanUnknown unknown = zv::LoanUnknown::Payment;
    double value = 0;
};

struct Calculation {
    SolvedTerm solved;
    const char* heading = ""; // of the history block
    // The terms with the solved one filled in, in double precision.
    double principal = 0, years = 0, ppy = 0, payment = 0, extra = 0, ratePercent = 0, tpyic = 0;
    // Which balloon term was worked out from the other (the fields to write), if any.
    enum class Balloon { AsTyped, FromPeriod, FromPayment } balloonSolved = Balloon::AsTyped;
    double futureValue = 0, balloonYears = 0, balloonPayment = 0;
    // Percent figures and the totals of interest.
    double effectiveRate = 0, ratePerPayment = 0, dailyRate = 0;
    double balloonInterest = 0, originalInterest = 0, interestWithExtra = 0;
};

// A refusal. An alert about the balloon terms comes after the unknown was solved: that value
// still stands in its field.
struct CalculationRefusal {
    Alert alert;
    std::optional<SolvedTerm> solved;
};

// The alert for a loan the solver refused (none when it was solved): allGiven when no term was
// left blank to solve, else "Unsolvable Values" or, with no unknown to solve for, "Oops!".
std::optional<Alert> loanRefusalAlert(const zv::LoanSolution& solution, const QString& allGiven);

std::variant<Calculation, CalculationRefusal> calculateLoan(const zv::ZVLoanFunctions& f,
                                                            const CalculationInput& in);

} // namespace quillo
