/*
 * Compares paying up to eight debts separately with one consolidation loan for their total
 * balance. calculate runs fixed stages. First, calculateDebtLoans solves each participating row's
 * payoff period and interest. Then totalDebts sums the rows, the summed balance becomes the
 * consolidation principal, and either the consolidation payment or its period is solved from the
 * other. The balance-weighted rate gives the debts' combined payoff time, and three bar pairs
 * (time, payments, interest) with their texts compare the two sides. The bars live in their own
 * PanelFields, apart from the number fields.
 */
#include "loan/calculators/debtconsolidatorcore.h"

#include "platform/cformat.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillo {

namespace {
// Both lists follow the same pair order, the debts member then the consolidation member for each
// quantity, so index k of one matches index k of the other.
const char* const barNames[] = {"debtsTimePI",    "consTimePI",      "debtsPaymentsPI",
                                "consPaymentsPI", "debtsInterestPI", "consInterestPI"};
const char* const textNames[] = {"debtsTimeField",    "consTimeField",      "debtsPaymentsField",
                                 "consPaymentsField", "debtsInterestField", "consInterestField"};

// 15 gives "15.00 yrs".
QString years(double value) {
    return platform::format("%.2f yrs", value);
}
} // namespace

// Every field and bar is registered before clearFields runs, because clearFields looks each one up
// by name. That final call is what starts ppyField and tpyicField at 12 and the texts at zero
// amounts.
DebtConsolidatorCore::DebtConsolidatorCore(std::string currency) : currency_(std::move(currency)) {
    for (int k = 1; k <= rowCount; ++k) {
        fields_.add(rowField(k, "Payment"), NumberFormat::Money);
        fields_.add(rowField(k, "Balance"), NumberFormat::Money);
        fields_.add(rowField(k, "Interest"), NumberFormat::Rate);
        fields_.add(rowField(k, "Period"), NumberFormat::Years);
        fields_.add(rowField(k, "TI"), NumberFormat::Money);
    }
    fields_.add(QStringLiteral("dt_PaymentField"), NumberFormat::Money);
    fields_.add(QStringLiteral("dt_BalanceField"), NumberFormat::Money);
    fields_.add(QStringLiteral("dt_InterestField"), NumberFormat::Rate);
    fields_.add(QStringLiteral("dt_TIField"), NumberFormat::Money);
    fields_.add(QStringLiteral("principalField"), NumberFormat::Money);
    fields_.add(QStringLiteral("paymentsField"), NumberFormat::Money);
    fields_.add(QStringLiteral("periodField"), NumberFormat::Years);
    fields_.add(QStringLiteral("interestField"), NumberFormat::Rate);
    fields_.add(QStringLiteral("ppyField"), NumberFormat::Count);
    fields_.add(QStringLiteral("tpyicField"), NumberFormat::Count);
    for (const char* name : textNames)
        fields_.add(QLatin1String(name), NumberFormat::Text);
    for (const char* name : barNames)
        bars_.add(QLatin1String(name), NumberFormat::Count);
    clearFields();
}

QString DebtConsolidatorCore::rowField(int row, const char* column) {
    // Row 3 and "Balance" give "d3_BalanceField".
    return QStringLiteral("d%1_%2Field").arg(row).arg(QLatin1String(column));
}

QString DebtConsolidatorCore::money(double value) const {
    // The currency symbol goes directly before the two-decimal amount with no space: "$" and
    // 1234.5 give "$1234.50".
    return QString::fromStdString(currency_ + platform::cformat("%.2f", value));
}

void DebtConsolidatorCore::setBar(const char* name, double value) {
    // A bar cannot show a value that is not a number (a pair whose larger member is 0).
    bars_[QLatin1String(name)].setDouble(std::isfinite(value) ? value : 0);
}

bool DebtConsolidatorCore::participates(int row) const {
    const NumberField& balance = fields_[rowField(row, "Balance")];
    // A row takes part only when its balance field holds something and reads above zero in single
    // precision; a payment or rate without a balance is ignored.
    return !balance.isEmpty() && balance.floatValue() > 0;
}

