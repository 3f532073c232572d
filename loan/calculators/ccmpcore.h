// The credit card minimum payment calculator behind CCMPController, in double precision: how
// long paying the card's minimum each month takes, and the interest it costs.
#pragma once

#include "loan/calculators/panelfields.h"

namespace quillo {

class CCMPCore : public PanelCore {
public:
    // Paying the minimum may never clear the balance; the count stops here.
    static constexpr int maxPayments = 20000;

    CCMPCore();

    // Inputs "dollarAmountOwingField", "annualInterestRateField", "minimumPaymentPercentField",
    // "dollarMinimumPaymentField"; results "totalInterestChargesField", "numberOfPaymentsField",
    // "timeToPayOffField" ("%dy %.0fm").
    // The field that has the keyboard focus after clearing.
    QString selectedField;

    void calculateButtonPressed();
    void clearButtonPressed();
    void exampleButtonPressed();
};

} // namespace quillo
