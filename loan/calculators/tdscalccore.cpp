/*
 * Builds the debt service ratio panel and computes its results in single precision. The
 * constructor registers nine money inputs and then four result fields. calculateButtonPressed adds
 * up housing costs and all monthly debts, divides each sum by gross income, and sets each colour
 * well against its limit. clearButtonPressed empties every field, and exampleButtonPressed types
 * in a fixed household and then calculates. After each button call the window reads the public
 * wells and tool tips.
 */
#include "loan/calculators/tdscalccore.h"

#include "platform/cformat.h"

namespace quillo {

const WellColour WellColour::lightGray{"lightGray", 170, 170, 170};
const WellColour WellColour::redColour{"red", 255, 0, 0};
const WellColour WellColour::blueColour{"blue", 0, 0, 255};

namespace {
// Each of these names is registered as a money field before the four result fields, so the inputs
// come first in the panel's field order.
const char* const inputs[] = {"mortgageField",   "propertyTaxesField", "heatingCostsField",
                              "condoFeesField",  "loansField",         "creditCardsField",
                              "otherDebtsField", "wagesField",         "otherIncomeField"};
}

TDSCalcCore::TDSCalcCore(float gdsMax, float tdsMax) : gdsMax_(gdsMax), tdsMax_(tdsMax) {
    for (const char* name : inputs)
        fields_.add(QLatin1String(name), NumberFormat::Money);
    fields_.add(QStringLiteral("totalMonthlyDebtsField"), NumberFormat::Money);
    fields_.add(QStringLiteral("grossIncomeField"), NumberFormat::Money);
    fields_.add(QStringLiteral("gdsRatioField"), NumberFormat::Text);
    fields_.add(QStringLiteral("tdsRatioField"), NumberFormat::Text);
}

void TDSCalcCore::calculateButtonPressed() {
    auto in = [&](const char* name) { return fields_[QLatin1String(name)].floatValue(); };
    // Both wells start grey on every calculation, so a result that show rejects further down is
    // left grey rather than keeping an old colour.
    gdsColour = tdsColour = WellColour::lightGray;
    // The limits are fractions shown as percentages, so 0.32 gives the tip "Good is 32.00% or
    // less."
    auto tip = [](float max) {
        return platform::format("Good is %0.2f%% or less.", static_cast<double>(max * 100));
    };
    gdsToolTip = tip(gdsMax_);
    tdsToolTip = tip(tdsMax_);

    // Only half of the condo fees count as housing. In the example, 1000 + 25 + 15 + 0.5 × 0 gives
    // 1040.
    const float housing = in("mortgageField") + in("propertyTaxesField") + in("heatingCostsField") +
                          0.5f * in("condoFeesField");
    // Total debts are housing plus the other three debts. In the example, 1040 + 100 + 50 gives
    // 1190 against an income of 2500 + 500 = 3000.
    const float debts = housing + in("loansField") + in("creditCardsField") + in("otherDebtsField");
    fields_[QStringLiteral("totalMonthlyDebtsField")].setFloat(debts);
    const float income = in("wagesField") + in("otherIncomeField");
    fields_[QStringLiteral("grossIncomeField")].setFloat(income);

    // Without income the ratios are not finite and show as printf writes them.
    const float gds = housing / income;
    const float tds = debts / income;
    // Only a ratio strictly above its limit turns red. In the example, 1040 / 3000 = 0.34667 is
    // above 0.32, so GDS is red, while 1190 / 3000 = 0.39667 is within 0.4, so TDS is blue.
    gdsColour = gds > gdsMax_ ? WellColour::redColour : WellColour::blueColour;
    tdsColour = tds > tdsMax_ ? WellColour::redColour : WellColour::blueColour;
    auto show = [&](const char* name, float ratio, WellColour& well) {
        NumberField& f = fields_[QLatin1String(name)];
        // A ratio of zero or below, or NaN from 0 / 0 (which fails every comparison), clears its
        // field. In that case the well is turned back to grey, overriding the colour chosen above.
        if (ratio > 0) {
            // The ratio is shown as a fraction to five decimals, so 0.346666 shows as "0.34667".
            f.setText(platform::format("%1.5f", static_cast<double>(ratio)));
        } else {
            f.clear();
            well = WellColour::lightGray;
        }
    };
    show("gdsRatioField", gds, gdsColour);
    show("tdsRatioField", tds, tdsColour);
}

void TDSCalcCore::clearButtonPressed() {
    // Tool tips are left unchanged, and only the fields and wells are reset.
    gdsColour = tdsColour = WellColour::lightGray;
    for (const QString& name : fields_.names())
        fields_[name].clear();
}

void TDSCalcCore::exampleButtonPressed() {
    const std::pair<const char*, float> example[] = {
        {"mortgageField", 1000},  {"propertyTaxesField", 25}, {"heatingCostsField", 15}, {"loansField", 100},
        {"creditCardsField", 50}, {"wagesField", 2500},       {"otherIncomeField", 500},
    };
    // These two inputs are not part of the example, so they are cleared first; otherwise leftover
    // values would change its totals.
    fields_[QStringLiteral("condoFeesField")].clear();
    fields_[QStringLiteral("otherDebtsField")].clear();
    for (const auto& [name, value] : example)
        fields_[QLatin1String(name)].setFloat(value);
    // The example always ends in a full calculation, so the results and wells match the typed
    // values.
    calculateButtonPressed();
}

} // namespace quillo
