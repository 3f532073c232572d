/*
 * Keeps six loans' terms in fields named lN_Term and solves a loan's one missing term through
 * zv::solveLoan. It also marks which loan has the lowest payment and which the lowest rate. solveX
 * clears both marks first and sets them again only after a successful solve; windowDidBecomeKey
 * and clearAll also clear them. lpImage and liImage turn the marks into picture names. dup copies
 * loan 1's term to the other loans, and copyLoan hands one loan's six values to a new document.
 */
#include "loan/calculators/csolvercore.h"

#include "finance/zvloansolver.h"
#include "loan/document/calculation.h"

namespace quillo {

namespace {
const char* const terms[] = {"Principal", "Period", "Ppy", "Payment", "Interest", "Tpyic"};

// Principal and payment show as money, the rate as a rate and the period in years; Ppy, Tpyic and
// any other term fall through to a count.
NumberFormat formatOf(const QString& term) {
    if (term == QLatin1String("Principal") || term == QLatin1String("Payment"))
        return NumberFormat::Money;
    if (term == QLatin1String("Interest"))
        return NumberFormat::Rate;
    if (term == QLatin1String("Period"))
        return NumberFormat::Years;
    return NumberFormat::Count;
}
} // namespace

CSolverCore::CSolverCore() {
    for (int n = 1; n <= loanCount; ++n)
        for (const char* t : terms)
            fields_.add(fieldName(n, t), formatOf(QLatin1String(t)));
}

QString CSolverCore::fieldName(int loan, const char* term) {
    // Loan 3 and "Payment" give "l3_Payment".
    return QStringLiteral("l%1_%2").arg(loan).arg(QLatin1String(term));
}

NumberField& CSolverCore::field(int loan, const char* term) {
    return fields_[fieldName(loan, term)];
}

QString CSolverCore::lpImage(int loan) const {
    // Loan 0 never gets a picture, so the "no mark" value 0 shows nothing.
    return loan == lowestPaymentLoan_ && loan != 0 ? QString::fromLatin1(lowestPaymentImage) : QString();
}

QString CSolverCore::liImage(int loan) const {
    return loan == lowestInterestLoan_ && loan != 0 ? QString::fromLatin1(lowestInterestImage) : QString();
}

ActionResult CSolverCore::solveX(int n) {
    ActionResult result;
    setAllLPImagesToNil();
    // The marks are already cleared here, so an out-of-range loan leaves the panel unmarked.
    if (n < 1 || n > loanCount)
        return result;
    const double P = field(n, "Principal").doubleValue();
    const double Y = field(n, "Period").doubleValue();
    const double N = field(n, "Ppy").doubleValue();
    const double A = field(n, "Payment").doubleValue();
    const double R = field(n, "Interest").doubleValue();
    const double T = field(n, "Tpyic").doubleValue();

    const zv::LoanSolution solved = zv::solveLoan(converter_, {P, Y, N, A, R, T});
    result.alert = loanRefusalAlert(solved, QStringLiteral("One field must be 0 or blank."));
    if (result.alert) {
        // Every refusal raises the alert, but only a refusal because all terms were already given
        // also beeps.
        result.beep = solved.refusal == zv::LoanRefusal::AllGiven;
        return result;
    }
    // Indexed by the integer value of solved.unknown, so only these four terms can be written
    // back; Ppy and Tpyic are never solved here.
    static const char* const termOf[] = {"Principal", "Period", "Payment", "Interest"};
    update(n, termOf[static_cast<int>(solved.unknown)], solved.value);
    markLoanWithLowestPayment();
    markLoanWithLowestInterest();
    return result;
}

void CSolverCore::dup(const char* term) {
    const double v = field(1, term).doubleValue();
    for (int n = 2; n <= loanCount; ++n)
        update(n, term, v);
}

void CSolverCore::update(int loan, const char* term, double dv) {
    if (loan < 1 || loan > loanCount)
        return;
    field(loan, term).setDouble(dv);
}

int CSolverCore::lowestOf(const char* term) const {
    int best = 0;
    float bestValue = 0;
    for (int n = 1; n <= loanCount; ++n) {
        // Marks compare the values as the fields' single-precision reading gives them; a
        // value of a cent or less counts as none.
        const float v = fields_[fieldName(n, term)].floatValue();
        // The negated test also skips a NaN reading, not only values of a cent or less.
        if (!(v > 0.009))
            continue;
        // Strict less-than keeps the earlier loan on a tie: payments 250, 250 and 300 mark loan 1.
        if (best == 0 || v < bestValue) {
            best = n;
            bestValue = v;
        }
    }
    return best;
}

BasicSolverFields CSolverCore::copyLoan(int loan) const {
    // A loan number outside 1 to 6 yields all six terms 0.
    if (loan < 1 || loan > loanCount)
        return {};
    auto value = [&](const char* term) { return fields_[fieldName(loan, term)].doubleValue(); };
    return {value("Principal"), value("Period"),   value("Ppy"),
            value("Payment"),   value("Interest"), value("Tpyic")};
}

void CSolverCore::clearAll() {
    setAllLPImagesToNil();
    for (const QString& name : fields_.names())
        fields_[name].clear();
}

} // namespace quillo
