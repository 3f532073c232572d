// The debt service ratio calculator behind TDSCalcController, in single precision: the gross
// and total debt service ratios against the limits of the preferences, each with a colour well
// that turns red past its limit.
#pragma once

#include "loan/calculators/panelfields.h"

namespace quillo {

// A colour well's colour, as the window paints it.
struct WellColour {
    const char* name; // "lightGray", "red", "blue"
    int red, green, blue;
    bool operator==(const WellColour& o) const { return red == o.red && green == o.green && blue == o.blue; }
    static const WellColour lightGray;
    static const WellColour redColour;
    static const WellColour blueColour;
};

class TDSCalcCore : public PanelCore {
public:
    // The limits are fractions (0.32 is 32 %), the preferences "GDSMax" and "TDSMax".
    explicit TDSCalcCore(float gdsMax = 0.32f, float tdsMax = 0.4f);

    // Inputs "mortgageField", "propertyTaxesField", "heatingCostsField", "condoFeesField",
    // "loansField", "creditCardsField", "otherDebtsField", "wagesField", "otherIncomeField";
    // results "totalMonthlyDebtsField", "grossIncomeField", "gdsRatioField", "tdsRatioField".

    // "gdsColorWell" and "tdsColorWell".
    WellColour gdsColour = WellColour::lightGray;
    WellColour tdsColour = WellColour::lightGray;
    QString gdsToolTip;
    QString tdsToolTip;

    // Reads the limits again (from the preferences, which may have changed since).
    void setLimits(float gdsMax, float tdsMax) {
        gdsMax_ = gdsMax;
        tdsMax_ = tdsMax;
    }

    void calculateButtonPressed();
    void clearButtonPressed();
    void exampleButtonPressed();

private:
    float gdsMax_;
    float tdsMax_;
};

} // namespace quillo
