/*
 * Simulates paying a credit card's minimum each month. The constructor registers the seven fields.
 * calculateButtonPressed reads the four inputs and steps month by month until the balance is gone
 * or maxPayments is reached. It then writes the total interest, the payment count and a
 * years-and-months text. exampleButtonPressed fills the inputs and runs the same calculation,
 * while clearButtonPressed empties every field and returns the focus to the balance field.
 */
#include "loan/calculators/ccmpcore.h"

#include "platform/cformat.h"

#include <cmath>

namespace quillo {

CCMPCore::CCMPCore() {
    fields_.add(QStringLiteral("dollarAmountOwingField"), NumberFormat::Money);
    fields_.add(QStringLiteral("annualInterestRateField"), NumberFormat::Rate);
    fields_.add(QStringLiteral("minimumPaymentPercentField"), NumberFormat::Rate);
    fields_.add(QStringLiteral("dollarMinimumPaymentField"), NumberFormat::Money);
    fields_.add(QStringLiteral("totalInterestChargesField"), NumberFormat::Money);
    fields_.add(QStringLiteral("numberOfPaymentsField"), NumberFormat::Count);
    fields_.add(QStringLiteral("timeToPayOffField"), NumberFormat::Text);
}

void CCMPCore::calculateButtonPressed() {
    auto in = [&](const char* name) { return fields_[QLatin1String(name)].doubleValue(); };
    double balance = in("dollarAmountOwingField");
    const double monthlyRate = in("annualInterestRateField") / 100 / 12;
    const double minimumShare = in("minimumPaymentPercentField") / 100;
    const double minimumAmount = in("dollarMinimumPaymentField");
    double totalInterest = 0;
    int count = 0;
    // The do-while runs at least one month even for a zero balance, so count is 1 or more. The
    // last payment can overshoot and leave the balance negative.
    do {
        const double interest = balance * monthlyRate;
        // The minimum is taken on the balance before this month's interest.
        const double share = minimumShare * balance;
        // The larger of the percentage share and the dollar minimum is paid. Example: 2000 at 18%
        // gives interest 30 and a share of 40 against 10, so 40 is paid and 1990 remains.
        const double payment = share > minimumAmount ? share : minimumAmount;
        balance = balance + interest - payment;
        totalInterest += interest;
        ++count;
    } while (balance > 0 && count < maxPayments);

    fields_[QStringLiteral("totalInterestChargesField")].setDouble(totalInterest);
    fields_[QStringLiteral("numberOfPaymentsField")].setDouble(count);
    // 30 payments give 2.5 years, so whole is 2 and the months are 0.5*12 = 6, shown as "2y 6m".
    const double years = count / 12.0;
    const double whole = std::trunc(years);
    fields_[QStringLiteral("timeToPayOffField")].setText(
        platform::format("%dy %.0fm", static_cast<int>(whole), (years - whole) * 12));
}

void CCMPCore::clearButtonPressed() {
    for (const QString& name : fields_.names())
        fields_[name].clear();
    selectedField = QStringLiteral("dollarAmountOwingField");
}

void CCMPCore::exampleButtonPressed() {
    fields_[QStringLiteral("dollarAmountOwingField")].setDouble(2000);
    fields_[QStringLiteral("annualInterestRateField")].setDouble(18);
    fields_[QStringLiteral("minimumPaymentPercentField")].setDouble(2);
    fields_[QStringLiteral("dollarMinimumPaymentField")].setDouble(10);
    calculateButtonPressed();
}

} // namespace quillo
