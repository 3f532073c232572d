// ZVLoanFunctions: the loan formulas every calculation of Quillo rests on. Stateless; every
// operation is a pure function of its arguments (one diagnostic log line aside).
//
// Units: "rate %" is a nominal annual rate in percent (6 means 6 % a year); a "rate fraction"
// is 0.06; tpyic is the number of compounding periods a year; ppy the number of payments a
// year; years may be fractional, and the number of payments is years * ppy.
// Argument orders follow the operations' names and are relied on by every caller.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace zv {

// A local wall-clock instant (the calendar the user sees), as the day-counting operations take it.
using LocalTime = std::chrono::local_time<std::chrono::milliseconds>;

class ZVLoanFunctions {
public:
    // (1 + r / tpyic)^tpyic - 1, r a fraction.
    double effectiveAnnualRate(double tpyic, double rateFraction) const;
    // (1 + EAR)^(1 / ppy) - 1.
    double interestRatePerPayment(double ear, double ppy) const;
    double calculatePrincipal(double ratePercent, double payment, double years, double ppy,
                              double tpyic) const;
    double calculatePayment(double ratePercent, double principal, double years, double ppy,
                            double tpyic) const;
    // The payment formula with the rate taken in single precision and divided by 100 in single
    // precision; this step shapes the results of calculateTerm and calculateInterest.
    double guessInterest(double principal, double years, double ppy, float ratePercent, double tpyic) const;
    // Years; 0 when payment, tpyic or ppy is not positive. Does not converge for a payment that
    // does not cover the interest: callers check the result (see isSolvedTerm).
    double calculateTerm(double ratePercent, double payment, double principal, double ppy,
                         double tpyic) const;
    // Rate %.
    double calculateInterest(double principal, double payment, double years, double ppy, double tpyic) const;
    double calculateInvestmentFutureValue(double m, double ratePercent, double principal,
                                          double reinvestPercent, double years) const;
    // Balance of an amortizing loan after the given years.
    double calculateFutureValue(double tpyic, double ratePercent, double principal, double ppy,
                                double payment, double years) const;
    // Years until the balance falls to futureValue; not-a-number when the payment does not
    // cover the interest.
    double calculatePeriodTilFutureValue(double tpyic, double ratePercent, double principal, double ppy,
                                         double payment, double futureValue) const;
    double calculateBalloonAmount(double remainingBalance, double payment) const;
    // (1 + EAR)^(1 / days) - 1, EAR a fraction.
    double equivalentDailyRate(double ear, double days) const;
    // Daily rate in percent for a calendar year, EAR in percent.
    double equivalentDailyRateForYear(int year, double earPercent) const;
    // Interest accrued from date1 to date2 by daily compounding, each day at its year's rate.
    double interestFromDate(LocalTime date1, LocalTime date2, double startingBalance,
                            double earPercent) const;
    // Whole days from date1 to date2 (negative when date2 is earlier).
    int daysBetween(LocalTime date1, LocalTime date2) const;
    int daysInYear(int year) const;
    bool isLeapYear(int year) const;
    double interestOnlyPaymentForIOPeriod(double ioYears, double ratePercent, double principal, double years,
                                          double ppy, double tpyic) const;
    double interestOnlyPaymentPostIOPeriod(double ioYears, double ratePercent, double principal, double years,
                                           double ppy, double tpyic) const;

    // Whether a term from calculateTerm really solves the loan: finite, greater than 0, and
    // the payment computed back from it matches the given payment within the solver's relative
    // tolerance. calculateTerm does not converge for a payment that does not cover the
    // interest and then ends at infinity or at an absurd term; callers show "Unsolvable Values".
    bool isSolvedTerm(double term, double ratePercent, double payment, double principal, double ppy,
                      double tpyic) const;

    // The period in years of a loan, or nothing when it has none. The iteration of
    // calculateTerm stands wherever it converges; for long, high-rate loans it can stall a
    // hair off the answer, and a payment that covers a period's interest always has a term, so
    // the closed-form annuity term n = -log(1 - iP/A) / log(1 + i) (i the rate per payment)
    // answers then. A payment that does not cover the interest has no term.
    std::optional<double> solveTerm(double ratePercent, double payment, double principal, double ppy,
                                    double tpyic) const;
};

// Where the library's diagnostic lines go; the programs route them to their log. The default
// writes nothing.
void setLogHandler(std::function<void(const std::string&)> handler);

} // namespace zv
