/*
 * Compares renting with owning a house. The constructor registers seventeen input outlets with
 * their formats. calculateButtonPressed reads them, computes every figure into figures_, and
 * rebuilds report_ as a list of styled text runs (text, font, size), which reportText joins into
 * plain text. Loan payments are monthly, and the compounding count follows compoundingPM. The
 * example button fills the inputs, calculates, and then appends a note to the rebuilt report.
 */
#include "loan/calculators/rvocore.h"

#include "platform/calendardate.h"
#include "platform/cformat.h"
#include "platform/services.h"

#include <QLoggingCategory>
#include <cmath>

// Info messages go under the category name "quillo.calculators", so Qt logging rules for that name
// turn them on or off.
Q_LOGGING_CATEGORY(lcRentVsOwn, "quillo.calculators")

namespace quillo {

namespace {
const QString helvetica = QStringLiteral("Helvetica");
const QString courier = QStringLiteral("Courier");

// Widens the single-precision value to double for the platform's printf-style formatter.
QString fmt(const char* format, float value) {
    return platform::format(format, static_cast<double>(value));
}
QString moneyText(float v) {
    return fmt("$%15.2f", v);
}
QString percentText(float v) {
    // "%%" prints a literal percent sign before the right-aligned number, which is 15 characters
    // wide.
    return fmt("%%%15.2f", v);
}
// The leading space gives the same width as the "$" and "%" forms, so the values line up.
QString plainText(float v) {
    return fmt(" %15.2f", v);
}

struct Input {
    const char* name;
    NumberFormat format;
};
// This order is the registration order, and so the order of fields_.names() that
// clearButtonPressed walks.
const Input inputs[] = {
    {"purchasePriceField", NumberFormat::Money},
    {"houseAppreciationField", NumberFormat::Rate},
    {"incomeTaxField", NumberFormat::Rate},
    {"yearsUntilSoldField", NumberFormat::Years},
    {"loanAmountField", NumberFormat::Money},
    {"termField", NumberFormat::Years},
    {"interestRateField", NumberFormat::Rate},
    {"discountPointsField", NumberFormat::Rate},
    {"originationFeeField", NumberFormat::Rate},
    {"otherLoanCostsField", NumberFormat::Money},
    {"yearlyPropertyTaxesField", NumberFormat::Money},
    {"yearlyMaintenanceField", NumberFormat::Money},
    {"yearlyPropertyInsuranceField", NumberFormat::Money},
    {"sellingCostsField", NumberFormat::Rate},
    {"monthlyRentField", NumberFormat::Money},
    {"monthlyRentersInsuranceField", NumberFormat::Money},
    {"annualRentIncreaseField", NumberFormat::Rate},
};
} // namespace

RVOCore::RVOCore() {
    for (const Input& in : inputs)
        fields_.add(QLatin1String(in.name), in.format);
}

QString RVOCore::reportText() const {
    QString text;
    for (const TextRun& run : report_)
        text += run.text;
    return text;
}

double RVOCore::effectiveAnnualRate(double m, double r) const {
    return std::pow(1 + r / m, m) - 1;
}

double RVOCore::calculatePayment(double ratePercent, double principal, double years, double ppy,
                                 double m) const {
    // With ppy 12, f is one plus the monthly rate: the ppy-th root of one plus the effective
    // annual rate. For 6 % compounded monthly (m 12), f is 1.005.
    const double f = std::pow(1 + effectiveAnnualRate(m, ratePercent / 100), 1 / ppy);
    // Annuity payment: 120000 at f 1.005 over 360 months gives about 719.46.
    return principal * (f - 1) / (1 - 1 / std::pow(f, years * ppy));
}

double RVOCore::presentValueAtTime(double ratePercent, double payment, double yearsRemaining, double ppy,
                                   double m) const {
    // The balance is the present value of the payments left: the payment divided by the same
    // annuity factor over yearsRemaining × ppy periods.
    const double f = std::pow(1 + effectiveAnnualRate(m, ratePercent / 100), 1 / ppy);
    // No years remaining: the divisor is infinite and the balance 0.
    return payment / ((f - 1) / (1 - 1 / std::pow(f, yearsRemaining * ppy)));
}

double RVOCore::futureValue(double value, double decimalAnnualRate, float termInYears) const {
    // Yearly compound growth: 150000 at 0.05 over 5 years gives ≈ 191442.
    return value * std::pow(1 + decimalAnnualRate, static_cast<double>(termInYears));
}

double RVOCore::calculateTotalRent(double monthlyRent, double ari, float termYears) const {
    const double y = termYears;
    // A zero increase takes the flat sum, since the geometric formula below divides by ari.
    if (ari == 0)
        return 12 * monthlyRent * y;
    // A geometric sum with one step each year: 700 a month at 4 % over 5 years gives 8400 ×
    // (1.04^5 − 1) / 0.04 ≈ 45497.
    return 12 * monthlyRent * (std::pow(1 + ari, y) - 1) / ari;
}

void RVOCore::addLineToResultsView(const QString& text, const QString& font, double size) {
    // Runs are kept in push order; reportText joins only their text and drops font and size.
    report_.push_back({text, font, size});
}

void RVOCore::addFieldValueToResults(const QString& label, const QString& value) {
    // Label, value and newline each become a run. The values use the fixed-width Courier so that
    // the padded numbers align.
    addLineToResultsView(label, helvetica, 12);
    addLineToResultsView(value, courier, 12);
    addLineToResultsView(QStringLiteral("\n"), helvetica, 12);
}

void RVOCore::calculateButtonPressed() {
    const float Pp = input("purchasePriceField"), ha = input("houseAppreciationField"),
                tx = input("incomeTaxField"), Ys = input("yearsUntilSoldField"),
                La = input("loanAmountField"), Yt = input("termField"), ir = input("interestRateField"),
                dp = input("discountPointsField"), of = input("originationFeeField"),
                oc = input("otherLoanCostsField"), pt = input("yearlyPropertyTaxesField"),
                mt = input("yearlyMaintenanceField"), pi = input("yearlyPropertyInsuranceField"),
                sc = input("sellingCostsField"), rm = input("monthlyRentField"),
                ri = input("monthlyRentersInsuranceField"), ar = input("annualRentIncreaseField");
    // The report starts empty on each press, so repeated presses do not stack reports.
    report_.clear();

    // The figures are kept in single precision; the formulas and powers run in double.
    RVOFigures& f = figures_;
    // Resetting the figures means none from a previous calculation survives.
    f = {};
    // The Canadian item compounds twice a year, any other item monthly. Payments stay monthly
    // either way (ppy 12).
    f.compounding = compoundingPM == QLatin1String(canadian) ? 2 : 12;
    f.payment = static_cast<float>(calculatePayment(ir, La, Yt, 12, f.compounding));
    // With Yt − Ys years left, selling at the end of the term leaves a balance of 0. The example
    // leaves 25 years, or ≈ 111666.
    f.mortgageRemaining = static_cast<float>(presentValueAtTime(ir, f.payment, Yt - Ys, 12, f.compounding));
    f.houseValue = static_cast<float>(futureValue(Pp, ha / 100, Ys));
    // In the example, 191442 − 111666 gives an equity of ≈ 79776.
    f.equity = f.houseValue - f.mortgageRemaining;
    // A percent of the appreciated value, not of the purchase price: 7 % of 191442 ≈ 13401.
    f.sellingCosts = f.houseValue * sc / 100;
    f.totalRent = static_cast<float>(calculateTotalRent(rm, ar / 100, Ys));
    // A flat monthly premium; the rent increase does not apply to it.
    f.totalRentersInsurance = 12 * ri * Ys;
    f.totalRentalOutlay = f.totalRent + f.totalRentersInsurance;
    f.mortgagePayments = 12 * f.payment * Ys;
    f.totalMaintenance = mt * Ys;
    f.totalPropertyTaxes = pt * Ys;
    f.totalPropertyInsurance = pi * Ys;
    // Points and fee are percents of the loan amount: 1 % of 120000 plus 2000 gives 3200.
    f.totalLoanCosts = dp * La / 100 + of * La / 100 + oc;
    f.totalOwnershipOutlay = f.mortgagePayments + f.totalMaintenance + f.totalPropertyTaxes +
                             f.totalPropertyInsurance + f.totalLoanCosts;
    // Property tax as a percent of the price is added to the interest rate, applied to the price,
    // and reduced by the income tax share; dividing by 10000 undoes both percents. The example
    // gives 150000 × 6.8333 × 62 / 10000 ≈ 6355.
    f.carryingCost = Pp * (pt / Pp * 100 + ir) * (100 - tx) / 10000;
    // The selling costs are spread as a yearly factor, the Ys-th root of what remains: 0.93^(1/5)
    // ≈ 0.98559. The example's transaction costs are then 150000 × 0.01441 ≈ 2161.
    f.sellingCostFactor =
        static_cast<float>(std::pow(static_cast<double>(1 - sc / 100), static_cast<double>(1 / Ys)));
    f.transactionCosts = Pp * (1 - f.sellingCostFactor);

    // The line is kept in logLine_ as well as logged. Its "fv" label holds the remaining mortgage
    // balance.
    logLine_ = platform::format("pmt:%f fv:%f carryingCost:%f sellingCostFactor:%f transactionCosts:%f",
                                static_cast<double>(f.payment), static_cast<double>(f.mortgageRemaining),
                                static_cast<double>(f.carryingCost), static_cast<double>(f.sellingCostFactor),
                                static_cast<double>(f.transactionCosts));
    qCInfo(lcRentVsOwn).noquote() << logLine_;

    const QString nl = QStringLiteral("\n");
    addLineToResultsView(QStringLiteral("Rent vs Own"), helvetica, 20);
    addLineToResultsView(nl, helvetica, 12);
    addLineToResultsView(QStringLiteral("Generated: "), helvetica, 12);
    addLineToResultsView(platform::CalendarDate(platform::Services::clock().now()).description(), helvetica,
                         12);
    addLineToResultsView(nl, helvetica, 12);
    addLineToResultsView(nl, helvetica, 12);
    addLineToResultsView(QStringLiteral("Given Values:\n\n"), helvetica, 12);

    addFieldValueToResults(QStringLiteral("Purchase Price:\t\t\t"), moneyText(Pp));
    addFieldValueToResults(QStringLiteral("House Appreciation Rate:\t"), percentText(ha));
    addFieldValueToResults(QStringLiteral("Income Tax Rate:\t\t\t"), percentText(tx));
    addFieldValueToResults(QStringLiteral("Years Until Sell or Payout:\t"), plainText(Ys));
    addFieldValueToResults(QStringLiteral("Loan Amount:\t\t\t\t"), moneyText(La));
    addFieldValueToResults(QStringLiteral("Term in Years:\t\t\t\t"), plainText(Yt));
    addFieldValueToResults(QStringLiteral("Interest Rate:\t\t\t\t"), percentText(ir));
    // The compounding count is printed with no decimals and no symbol, but padded like the other
    // values.
    addFieldValueToResults(QStringLiteral("Compunding Periods:\t\t"), fmt(" %15.0f", f.compounding));
    addFieldValueToResults(QStringLiteral("Discount Points:\t\t\t"), percentText(dp));
    addFieldValueToResults(QStringLiteral("Origination Fee:\t\t\t"), percentText(of));
    addFieldValueToResults(QStringLiteral("Other Loan Costs:\t\t\t"), moneyText(oc));
    addFieldValueToResults(QStringLiteral("Yearly Property Taxes:\t\t"), moneyText(pt));
    addFieldValueToResults(QStringLiteral("Yearly Maintenance:\t\t"), moneyText(mt));
    addFieldValueToResults(QStringLiteral("Yearly Property Insurance:\t"), moneyText(pi));
    addFieldValueToResults(QStringLiteral("Selling Costs (% Sale Price):\t"), percentText(sc));
    addFieldValueToResults(QStringLiteral("Monthly Rent:\t\t\t\t"), moneyText(rm));
    addFieldValueToResults(QStringLiteral("Monthly Renters Insurance:\t"), moneyText(ri));
    addFieldValueToResults(QStringLiteral("Annual Rent Increase:\t\t"), percentText(ar));

    // Separator rows go through the field helper, so the rule sits in the value column under the
    // amounts.
    const QString separatorLabel = QStringLiteral("\t\t\t\t\t\t");
    const QString separator = QStringLiteral("__________________");
    addLineToResultsView(QStringLiteral("\n\n"), helvetica, 12);
    addLineToResultsView(QStringLiteral("\nHome Report:\n\n"), helvetica, 14);
    addFieldValueToResults(QStringLiteral("House Appreciation Value:\t"), moneyText(f.houseValue));
    addFieldValueToResults(QStringLiteral("Mortgage Remaining:\t\t"), moneyText(f.mortgageRemaining));
    addFieldValueToResults(QStringLiteral("Equity at Sale:\t\t\t\t"), moneyText(f.equity));
    addFieldValueToResults(QStringLiteral("Selling Costs:\t\t\t\t"), moneyText(f.sellingCosts));
    addFieldValueToResults(QStringLiteral("Monthly Mortgage Payment:\t"), moneyText(f.payment));

    addLineToResultsView(QStringLiteral("\nRent Report:\n\n"), helvetica, 14);
    addFieldValueToResults(QStringLiteral("Total Rent Paid:\t\t\t"), moneyText(f.totalRent));
    addFieldValueToResults(QStringLiteral("Total Rental Insurance:\t\t"), moneyText(f.totalRentersInsurance));
    addFieldValueToResults(separatorLabel, separator);
    addFieldValueToResults(QStringLiteral("Total Rental Outlay:\t\t\t"), moneyText(f.totalRentalOutlay));

    addLineToResultsView(QStringLiteral("\nHome Ownership Report:\n\n"), helvetica, 14);
    addFieldValueToResults(QStringLiteral("Mortgage Payments:\t\t"), moneyText(f.mortgagePayments));
    addFieldValueToResults(QStringLiteral("Total Maintenance:\t\t\t"), moneyText(f.totalMaintenance));
    addFieldValueToResults(QStringLiteral("Total Property Taxes:\t\t"), moneyText(f.totalPropertyTaxes));
    addFieldValueToResults(QStringLiteral("Total Property Insurance:\t\t"),
                           moneyText(f.totalPropertyInsurance));
    addFieldValueToResults(QStringLiteral("Total Loan Costs:\t\t\t"), moneyText(f.totalLoanCosts));
    addFieldValueToResults(separatorLabel, separator);
    addFieldValueToResults(QStringLiteral("Total Ownership Outlay:\t\t"), moneyText(f.totalOwnershipOutlay));

    addLineToResultsView(QStringLiteral("\nRent vs Own Report:\n\n"), helvetica, 14);
}

void RVOCore::clearButtonPressed() {
    // The report is cleared together with the fields; figures_ keeps the last calculation.
    report_.clear();
    for (const QString& name : fields_.names())
        fields_[name].clear();
}

void RVOCore::exampleButtonPressed() {
    // Each name here must be registered in inputs, because fields_[...] throws for any other name.
    const std::pair<const char*, float> example[] = {
        {"annualRentIncreaseField", 4},
        {"discountPointsField", 1},
        {"houseAppreciationField", 5},
        {"incomeTaxField", 38},
        {"interestRateField", 6},
        {"loanAmountField", 120000},
        {"monthlyRentersInsuranceField", 15},
        {"monthlyRentField", 700},
        {"originationFeeField", 0},
        {"otherLoanCostsField", 2000},
        {"purchasePriceField", 150000},
        {"sellingCostsField", 7},
        {"termField", 30},
        {"yearlyMaintenanceField", 750},
        {"yearlyPropertyTaxesField", 1250},
        {"yearlyPropertyInsuranceField", 600},
        {"yearsUntilSoldField", 5},
    };
    for (const auto& [name, value] : example)
        fields_[QLatin1String(name)].setFloat(value);
    calculateButtonPressed();
    // The note is appended after calculateButtonPressed has rebuilt the report, so it lands at the
    // end. Calculating again removes it.
    addLineToResultsView(QStringLiteral("\nExample Only"), helvetica, 18);
}

} // namespace quillo
