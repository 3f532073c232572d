/*
 * Closed-form and iterative loan formulas: payments, principals, balances, terms and rates, plus
 * interest compounded day by day between two local times. A rate per payment comes from the
 * nominal percent compounded tpyic times a year into an effective annual rate, then spread over
 * ppy payments a year. calculateTerm and calculateInterest rescale a guess by comparing a trial
 * payment from guessInterest, which takes the rate in single precision, with the target.
 * isSolvedTerm checks a term against that same trial payment, and solveTerm uses the annuity
 * closed form when the iteration did not converge.
 */
#include "finance/zvloanfunctions.h"

#include <cmath>
#include <cstdio>

namespace zv {

namespace {

// A process-wide handler, empty until setLogHandler is called; while it is empty, log drops the
// line.
std::function<void(const std::string&)>& logHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

void log(const std::string& line) {
    if (logHandler())
        logHandler()(line);
}

// The payment formula on a rate fraction: principal * i / (1 - 1 / G). The growth factor is
// formed from i after i has been computed, as the callers' figures were made.
double paymentFor(double rateFraction, double principal, double years, double ppy, double tpyic) {
    // Example: 6% with tpyic 12 gives ear 1.005^12 - 1, about 0.0616778; with ppy 12, i is back to
    // 0.005, and 100000 over 25 years gives about 644.30.
    const double ear = std::pow(1.0 + rateFraction / tpyic, tpyic) - 1.0;
    const double i = std::pow(1.0 + ear, 1.0 / ppy) - 1.0;
    const double onePlusI = i + 1.0;
    const double g = std::pow(onePlusI, years * ppy);
    return principal * i / (1.0 - 1.0 / g);
}

double ratePerPayment(double ratePercent, double ppy, double tpyic) {
    const double ear = std::pow(1.0 + (ratePercent / 100.0) / tpyic, tpyic) - 1.0;
    return std::pow(1.0 + ear, 1.0 / ppy) - 1.0;
}

// The relative tolerance of the term solver.
constexpr double kTolerance = 0.9999999;

} // namespace

void setLogHandler(std::function<void(const std::string&)> handler) {
    logHandler() = std::move(handler);
}

double ZVLoanFunctions::effectiveAnnualRate(double tpyic, double rateFraction) const {
    return std::pow(1.0 + rateFraction / tpyic, tpyic) - 1.0;
}

double ZVLoanFunctions::interestRatePerPayment(double ear, double ppy) const {
    return std::pow(1.0 + ear, 1.0 / ppy) - 1.0;
}

double ZVLoanFunctions::calculatePrincipal(double ratePercent, double payment, double years, double ppy,
                                           double tpyic) const {
    const double i = ratePerPayment(ratePercent, ppy, tpyic);
    const double g = std::pow(i + 1.0, years * ppy);
    // The payment formula solved for principal, with the same rate per payment, so a payment
    // computed from a principal maps back to it.
    return payment / (i / (1.0 - 1.0 / g));
}

double ZVLoanFunctions::calculatePayment(double ratePercent, double principal, double years, double ppy,
                                         double tpyic) const {
    return paymentFor(ratePercent / 100.0, principal, years, ppy, tpyic);
}

double ZVLoanFunctions::guessInterest(double principal, double years, double ppy, float ratePercent,
                                      double tpyic) const {
    // The division happens in single precision; the solvers' results depend on this step.
    const float fraction = ratePercent / 100.0f;
    return paymentFor(static_cast<double>(fraction), principal, years, ppy, tpyic);
}

double ZVLoanFunctions::calculateTerm(double ratePercent, double payment, double principal, double ppy,
                                      double tpyic) const {
    // A zero return is never a positive term, so isSolvedTerm rejects it.
    if (payment <= 0 || tpyic <= 0 || ppy <= 0)
        return 0;
    // The search starts at 66 years. The trial payment falls as the term grows, so a trial above
    // the target lengthens the term and one below shortens it.
    double term = 66;
    for (int k = 0; k < 5000; ++k) {
        const double g = guessInterest(principal, term, ppy, static_cast<float>(ratePercent), tpyic);
        // Accepts a trial within a factor of 0.9999999 of the target either way, about 1e-7
        // relative.
        if (payment * kTolerance <= g && g <= payment / kTolerance)
            return term;
        term = term * g / payment;
    }
    // After 5000 rounds the last iterate comes back unconverged; only isSolvedTerm tells the two
    // apart.
    return term;
}

double ZVLoanFunctions::calculateInterest(double principal, double payment, double years, double ppy,
                                          double tpyic) const {
    // The rate is a percent, here 0.05%. Acceptance needs the trial payment to equal the target
    // exactly, so the loop usually runs all 2500 rounds and returns wherever the rescaling
    // settles.
    double rate = 0.05;
    for (int k = 0; k < 2500; ++k) {
        const double g = guessInterest(principal, years, ppy, static_cast<float>(rate), tpyic);
        if (g >= payment && g <= payment)
            return rate;
        rate = rate * payment / g;
    }
    return rate;
}

double ZVLoanFunctions::calculateInvestmentFutureValue(double m, double ratePercent, double principal,
                                                       double reinvestPercent, double years) const {
    // Compounds m times a year on the rate scaled by the reinvested share: m 1, 10%, 1000, 100%
    // and 2 years give 1000 * 1.1^2 = 1210.
    return principal * std::pow(1.0 + (ratePercent / 100.0) * (reinvestPercent / 100.0) / m, m * years);
}

double ZVLoanFunctions::calculateFutureValue(double tpyic, double ratePercent, double principal, double ppy,
                                             double payment, double years) const {
    const double i = ratePerPayment(ratePercent, ppy, tpyic);
    const double g = std::pow(i + 1.0, years * ppy);
    // The grown principal less the grown value of the payments made; with the payment for the full
    // term it reaches zero at that term.
    return principal * g + payment * (1.0 - g) / i;
}

double ZVLoanFunctions::calculatePeriodTilFutureValue(double tpyic, double ratePercent, double principal,
                                                      double ppy, double payment, double futureValue) const {
    const double i = ratePerPayment(ratePercent, ppy, tpyic);
    // The inverse of calculateFutureValue in the number of payments, divided by ppy. When the
    // payment is below a period's interest the log's argument turns negative: 400 against 500 of
    // interest gives NaN.
    return std::log((payment - futureValue * i) / (payment - principal * i)) / std::log(1.0 + i) / ppy;
}

double ZVLoanFunctions::calculateBalloonAmount(double remainingBalance, double payment) const {
    return remainingBalance + payment;
}

double ZVLoanFunctions::equivalentDailyRate(double ear, double days) const {
    return std::pow(1.0 + ear, 1.0 / days) - 1.0;
}

double ZVLoanFunctions::equivalentDailyRateForYear(int year, double earPercent) const {
    // Passing through float keeps 365 and 366 exact.
    const float days = static_cast<float>(daysInYear(year));
    // Returns a percent, as interestFromDate expects when it divides by 100.
    return 100.0 * equivalentDailyRate(earPercent / 100.0, static_cast<double>(days));
}

double ZVLoanFunctions::interestFromDate(LocalTime date1, LocalTime date2, double startingBalance,
                                         double earPercent) const {
    using namespace std::chrono;
    const int days = daysBetween(date1, date2);
    double total = 0;
    double balance = startingBalance;
    LocalTime day = date1;
    // Zero or negative day counts skip the loop and give no interest. The day is advanced before
    // its year is taken, so 30 Dec 2023 to 1 Jan 2024 charges 31 Dec at the 365-day rate and 1 Jan
    // at the 366-day rate, each on the balance already raised by earlier days.
    for (int k = 1; k <= days; ++k) {
        day += std::chrono::days{1};
        const int year = static_cast<int>(year_month_day(floor<std::chrono::days>(day)).year());
        const double rate = equivalentDailyRateForYear(year, earPercent);
        const double interest = balance * rate / 100.0;
        total += interest;
        balance += interest;
    }
    // The logged line is fixed-format, e.g. "daysBetween=2 ti=... ear=5.000000".
    char line[160];
    std::snprintf(line, sizeof line, "daysBetween=%d ti=%f ear=%f", days, total, earPercent);
    log(line);
    return total;
}

int ZVLoanFunctions::daysBetween(LocalTime date1, LocalTime date2) const {
    // Wall-clock time, so a change to or from daylight saving time does not cut a day short.
    const auto elapsed = date2 - date1;
    // duration_cast truncates toward zero, so 10:00 to 09:00 two days later is 47 hours and counts
    // 1 day, and a reversed pair counts negative.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::days>(elapsed).count());
}

int ZVLoanFunctions::daysInYear(int year) const {
    return isLeapYear(year) ? 366 : 365;
}

bool ZVLoanFunctions::isLeapYear(int year) const {
    // Gregorian rule: 2004 and 2000 are leap years; 1900 and 2100 are not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

double ZVLoanFunctions::interestOnlyPaymentForIOPeriod(double /*ioYears*/, double ratePercent,
                                                       double principal, double /*years*/, double ppy,
                                                       double /*tpyic*/) const {
    // Simple interest per payment, without compounding: 6% on 120000 over 12 payments is 600.
    return principal * (ratePercent / 100.0) / ppy;
}

double ZVLoanFunctions::interestOnlyPaymentPostIOPeriod(double ioYears, double ratePercent, double principal,
                                                        double years, double ppy, double tpyic) const {
    // The amortizing part runs only over the years after the interest-only period; when none
    // remain, the interest-only payment is returned.
    if (years - ioYears != 0)
        return calculatePayment(ratePercent, principal, years - ioYears, ppy, tpyic);
    return interestOnlyPaymentForIOPeriod(years, ratePercent, principal, years, ppy, tpyic);
}

bool ZVLoanFunctions::isSolvedTerm(double term, double ratePercent, double payment, double principal,
                                   double ppy, double tpyic) const {
    // Written as !(payment > 0) so a NaN payment is also rejected.
    if (!std::isfinite(term) || term <= 0 || !(payment > 0))
        return false;
    // Checked with the solver's own trial payment (the rate in single precision), so a term
    // the solver accepted passes, and the last iterate of a run that never converged does not.
    const double g = guessInterest(principal, term, ppy, static_cast<float>(ratePercent), tpyic);
    // Slightly wider than the solver's acceptance, which is about 1.0000001e-7 relative, so every
    // term calculateTerm accepted passes here too.
    constexpr double room = 1.5e-7;
    return std::isfinite(g) && std::fabs(g - payment) <= payment * room;
}

std::optional<double> ZVLoanFunctions::solveTerm(double ratePercent, double payment, double principal,
                                                 double ppy, double tpyic) const {
    const double iterated = calculateTerm(ratePercent, payment, principal, ppy, tpyic);
    if (isSolvedTerm(iterated, ratePercent, payment, principal, ppy, tpyic))
        return iterated;
    // The negated comparisons also turn away NaN inputs.
    if (!(payment > 0 && ppy > 0 && tpyic > 0 && principal > 0 && ratePercent > 0))
        return std::nullopt;
    const double i = ratePerPayment(ratePercent, ppy, tpyic);
    // The payment must pay more than one period's interest, or the balance never falls; within
    // the solver's own tolerance a payment is no different from the interest.
    if (!(payment * kTolerance > principal * i))
        return std::nullopt;
    // The annuity term n = -ln(1 - P*i/A) / ln(1 + i); log1p keeps precision when P*i/A or i is
    // small.
    const double payments = -std::log1p(-principal * i / payment) / std::log1p(i);
    const double years = payments / ppy;
    if (!std::isfinite(years) || !(years > 0))
        return std::nullopt;
    return years;
}

} // namespace zv
