/*
 * Converts a rate typed as a percent between the three kinds offered in the pop-up menus.
 * convert() reads the rate and the compounding count from the fields, picks one of six formulas by
 * the selected from and to titles, and writes the percent result to the answer field. The two
 * conversions between effective kinds go through the published annual rate, so each pair is
 * reached by at most two formulas.
 */
#include "loan/calculators/intratecore.h"

#include <cmath>

namespace quillo {

QStringList IntRateCore::rateKinds() {
    return {QString::fromLatin1(publishedAnnualRate), QString::fromLatin1(effectiveAnnualRateTitle),
            QString::fromLatin1(effectivePeriodRateTitle)};
}

IntRateCore::IntRateCore() {
    fields_.add(QStringLiteral("interestRateField"), NumberFormat::Rate);
    fields_.add(QStringLiteral("tpyicField"), NumberFormat::Count);
    fields_.add(QStringLiteral("answerField"), NumberFormat::Rate);
}

// Rates are fractions here: a published 12 % with m 12 gives 1.01^12 − 1 ≈ 0.1268.
double IntRateCore::effectiveAnnualRate(double m, double r) const {
    return std::pow(1 + r / m, m) - 1;
}
double IntRateCore::effectivePeriodRate(double r, double m) const {
    return r / m;
}
double IntRateCore::publishedAnnualRateFromEPR(double r, double m) const {
    return r * m;
}
double IntRateCore::publishedAnnualRateFromEAR(double r, double m) const {
    // Inverse of effectiveAnnualRate: 0.1268 with m 12 gives 12 × (1.1268^(1/12) − 1) ≈ 0.12.
    return m * (std::pow(1 + r, 1 / m) - 1);
}
double IntRateCore::effectiveAnnualRateFromEPR(double r, double m) const {
    return effectiveAnnualRate(m, publishedAnnualRateFromEPR(r, m));
}
double IntRateCore::effectivePeriodRateFromEAR(double r, double m) const {
    return effectivePeriodRate(publishedAnnualRateFromEAR(r, m), m);
}

void IntRateCore::convert() {
    // Both inputs are read in single precision; they are widened to double before the formulas
    // run.
    const float rate = fields_[QStringLiteral("interestRateField")].floatValue();
    const float m = fields_[QStringLiteral("tpyicField")].floatValue();
    if (rate == 0)
        return;
    NumberField& answer = fields_[QStringLiteral("answerField")];
    // The same kind on both sides copies the percent unchanged, so m is not used at all.
    if (fromPM == toPM) {
        answer.setFloat(rate);
        return;
    }
    const QString pub = QString::fromLatin1(publishedAnnualRate);
    const QString ear = QString::fromLatin1(effectiveAnnualRateTitle);
    const QString epr = QString::fromLatin1(effectivePeriodRateTitle);
    const double r = static_cast<double>(rate) / 100;
    const double md = m;
    double result;
    if (fromPM == pub && toPM == ear)
        result = effectiveAnnualRate(md, r);
    else if (fromPM == pub && toPM == epr)
        result = effectivePeriodRate(r, md);
    else if (fromPM == ear && toPM == pub)
        result = publishedAnnualRateFromEAR(r, md);
    else if (fromPM == epr && toPM == pub)
        result = publishedAnnualRateFromEPR(r, md);
    else if (fromPM == epr && toPM == ear)
        result = effectiveAnnualRateFromEPR(r, md);
    else if (fromPM == ear && toPM == epr)
        result = effectivePeriodRateFromEAR(r, md);
    else
        return; // a title that is not one of the menus' items
    // Back to a percent, so 0.1268 shows as 12.68.
    answer.setFloat(static_cast<float>(result * 100));
}

} // namespace quillo
