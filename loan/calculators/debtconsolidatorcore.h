// The debt consolidator behind DebtConsolidator: up to eight debts paid off separately against
// one consolidation loan for their total balance. Each debt's payoff time and interest, the
// totals, the balance-weighted rate, the consolidation loan's payment or period, and three
// pairs of bars with their texts.
#pragma once

#include "finance/zvloanfunctions.h"
#include "loan/calculators/panelfields.h"

#include <string>
#include <vector>

namespace quillo {

// One participating debt, in single precision as the panel keeps it.
struct DebtRecord {
    float balance = 0;
    float interest = 0;
    float period = 0;
    float totalInterest = 0;
};

class DebtConsolidatorCore : public PanelCore {
public:
    static constexpr int rowCount = 8;

    // currency: the user's currency symbol, put in front of the money texts.
    explicit DebtConsolidatorCore(std::string currency);

    // Outlets "d1_PaymentField" ... "d8_TIField", "dt_*", the consolidation loan's
    // "principalField", "paymentsField", "periodField", "interestField", "ppyField",
    // "tpyicField", and the texts under the bars ("debtsTimeField" ... "consInterestField").
    static QString rowField(int row, const char* column); // ("d3", "Balance") -> "d3_BalanceField"
    // The bars "debtsTimePI", "consTimePI", "debtsPaymentsPI", "consPaymentsPI",
    // "debtsInterestPI", "consInterestPI", each 0 to 100.
    const PanelFields& bars() const { return bars_; }
    double bar(const QString& name) const { return bars_[name].doubleValue(); }

    ActionResult calculate();
    void clearFields();
    // Fills five debts and the consolidation terms (other fields keep what they hold), then
    // calculates.
    ActionResult showExample();

    // The steps of calculate, in order.
    void calculateDebtLoans();
    void totalDebts();
    double calculateAggregateInterest() const;
    std::vector<DebtRecord> getArrayOfBalanceInterestDicts() const;

private:
    bool participates(int row) const;
    QString money(double value) const;
    void setBar(const char* name, double value);

    std::string currency_;
    PanelFields bars_;
    zv::ZVLoanFunctions converter_;
};

} // namespace quillo