void DebtConsolidatorCore::calculateDebtLoans() {
    for (int k = 1; k <= rowCount; ++k) {
        if (!participates(k))
            continue;
        const double P = fields_[rowField(k, "Payment")].doubleValue();
        const double B = fields_[rowField(k, "Balance")].doubleValue();
        const double R = fields_[rowField(k, "Interest")].doubleValue();
        // Debts are always taken as 12 payments and 12 compounding periods per year, whatever
        // ppyField and tpyicField hold.
        const std::optional<double> years = converter_.solveTerm(R, P, B, 12, 12);
        NumberField& period = fields_[rowField(k, "Period")];
        NumberField& interest = fields_[rowField(k, "TI")];
        // A payment that does not cover the interest (or no payment at all) never pays the
        // debt off; the row then shows no period and no interest instead of an absurd term.
        if (!years) {
            period.clear();
            interest.clear();
            continue;
        }
        period.setDouble(*years);
        // Total interest is all payments made minus the balance: 55 a month for 2.5 years against
        // 1400 gives 12*55*2.5 - 1400 = 250.
        interest.setDouble(12 * P * *years - B);
    }
}

void DebtConsolidatorCore::totalDebts() {
    float payments = 0, balances = 0, interests = 0;
    // All eight rows are summed, not only participating ones, in float to match the panel's
    // single-precision fields. A skipped row's TI is never rewritten by calculateDebtLoans, so it
    // adds whatever it last held.
    for (int k = 1; k <= rowCount; ++k) {
        payments += fields_[rowField(k, "Payment")].floatValue();
        balances += fields_[rowField(k, "Balance")].floatValue();
        interests += fields_[rowField(k, "TI")].floatValue();
    }
    fields_[QStringLiteral("dt_PaymentField")].setFloat(payments);
    fields_[QStringLiteral("dt_BalanceField")].setFloat(balances);
    fields_[QStringLiteral("dt_TIField")].setFloat(interests);
}

std::vector<DebtRecord> DebtConsolidatorCore::getArrayOfBalanceInterestDicts() const {
    std::vector<DebtRecord> debts;
    for (int k = 1; k <= rowCount; ++k) {
        if (!participates(k))
            continue;
        debts.push_back(
            {fields_[rowField(k, "Balance")].floatValue(), fields_[rowField(k, "Interest")].floatValue(),
             fields_[rowField(k, "Period")].floatValue(), fields_[rowField(k, "TI")].floatValue()});
    }
    return debts;
}

double DebtConsolidatorCore::calculateAggregateInterest() const {
    // Reads the total that totalDebts wrote, so this must run after totalDebts.
    const float total = fields_[QStringLiteral("dt_BalanceField")].floatValue();
    double rate = 0;
    for (const DebtRecord& d : getArrayOfBalanceInterestDicts())
        rate += static_cast<double>(d.balance / total) * static_cast<double>(d.interest);
    return rate;
}

