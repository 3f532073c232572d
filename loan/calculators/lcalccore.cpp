/*
 * Vehicle lease arithmetic over the panel's named fields. The constructor registers each outlet
 * with its display format. calculateButtonPressed reads the inputs and writes each derived result
 * in one pass, each feeding the next. The example button fills sample inputs and then runs the
 * same calculation.
 */
#include "loan/calculators/lcalccore.h"

#include "platform/cformat.h"

namespace quillo {

LCalcCore::LCalcCore() {
    for (const char* name :
         {"msrpField", "rvPercentField", "termField", "interestRateField", "downPaymentField", "tradeInField",
          "rebatesField", "discountsField", "chargesField", "salesTaxField", "residualValueField",
          "capitalizedCostField", "adjCapitalizedCostField", "totalDepreciationField", "moneyFactorField",
          "monthlySalesTaxField", "monthlyLeasePaymentField"}) {
        const QLatin1String n(name);
        // Every outlet defaults to money; only the listed exceptions get rate, count or text. The
        // money factor is text so that it can carry six decimals.
        NumberFormat format = NumberFormat::Money;
        if (n == QLatin1String("rvPercentField") || n == QLatin1String("interestRateField") ||
            n == QLatin1String("salesTaxField"))
            format = NumberFormat::Rate;
        else if (n == QLatin1String("termField"))
            format = NumberFormat::Count;
        else if (n == QLatin1String("moneyFactorField"))
            format = NumberFormat::Text;
        fields_.add(n, format);
    }
}

void LCalcCore::calculateButtonPressed() {
    auto in = [&](const char* name) { return fields_[QLatin1String(name)].floatValue(); };
    auto out = [&](const char* name, float v) { fields_[QLatin1String(name)].setFloat(v); };
    const float msrp = in("msrpField"), term = in("termField"), rate = in("interestRateField");

    // rvPercent is a percent of the MSRP: 20000 at 50 gives a residual of 10000.
    const float residual = msrp * (in("rvPercentField") / 100);
    out("residualValueField", residual);
    const float capitalized = msrp + in("chargesField") - in("discountsField");
    out("capitalizedCostField", capitalized);
    const float adjusted = capitalized - (in("downPaymentField") + in("tradeInField") + in("rebatesField"));
    out("adjCapitalizedCostField", adjusted);
    const float depreciation = adjusted - residual;
    out("totalDepreciationField", depreciation);
    // Without a term only the finance part of the payment remains.
    const float perMonth = term == 0 ? 0 : depreciation / term;
    // An annual percent divided by 2400: 10 % gives 0.1 / 24 ≈ 0.004167, written as "0.004167".
    const float moneyFactor = (rate / 100) / 24;
    fields_[QStringLiteral("moneyFactorField")].setText(
        platform::format("%.6f", static_cast<double>(moneyFactor)));
    // The depreciation share plus the finance charge, which is the money factor times the sum of
    // adjusted cost and residual.
    const float base = perMonth + (adjusted + residual) * moneyFactor;
    const float tax = base * in("salesTaxField") / 100;
    out("monthlySalesTaxField", tax);
    const float payment = base + tax;
    // A negative payment shows as 0, while the tax field keeps its signed value.
    out("monthlyLeasePaymentField", payment < 0 ? 0 : payment);
}

void LCalcCore::clearButtonPressed() {
    for (const QString& name : fields_.names())
        fields_[name].clear();
}

void LCalcCore::exampleButtonPressed() {
    const std::pair<const char*, float> example[] = {
        {"msrpField", 20000},       {"rvPercentField", 50}, {"termField", 36},   {"interestRateField", 10},
        {"downPaymentField", 1500}, {"tradeInField", 1000}, {"rebatesField", 0}, {"discountsField", 1200},
        {"chargesField", 0},        {"salesTaxField", 6},
    };
    for (const auto& [name, value] : example)
        fields_[QLatin1String(name)].setFloat(value);
    // With the example, the capitalized cost is 20000 − 1200 = 18800 and the adjusted cost 18800 −
    // 2500 = 16300. Depreciation is 6300, or 175 a month. The finance part is 26300 × 0.004167 ≈
    // 109.58, so the base is ≈ 284.58, the tax ≈ 17.08 and the payment ≈ 301.66.
    calculateButtonPressed();
}

} // namespace quillo
