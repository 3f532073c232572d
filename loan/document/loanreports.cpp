#include "loan/document/loanreports.h"

namespace quillo {

LoanReports::LoanReports() {
    static const char* const outlets[] = {
        // Interest and progress.
        "ir_pairField", "ir_earField", "ir_ippField", "ir_tpyicField", "ir_tipField", "ownershipText",
        "paymentsText",
        // Principal and payment.
        "pr_opaField", "pr_tppField", "pr_pwpeiField", "pr_dwpeiField", "pr_meedlField", "pr_ycpText",
        "pr_pPField", "pr_iPField", "pr_taxPField", "pr_insPField",
        // Extra payments.
        "er_SummaryField", "er_TotalSkippedField", "er_TotalExtraField", "er_OriginalPrincipalField",
        "er_ExtraPrincipalField", "er_OriginalInterestField", "er_ExtraInterestField",
        "er_OriginalTotalField", "er_ExtraTotalField", "er_OriginalTermField", "er_ExtraTermField",
        "er_OriginalNOPField", "er_ExtraNOPField", "er_ExtraInterestSavedField", "er_ExtraPaymentsSavedField",
        "er_ExtraTimeSavedField",
        // Payments per year.
        "pr_M_PaymentField", "pr_B_PaymentField", "pr_W_PaymentField", "pr_M_InterestField",
        "pr_B_InterestField", "pr_W_InterestField", "pr_M_TermField", "pr_B_TermField", "pr_W_TermField",
        "pr_M_NOPField", "pr_B_NOPField", "pr_W_NOPField", "pr_B_ISField", "pr_W_ISField", "pr_B_TSField",
        "pr_W_TSField"};
    fields.reserve(std::size(outlets));
    for (const char* o : outlets)
        fields.emplace_back(QString::fromLatin1(o), QString());
}

const QString& LoanReports::text(const QString& outlet) const {
    static const QString none;
    for (const auto& [name, value] : fields)
        if (name == outlet)
            return value;
    return none;
}

void LoanReports::setText(const QString& outlet, const QString& text) {
    for (auto& [name, value] : fields)
        if (name == outlet) {
            value = text;
            return;
        }
    fields.emplace_back(outlet, text);
}

} // namespace quillo