ActionResult DebtConsolidatorCore::calculate() {
    ActionResult result;
    // The order matters: each row's TI must be solved before it is summed, and the summed balance
    // must exist before it becomes the principal.
    calculateDebtLoans();
    totalDebts();
    fields_[QStringLiteral("principalField")].setFloat(
        fields_[QStringLiteral("dt_BalanceField")].floatValue());

    const double R = fields_[QStringLiteral("interestField")].doubleValue();
    const double L = fields_[QStringLiteral("principalField")].doubleValue();
    const double Y = fields_[QStringLiteral("periodField")].doubleValue();
    const double M = fields_[QStringLiteral("tpyicField")].doubleValue();
    const double N = fields_[QStringLiteral("ppyField")].doubleValue();
    double A = fields_[QStringLiteral("paymentsField")].doubleValue();

    // Exactly one of payment and period must be positive. Both blank or both filled stops here,
    // after the debt totals are written but before the consolidation term, rate or bars change.
    if ((A <= 0 && Y <= 0) || (A > 0 && Y > 0)) {
        result.alert = Alert{
            alerts::oops,
            QStringLiteral(
                "Either the payment or the period field must be blank while the other is filled in. For "
                "example, to solve for period, fill in the payment field with a value which you can "
                "afford. Or, if you know the period of the consolidation loan, fill in the period "
                "field and the payment will be calculated.")};
        return result;
    }
    // A term that does not solve (a payment below the interest) is left unknown: its field and
    // texts stay empty and its bars at 0, rather than showing an endless or absurd period.
    std::optional<double> consYears;
    if (A > 0) {
        // Solving the period keeps the typed payment; a payment that never clears the loan empties
        // periodField.
        consYears = converter_.solveTerm(R, A, L, N, M);
        if (consYears) {
            fields_[QStringLiteral("periodField")].setDouble(*consYears);
        } else {
            fields_[QStringLiteral("periodField")].clear();
        }
    } else {
        // Solving the payment takes the typed period as known, so consYears is always present on
        // this branch.
        A = converter_.calculatePayment(R, L, Y, N, M);
        consYears = Y;
        fields_[QStringLiteral("paymentsField")].setDouble(A);
    }

    const double G = calculateAggregateInterest();
    fields_[QStringLiteral("dt_InterestField")].setFloat(static_cast<float>(G));

    const double H = fields_[QStringLiteral("dt_PaymentField")].doubleValue();
    const double K = fields_[QStringLiteral("dt_BalanceField")].doubleValue();
    const double I = fields_[QStringLiteral("dt_TIField")].doubleValue();
    // The debts are treated as one loan: the summed monthly payment against the summed balance at
    // the weighted rate, again at 12 and 12 per year.
    const std::optional<double> debtsYears = converter_.solveTerm(G, H, K, 12, 12);
    std::optional<double> consInterest;
    if (consYears)
        consInterest = A * N * *consYears - L;

    // Each pair is scaled to its larger member; an unknown member has no bar.
    auto pair = [&](const char* debtsBar, std::optional<double> debts, const char* consBar,
                    std::optional<double> cons) {
        // Example: debts 4 years and consolidation 15 give top 15 and bars 26.67 and 100. When
        // both values are 0, the division is 0/0, which setBar shows as 0.
        const double top = std::max(debts.value_or(0), cons.value_or(0));
        setBar(debtsBar, debts ? *debts / top * 100 : 0);
        setBar(consBar, cons ? *cons / top * 100 : 0);
    };
    pair("debtsTimePI", debtsYears, "consTimePI", consYears);
    pair("debtsPaymentsPI", H, "consPaymentsPI", A);
    pair("debtsInterestPI", I, "consInterestPI", consInterest);

    fields_[QStringLiteral("debtsTimeField")].setText(debtsYears ? years(*debtsYears) : QString());
    fields_[QStringLiteral("consTimeField")].setText(consYears ? years(*consYears) : QString());
    fields_[QStringLiteral("debtsPaymentsField")].setText(money(H));
    fields_[QStringLiteral("consPaymentsField")].setText(money(A));
    fields_[QStringLiteral("debtsInterestField")].setText(money(I));
    fields_[QStringLiteral("consInterestField")].setText(consInterest ? money(*consInterest) : QString());
    return result;
}

void DebtConsolidatorCore::clearFields() {
    for (int k = 1; k <= rowCount; ++k)
        for (const char* column : {"Payment", "Balance", "Interest", "Period", "TI"})
            fields_[rowField(k, column)].clear();
    for (const char* name : {"dt_PaymentField", "dt_BalanceField", "dt_InterestField", "dt_TIField",
                             "principalField", "periodField", "paymentsField", "interestField"})
        fields_[QLatin1String(name)].clear();
    // Clearing resets payments and compounding per year to monthly rather than leaving them blank.
    fields_[QStringLiteral("ppyField")].setDouble(12);
    fields_[QStringLiteral("tpyicField")].setDouble(12);
    for (const char* name : barNames)
        setBar(name, 0);
    // After a clear, the texts show zero amounts instead of being empty.
    fields_[QStringLiteral("debtsTimeField")].setText(years(0));
    fields_[QStringLiteral("consTimeField")].setText(years(0));
    for (const char* name :
         {"debtsPaymentsField", "consPaymentsField", "debtsInterestField", "consInterestField"})
        fields_[QLatin1String(name)].setText(money(0));
}

ActionResult DebtConsolidatorCore::showExample() {
    struct Debt {
        int row;
        float payment, balance, rate;
    };
    // Rows 1 to 4 and 7 are filled, while rows 5, 6 and 8 and paymentsField keep their contents.
    // With paymentsField blank, the consolidation payment is solved from the 15-year period.
    for (const Debt& d : {Debt{1, 55, 1400, 6.3f}, Debt{2, 30, 2400, 9}, Debt{3, 5, 500, 2.8f},
                          Debt{4, 100, 3000, 18.8f}, Debt{7, 220, 9000, 14.5f}}) {
        fields_[rowField(d.row, "Payment")].setFloat(d.payment);
        fields_[rowField(d.row, "Balance")].setFloat(d.balance);
        fields_[rowField(d.row, "Interest")].setFloat(d.rate);
    }
    fields_[QStringLiteral("interestField")].setFloat(6);
    fields_[QStringLiteral("periodField")].setFloat(15);
    fields_[QStringLiteral("ppyField")].setFloat(12);
    fields_[QStringLiteral("tpyicField")].setFloat(12);
    return calculate();
}

} // namespace quillo
