// The purchase, carrying-cost and pre-qualification figures around the loan terms.
#include "loan/document/loandocument.h"
#include "loan/document/preferences.h"

namespace quillo {

// Sums in single precision, with empty fields reading 0: a 300000 price, a 60000 deposit, 7200
// insurance and no costs give 247200.
void LoanDocument::recomputePrincipal() {
    const float principal = form_.buyPriceField.floatValue() - form_.depositField.floatValue() +
                            form_.mortgageInsuranceField.floatValue() + form_.loanCostsField.floatValue();
    form_.principalField.setFloat(principal);
}

void LoanDocument::buyPriceFieldChanged() {
    // A buy price below a cent, including zero and negatives, empties the field and returns before
    // the principal is recomputed.
    if (form_.buyPriceField.floatValue() < 0.01f) {
        form_.buyPriceField.clear();
        return;
    }
    recomputePrincipal();
}

void LoanDocument::depositFieldChanged() {
    // Insurance depends on the deposit, so it is recomputed first. depositPM is then set to
    // "Down", because a typed deposit is no longer a share of the price.
    insuranceCalculateButtonChanged();
    if (form_.depositField.floatValue() < 0.01f)
        form_.depositField.clear();
    recomputePrincipal();
    form_.depositPM = QStringLiteral("Down");
}

void LoanDocument::depositPMChanged() {
    float share = 0;
    // A choice such as "20%" gives a share of 0.2; "Down" or any text without a percent sign gives
    // 0, which sets the deposit to 0.
    if (form_.depositPM != QLatin1String("Down") && form_.depositPM.endsWith(QLatin1Char('%')))
        share = form_.depositPM.chopped(1).toFloat() / 100.0f;
    form_.depositField.setFloat(form_.buyPriceField.floatValue() * share);
    insuranceCalculateButtonChanged();
    recomputePrincipal();
}

void LoanDocument::mortgageInsuranceFieldChanged() {
    if (form_.mortgageInsuranceField.floatValue() < 0.01f)
        form_.mortgageInsuranceField.clear();
    recomputePrincipal();
}

void LoanDocument::insuranceCalculateButtonChanged() {
    // Only when the calculate button is on. mortgageInsuranceFieldChanged then empties a sub-cent
    // result and recomputes the principal.
    if (!form_.insuranceCalculateButton)
        return;
    form_.mortgageInsuranceField.setFloat(calculateInsuranceFromRange());
    mortgageInsuranceFieldChanged();
}

float LoanDocument::calculateInsuranceFromRange() const {
    const double buyPrice = form_.buyPriceField.floatValue();
    const double deposit = form_.depositField.floatValue();
    // Without a buy price there is no loan-to-value ratio and no band applies.
    if (!(buyPrice > 0))
        return 0;
    const double ltv = 1.0 - deposit / buyPrice;
    // Bands are tried in order and the first bound at or above the ratio wins. A 200000 price with
    // a 24000 deposit has a ratio of 0.88, which falls in band 5 (90) with the factory rates, so
    // the insurance is 2% of 176000, or 3520. A ratio above every bound gives 0.
    for (int n = 1; n <= 7; ++n) {
        const double bound = preferences_.floatForKey(QStringLiteral("RangeTo%1").arg(n)) / 100.0;
        if (ltv <= bound) {
            const double rate = preferences_.floatForKey(QStringLiteral("RangeRate%1").arg(n));
            return toFloat(rate / 100.0 * (buyPrice - deposit));
        }
    }
    return 0;
}

void LoanDocument::loanCostsFieldChanged() {
    if (form_.loanCostsField.floatValue() < 0.01f)
        form_.loanCostsField.clear();
    recomputePrincipal();
}

void LoanDocument::recomputePITI() {
    const double ppy = form_.paymentsPerYearField.floatValue();
    if (ppy > 0) {
        // Tax and insurance are divided by the payments a year and added to the payment: (3600 +
        // 1200) / 12 + 1500 gives 1900. When there are no payments a year, the field is left as it
        // was.
        const double piti = (static_cast<double>(form_.propertyTaxField.floatValue()) +
                             form_.propertyInsuranceField.floatValue()) /
                                ppy +
                            form_.paymentField.floatValue();
        form_.estPITIField.setFloat(piti);
    }
    // Runs whether or not PITI was recomputed.
    getSolverFields();
}

void LoanDocument::propertyTaxFieldChanged() {
    if (form_.propertyTaxField.floatValue() < 0.01f)
        form_.propertyTaxField.clear();
    recomputePITI();
}

void LoanDocument::propertyInsuranceFieldChanged() {
    if (form_.propertyInsuranceField.floatValue() < 0.01f)
        form_.propertyInsuranceField.clear();
    recomputePITI();
}

void LoanDocument::preqFieldChanged() {
    LoanForm& f = form_;
    markChanged();

    // 1. Ratio limits, fractions.
    if (!(f.pq_maxGDSRatioField.floatValue() > 0))
        f.pq_maxGDSRatioField.setFloat(preferences_.floatForKey(QStringLiteral("GDSMax")));
    if (!(f.pq_maxTDSRatioField.floatValue() > 0))
        f.pq_maxTDSRatioField.setFloat(preferences_.floatForKey(QStringLiteral("TDSMax")));
    const double gdsLimit = f.pq_maxGDSRatioField.floatValue();
    const double tdsLimit = f.pq_maxTDSRatioField.floatValue();

    // 2. The tested loan.
    if (!(f.pq_loanRateField.floatValue() > 0))
        f.pq_loanRateField.setFloat(8);
    if (!(f.pq_loanTermField.floatValue() > 0))
        f.pq_loanTermField.setFloat(25);
    if (!(f.pq_loanTPYICField.floatValue() > 0))
        f.pq_loanTPYICField.setFloat(12);
    // The loan's payments a year are copied from the tested loan only while the loan's own field
    // is not positive; only then does the tested loan default to 12.
    if (!(f.paymentsPerYearField.floatValue() > 0) && f.pq_loanPPYField.floatValue() > 0)
        f.paymentsPerYearField.setFloat(f.pq_loanPPYField.floatValue());
    if (!(f.pq_loanPPYField.floatValue() > 0))
        f.pq_loanPPYField.setFloat(12);

    // 3.-7.
    const double m = f.pq_combinedIncomeField.floatValue() / 12.0;
    const double D = static_cast<double>(f.pq_loansField.floatValue()) + f.pq_creditCardsField.floatValue() +
                     f.pq_linesOfCreditField.floatValue() + f.pq_leasesField.floatValue() +
                     f.pq_otherDebtsField.floatValue();
    f.pq_totalMonthlyDebtField.setFloat(D);
    // Only half of the condominium fees count as housing costs.
    const double H = static_cast<double>(f.pq_propertyTaxesField.floatValue()) +
                     f.pq_heatingCostsField.floatValue() + 0.5 * f.pq_condoFeesField.floatValue() +
                     f.pq_landLeaseField.floatValue();
    f.pq_totalMonthlyCostsField.setFloat(H);
    f.pq_gdsRatioField.setFloat(H / m);
    f.pq_tdsRatioField.setFloat((H + D) / m);
    // The largest payment each limit allows. With 8000 of monthly income, 400 of housing costs and
    // 600 of debt: 8000 × 0.32 − 400 = 2160, and 8000 × 0.40 − 400 − 600 = 2200.
    const double maxG = m * gdsLimit - H;
    const double maxT = m * tdsLimit - H - D;
    f.pq_maxGDSRPaymentField.setFloat(maxG);
    f.pq_maxTDSRPaymentField.setFloat(maxT);

    // 8.
    const double payment = std::min(static_cast<double>(toFloat(maxG)), static_cast<double>(toFloat(maxT)));
    f.pq_maxMortgageField.setFloat(converter_.calculatePrincipal(
        f.pq_loanRateField.floatValue(), payment, f.pq_loanTermField.floatValue(),
        f.pq_loanPPYField.floatValue(), f.pq_loanTPYICField.floatValue()));
}

// Clears the form, then copies the tested loan in. NumberField assignment carries each value and
// its typed text but keeps the target field's format, and the result of calculate is returned.
std::optional<Alert> LoanDocument::preqTransfer() {
    clearfields();
    form_.principalField = form_.pq_maxMortgageField;
    form_.interestRateField = form_.pq_loanRateField;
    form_.periodField = form_.pq_loanTermField;
    form_.tpyicField = form_.pq_loanTPYICField;
    form_.paymentsPerYearField = form_.pq_loanPPYField;
    return calculate();
}

} // namespace quillo
