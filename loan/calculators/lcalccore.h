// The vehicle lease calculator behind LCalcController, in single precision.
#pragma once

#include "loan/calculators/panelfields.h"

namespace quillo {

class LCalcCore : public PanelCore {
public:
    LCalcCore();

    // Inputs "msrpField", "rvPercentField", "termField", "interestRateField",
    // "downPaymentField", "tradeInField", "rebatesField", "discountsField", "chargesField",
    // "salesTaxField"; results "residualValueField", "capitalizedCostField",
    // "adjCapitalizedCostField", "totalDepreciationField", "moneyFactorField" ("%.6f"),
    // "monthlySalesTaxField", "monthlyLeasePaymentField".

    void calculateButtonPressed();
    void clearButtonPressed();
    void exampleButtonPressed();
};

} // namespace quillo
