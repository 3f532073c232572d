/*
 * Solves a loan for its one zero term: flags which terms are positive, picks the case whose only
 * zero is that term, calls the matching ZVLoanFunctions formula and writes the answer into both
 * value and the returned terms. A result that is infinite, not-a-number, 0 or negative, or beyond
 * float range is then marked Unsolvable, though the terms keep the filled-in figure.
 */
#include "finance/zvloansolver.h"

#include <cfloat>
#include <cmath>

namespace zv {

// For example 1e39 is finite but above FLT_MAX (about 3.4e38), so it fails.
bool fitsSinglePrecision(double v) {
    return std::isfinite(v) && std::fabs(v) <= static_cast<double>(FLT_MAX);
}

LoanSolution solveLoan(const ZVLoanFunctions& f, const LoanTerms& t) {
    LoanSolution s;
    s.terms = t;
    // A not-a-number term is neither positive nor equal to 0, so it matches no case and ends as
    // NoCase.
    const bool P = t.principal > 0, Y = t.years > 0, N = t.ppy > 0, A = t.payment > 0, R = t.ratePercent > 0,
               T = t.tpyic > 0;
    if (P && Y && N && A && R && T) {
        s.refusal = LoanRefusal::AllGiven;
        return s;
    }
    if (t.principal == 0 && Y && N && A && R && T) {
        s.unknown = LoanUnknown::Principal;
        s.value = f.calculatePrincipal(t.ratePercent, t.payment, t.years, t.ppy, t.tpyic);
        s.terms.principal = s.value;
    } else if (P && t.years == 0 && N && A && R && T) {
        s.unknown = LoanUnknown::Period;
        const std::optional<double> years =
            f.solveTerm(t.ratePercent, t.payment, t.principal, t.ppy, t.tpyic);
        // When solveTerm finds no term, the loan is refused before value or terms are changed.
        if (!years) {
            s.refusal = LoanRefusal::Unsolvable;
            return s;
        }
        s.value = *years;
        s.terms.years = s.value;
    } else if (P && Y && N && t.payment == 0 && R && T) {
        s.unknown = LoanUnknown::Payment;
        s.value = f.calculatePayment(t.ratePercent, t.principal, t.years, t.ppy, t.tpyic);
        s.terms.payment = s.value;
    } else if (P && Y && N && A && t.ratePercent == 0 && T) {
        s.unknown = LoanUnknown::Interest;
        s.value = f.calculateInterest(t.principal, t.payment, t.years, t.ppy, t.tpyic);
        s.terms.ratePercent = s.value;
    } else {
        s.refusal = LoanRefusal::NoCase;
        return s;
    }
    // Terms too large for their fields, or a payment too small to carry any interest, give an
    // infinite or undefined answer; it is refused like a term that does not solve.
    if (!fitsSinglePrecision(s.value) || !(s.value > 0))
        s.refusal = LoanRefusal::Unsolvable;
    return s;
}

} // namespace zv
