// The interest rate converter behind IntRateController: converts a rate between the published
// (nominal) annual rate, the effective annual rate and the effective rate per compounding
// period, for a number of compounding periods per year.
#pragma once

#include "loan/calculators/panelfields.h"

namespace quillo {

class IntRateCore : public PanelCore {
public:
    // The items of the two pop-up menus.
    static inline const char* const publishedAnnualRate = "Published Annual Rate";
    static inline const char* const effectiveAnnualRateTitle = "Effective Annual Rate";
    static inline const char* const effectivePeriodRateTitle = "Effective Period Rate";
    static QStringList rateKinds();

    IntRateCore();

    // Outlets "interestRateField", "tpyicField", "answerField".
    // The selected titles of "fromPM" and "toPM".
    QString fromPM = QString::fromLatin1(publishedAnnualRate);
    QString toPM = QString::fromLatin1(effectiveAnnualRateTitle);

    // The convert button. A rate of 0 leaves the answer as it was; a tpyic of 0 gives what the
    // formulas give (infinite or not a number).
    void convert();

    // Rates as fractions, m the compounding periods per year. Note the argument order of the
    // first one: m first.
    double effectiveAnnualRate(double m, double r) const;
    double effectivePeriodRate(double r, double m) const;
    double publishedAnnualRateFromEPR(double r, double m) const;
    double publishedAnnualRateFromEAR(double r, double m) const;
    double effectiveAnnualRateFromEPR(double r, double m) const;
    double effectivePeriodRateFromEAR(double r, double m) const;
};

} // namespace quillo
