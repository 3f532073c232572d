/*
 * Keeps every text field of the report tabs as an outlet-name and text pair, built once in
 * ReportField's order so that a field's enum value indexes straight into the list. Lookups by name
 * scan the pairs. Writes by field either format through show(), which skips unchanged figures, or
 * set text directly through setText(), which also drops that field's cached figures.
 */
#include "loan/document/loanreports.h"

namespace quillo {

// shown_ gets one cache entry per field, each starting invalid, so the first show() of any field
// always formats its text.
LoanReports::LoanReports() : shown_(reportFieldCount) {
    // The names must stay in the same order as ReportField, because a field's enum value is its
    // index into both fields and shown_.
    static const char* const outlets[] = {"ir_pairField",
                                          "ir_earField",
                                          "ir_ippField",
                                          "ir_tpyicField",
                                          "ir_tipField",
                                          "ownershipText",
                                          "paymentsText",
                                          "pr_opaField",
                                          "pr_tppField",
                                          "pr_pwpeiField",
                                          "pr_dwpeiField",
                                          "pr_meedlField",
                                          "pr_ycpText",
                                          "pr_pPField",
                                          "pr_iPField",
                                          "pr_taxPField",
                                          "pr_insPField",
                                          "er_SummaryField",
                                          "er_TotalSkippedField",
                                          "er_TotalExtraField",
                                          "er_OriginalPrincipalField",
                                          "er_ExtraPrincipalField",
                                          "er_OriginalInterestField",
                                          "er_ExtraInterestField",
                                          "er_OriginalTotalField",
                                          "er_ExtraTotalField",
                                          "er_OriginalTermField",
                                          "er_ExtraTermField",
                                          "er_OriginalNOPField",
                                          "er_ExtraNOPField",
                                          "er_ExtraInterestSavedField",
                                          "er_ExtraPaymentsSavedField",
                                          "er_ExtraTimeSavedField",
                                          "pr_M_PaymentField",
                                          "pr_B_PaymentField",
                                          "pr_W_PaymentField",
                                          "pr_M_InterestField",
                                          "pr_B_InterestField",
                                          "pr_W_InterestField",
                                          "pr_M_TermField",
                                          "pr_B_TermField",
                                          "pr_W_TermField",
                                          "pr_M_NOPField",
                                          "pr_B_NOPField",
                                          "pr_W_NOPField",
                                          "pr_B_ISField",
                                          "pr_W_ISField",
                                          "pr_B_TSField",
                                          "pr_W_TSField"};
    // This catches a missing or extra name but not two names swapped in order.
    static_assert(std::size(outlets) == reportFieldCount);
    fields.reserve(std::size(outlets));
    for (const char* o : outlets)
        fields.emplace_back(QString::fromLatin1(o), QString());
}

// Scans the pairs in order and returns the first whose name matches; an unknown outlet gets the
// empty string below.
const QString& LoanReports::text(const QString& outlet) const {
    // Static so that the returned reference stays valid after the call when no outlet matches.
    static const QString none;
    for (const auto& [name, value] : fields)
        if (name == outlet)
            return value;
    return none;
}

void LoanReports::setText(ReportField field, QString text) {
    // The text set here no longer comes from the cached figures, so marking the cache invalid
    // makes the next show() format again even when its figures equal the last ones.
    shown_[static_cast<size_t>(field)].valid = false;
    fields[static_cast<size_t>(field)].second = std::move(text);
}

} // namespace quillo
