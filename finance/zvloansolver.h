// Solving a loan for its one missing term. The loan window, the loan comparison and the loan
// versus investment panel share this case table: exactly one of principal, period, payment and
// rate is 0, every other term positive.
#pragma once

#include "finance/zvloanfunctions.h"

#include <optional>

namespace zv {

struct LoanTerms {
    double principal = 0;
    double years = 0;
    double ppy = 0;
    double payment = 0;
    double ratePercent = 0;
    double tpyic = 0;
};

enum class LoanUnknown { Principal, Period, Payment, Interest };

// Why a loan was not solved.
enum class LoanRefusal {
    AllGiven,   // every term is positive: there is nothing to solve
    NoCase,     // no case fits: two terms missing, a negative term, no payments or compounding
    Unsolvable, // the missing term has no value (a payment that never pays the loan off) or none
                // that a field can hold (not finite, or beyond single precision)
};

struct LoanSolution {
    std::optional<LoanRefusal> refusal;
    LoanUnknown unknown = LoanUnknown::Payment;
    double value = 0; // the solved term, in double precision
    // The terms with the solved one filled in.
    LoanTerms terms;
};

// The cases are tested from the top, the comparisons exact: a term of 0 is missing, a
// positive one given, and anything else fits no case.
LoanSolution solveLoan(const ZVLoanFunctions& f, const LoanTerms& t);

// Whether a figure can be shown in a single-precision field: finite there too.
bool fitsSinglePrecision(double v);

} // namespace zv
