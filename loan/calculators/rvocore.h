// Rent versus own behind RVOController: buying a home with a mortgage against renting, for the
// years until the home would be sold. The figures are computed in single precision (the power
// formulas in double precision, their results taken back to single precision), and the report
// is a sequence of styled runs the window's text view shows as they are.
#pragma once

#include "loan/calculators/panelfields.h"

#include <QString>
#include <vector>

namespace quillo {

// A piece of the report in one font: the family ("Helvetica", "Courier") and the point size.
struct TextRun {
    QString text;
    QString font;
    double size = 12;
    bool operator==(const TextRun&) const = default;
};

struct RVOFigures {
    float compounding = 12;      // cp
    float payment = 0;           // A, the monthly mortgage payment
    float mortgageRemaining = 0; // K
    float houseValue = 0;        // H, the house's value at sale
    float equity = 0;            // E
    float sellingCosts = 0;      // S
    float totalRent = 0;         // Rt
    float totalRentersInsurance = 0;
    float totalRentalOutlay = 0;
    float mortgagePayments = 0; // Mp
    float totalMaintenance = 0;
    float totalPropertyTaxes = 0;
    float totalPropertyInsurance = 0;
    float totalLoanCosts = 0; // Lc
    float totalOwnershipOutlay = 0;
    // Written only to the log.
    float carryingCost = 0;
    float sellingCostFactor = 0;
    float transactionCosts = 0;
};

class RVOCore : public PanelCore {
public:
    // The compounding menu: "2 - Canadian" compounds twice a year, every other item monthly.
    static inline const char* const canadian = "2 - Canadian";
    static inline const char* const monthly = "12 - Monthly";
    static QStringList compoundingItems() {
        return {QString::fromLatin1(monthly), QString::fromLatin1(canadian)};
    }

    RVOCore();

    // The eighteen inputs: "purchasePriceField" ... "annualRentIncreaseField".
    QString compoundingPM = QString::fromLatin1(monthly);

    const std::vector<TextRun>& report() const { return report_; }
    QString reportText() const; // the runs' texts joined
    const RVOFigures& figures() const { return figures_; }
    // The diagnostic line of the last calculation (also written to the log).
    const QString& logLine() const { return logLine_; }

    // "Generated:" takes the date and time from the clock service.
    void calculateButtonPressed();
    void clearButtonPressed();
    void exampleButtonPressed();

    // The panel's own loan arithmetic (payments 12 a year where the caller passes it). The
    // formulas work in double precision; the report keeps their results in single precision.
    double effectiveAnnualRate(double m, double r) const;
    double calculatePayment(double ratePercent, double principal, double years, double ppy, double m) const;
    double presentValueAtTime(double ratePercent, double payment, double yearsRemaining, double ppy,
                              double m) const;
    double futureValue(double value, double decimalAnnualRate, float termInYears) const;
    // 12 * rent * ((1 + g)^y - 1) / g; for no increase at all its limit, 12 * rent * y.
    double calculateTotalRent(double monthlyRent, double ari, float termYears) const;

    void addLineToResultsView(const QString& text, const QString& font, double size = 12);
    void addFieldValueToResults(const QString& label, const QString& value);

private:
    float input(const char* name) const { return fields_[QLatin1String(name)].floatValue(); }

    std::vector<TextRun> report_;
    RVOFigures figures_;
    QString logLine_;
};

} // namespace quillo
