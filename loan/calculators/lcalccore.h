// The vehicle lease calculator behind LCalcController, in single precision.
#pragma once

#include "loan/calculators/panelfields.h"

namespace quillo {

class LCalcCore {
public:
    LCalcCore();

    // Inputs "msrpField", "rvPercentField", "termField", "interestRateField",
    // "downPaymentField", "tradeInField", "rebatesField", "discountsField", "chargesField",
    // "salesTaxField"; results "residualValueField", "capitalizedCostField",
    // "adjCapitalizedCostField", "totalDepreciationField", "moneyFactorField" ("%.6f"),
    // "monthlySalesTaxField", "monthlyLeasePaymentField".
    PanelFields& fields() { return fields_; }
    const PanelFields& fields() const { return fields_; }

    void calculateButtonPressed();
    void clearButtonPressed();
    void exampleButtonPressed();

private:
    PanelFields fields_;
};

} // namespace quillo
