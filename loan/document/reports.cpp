// The four report tabs: interest and progress, principal and payment, extra payments and
// payments per year.
#include "loan/document/loandocument.h"
#include "loan/document/numberfield.h"
#include "loan/document/preferences.h"
#include "platform/cformat.h"

namespace quillo {

namespace {

// Amounts as the fields show them, grouped, so one window does not show two formats.
QString money(double v) {
    return moneyText(v);
}
QString percent(double v, const char* format) {
    return platform::format(format, v);
}

} // namespace

void LoanDocument::updateAllReports() {
    updateInterestReportFields();
    updatePrincipalReportFields();
    updateExtraReportFields();
    updatePPYReportFields();
}

void LoanDocument::updateInterestReportFields() {
    LoanReports& r = reports;
    r.setText(QStringLiteral("ir_pairField"), percent(g_ir, "%.5f %%"));
    r.setText(QStringLiteral("ir_earField"), percent(g_ear, "%.5f %%"));
    r.setText(QStringLiteral("ir_ippField"), percent(g_irpp, "%.5f %%"));
    r.setText(QStringLiteral("ir_tpyicField"), percent(g_tpyic, "%.2f"));
    r.setText(QStringLiteral("ir_tipField"), money(g_tipx));

    double ownership = 0;
    if (g_p > 0.01) {
        const double buyPrice = form.buyPriceField.floatValue();
        const double base = buyPrice > 0.01 ? buyPrice : g_p;
        ownership = 100.0 - 100.0 * getBalanceForToday() / base;
    }
    r.ownershipProgress = ownership;
    r.setText(QStringLiteral("ownershipText"), percent(ownership, "%.0f %%"));
    clearAndRebuildPieChartB();

    float paid = 0;
    if (!items.empty())
        paid = toFloat(100.0 * getTodaysAmortItemNumber() / static_cast<double>(items.size()));
    r.paymentsProgress = paid;
    r.setText(QStringLiteral("paymentsText"), percent(paid, "%.0f %%"));
    clearAndRebuildPieChartC();
    Q_EMIT reportsChanged();
}

void LoanDocument::clearAndRebuildPieChartA() {
    reports.pieA.clear();
    reports.pieA.push_back(
        {QStringLiteral("Principal"), colors::principal, toFloat(reports.pr_pProgress) / 100.0f});
    reports.pieA.push_back(
        {QStringLiteral("Interest"), colors::interest, toFloat(reports.pr_iProgress) / 100.0f});
    reports.pieA.push_back({QStringLiteral("Tax"), colors::tax, toFloat(reports.pr_taxProgress) / 100.0f});
    reports.pieA.push_back(
        {QStringLiteral("Insurance"), colors::insurance, toFloat(reports.pr_insProgress) / 100.0f});
}

void LoanDocument::clearAndRebuildPieChartB() {
    const float ownership = toFloat(reports.ownershipProgress);
    reports.pieB.clear();
    reports.pieB.push_back({QStringLiteral("Equity"), colors::insurance, ownership / 100.0f});
    reports.pieB.push_back({QStringLiteral("Owing"), colors::owing, (100.0f - ownership) / 100.0f});
}

void LoanDocument::clearAndRebuildPieChartC() {
    const float progress = toFloat(reports.paymentsProgress);
    reports.pieC.clear();
    reports.pieC.push_back({QStringLiteral("Paid"), colors::insurance, progress / 100.0f});
    reports.pieC.push_back({QStringLiteral("Remaining"), colors::owing, (100.0f - progress) / 100.0f});
}

void LoanDocument::updatePrincipalReportFields() {
    LoanReports& r = reports;
    r.setText(QStringLiteral("pr_opaField"), money(g_p));
    r.setText(QStringLiteral("pr_tppField"), money(g_p + g_tipx));
    r.setText(QStringLiteral("pr_pwpeiField"), platform::format("%d", g_rowPI));

    // The date of row number g_rowPI (counted from 1); the first row while no row qualifies.
    QString when;
    if (items.empty()) {
        when = platform::CalendarDate(now()).toString(QStringLiteral("%b %Y"));
    } else {
        const size_t index = g_rowPI > 0 ? std::min(static_cast<size_t>(g_rowPI - 1), items.size() - 1) : 0;
        if (items[index].monthYear)
            when = calendar().monthYear(*items[index].monthYear);
    }
    r.setText(QStringLiteral("pr_dwpeiField"), when);

    propertyTaxFieldChanged();
    propertyInsuranceFieldChanged();

    r.setText(QStringLiteral("pr_meedlField"), money(getMaxEquity()));

    const double piti = form.estPITIField.floatValue();
    if (piti > g_pmt)
        r.setText(QStringLiteral("pr_ycpText"),
                  money(g_pmt) + QStringLiteral(" (P&I) ") + money(piti) + QStringLiteral(" (PITI)"));
    else
        r.setText(QStringLiteral("pr_ycpText"), money(g_pmt) + QStringLiteral(" (P&I)"));

    const double p = getPrincipalPmtForToday();
    if (g_pmt > 0 && piti > g_pmt) {
        r.pr_pProgress = 100.0 * p / piti;
        r.pr_iProgress = 100.0 * (g_pmt - p) / piti;
        r.pr_taxProgress = 100.0 * toFloat(form.propertyTaxField.floatValue() / g_ppy) / piti;
        r.pr_insProgress = 100.0 * toFloat(form.propertyInsuranceField.floatValue() / g_ppy) / piti;
    } else if (g_pmt > 0) {
        // Without tax and insurance the payment is the whole; their bars keep what they showed.
        r.pr_pProgress = 100.0 * p / g_pmt;
        r.pr_iProgress = 100.0 * (g_pmt - p) / g_pmt;
    } else {
        r.pr_pProgress = r.pr_iProgress = r.pr_taxProgress = r.pr_insProgress = 0;
    }
    r.setText(QStringLiteral("pr_pPField"), percent(r.pr_pProgress, "%.2f %%"));
    r.setText(QStringLiteral("pr_iPField"), percent(r.pr_iProgress, "%.2f %%"));
    r.setText(QStringLiteral("pr_taxPField"), percent(r.pr_taxProgress, "%.2f %%"));
    r.setText(QStringLiteral("pr_insPField"), percent(r.pr_insProgress, "%.2f %%"));
    clearAndRebuildPieChartA();
    Q_EMIT reportsChanged();
}

void LoanDocument::updateExtraReportFields() {
    LoanReports& r = reports;
    const bool balloon = solver().isBalloon.value_or(0) != 0;
    const double T = balloon ? g_bt : g_n;
    const double I = balloon ? g_botip : g_otip;
    const int N = static_cast<int>(items.size());

    r.setText(
        QStringLiteral("er_SummaryField"),
        QStringLiteral("This was achieved by making %1 extra payments totaling %2 (%3 payments skipped)")
            .arg(sumExtraPaymentsMade())
            .arg(money(static_cast<double>(sumExtraPayments())))
            .arg(sumSkippedPayments()));
    r.setText(QStringLiteral("er_TotalSkippedField"), platform::format("%d", sumSkippedPayments()));
    r.setText(QStringLiteral("er_TotalExtraField"), platform::format("%d", sumExtraPaymentsMade()));
    r.setText(QStringLiteral("er_OriginalPrincipalField"), money(g_p));
    r.setText(QStringLiteral("er_ExtraPrincipalField"), money(g_p));
    r.setText(QStringLiteral("er_OriginalInterestField"), money(I));
    r.setText(QStringLiteral("er_ExtraInterestField"), money(g_tipx));
    r.setText(QStringLiteral("er_OriginalTotalField"), money(g_p + I));
    r.setText(QStringLiteral("er_ExtraTotalField"), money(g_p + g_tipx));
    const double extraTerm = N > 0 ? static_cast<double>(toFloat(N / g_ppy)) : 0.0;
    r.setText(QStringLiteral("er_OriginalTermField"), platform::format("%.2f years", T));
    r.setText(QStringLiteral("er_ExtraTermField"), platform::format("%.2f years", extraTerm));
    const int originalPayments = truncToInt(T * g_ppy);
    r.setText(QStringLiteral("er_OriginalNOPField"), platform::format("%d", originalPayments));
    r.setText(QStringLiteral("er_ExtraNOPField"), platform::format("%d", N));
    double saved = I - g_tipx;
    if (saved < 0.01)
        saved = 0;
    r.setText(QStringLiteral("er_ExtraInterestSavedField"), money(saved));
    r.setText(QStringLiteral("er_ExtraPaymentsSavedField"),
              platform::format("%lld", static_cast<long long>(originalPayments) - N));
    r.setText(QStringLiteral("er_ExtraTimeSavedField"), platform::format("%.2f years", T - extraTerm));
    Q_EMIT reportsChanged();
}

void LoanDocument::updatePPYReportFields() {
    if (solvers.empty())
        return;
    LoanReports& r = reports;
    const double Y = g_pmt * g_ppy;
    const float rate = toFloat(g_ir);
    const float principal = toFloat(g_p);
    const float tpyic = toFloat(g_tpyic);

    const float M = toFloat(Y / 12);
    float B, W;
    if (Preferences::stringForKey(QStringLiteral("PPYReportCalcMethod")) ==
        QLatin1String(Preferences::calcMethodHalfMonthly)) {
        B = toFloat(Y / 12 * 0.5);
        W = toFloat(Y / 12 * 0.25);
    } else {
        B = toFloat(Y / 26);
        W = toFloat(Y / 52);
    }
    const float tM = toFloat(converter_.calculateTerm(rate, M, principal, 12, tpyic));
    const float tB = toFloat(converter_.calculateTerm(rate, B, principal, 26, tpyic));
    const float tW = toFloat(converter_.calculateTerm(rate, W, principal, 52, tpyic));
    const bool balloon = solver().isBalloon.value_or(0) != 0;
    const float L = balloon ? toFloat(principal - g_fv) : principal;
    const float iM = toFloat(static_cast<double>(M) * 12 * tM - L);
    const float iB = toFloat(static_cast<double>(B) * 26 * tB - L);
    const float iW = toFloat(static_cast<double>(W) * 52 * tW - L);

    auto years = [](float v) { return platform::format("%.2f years", static_cast<double>(v)); };
    auto count = [](double v) { return platform::format("%d", truncToInt(v)); };
    auto months = [](double v) { return platform::format("%.1f months", v); };
    r.setText(QStringLiteral("pr_M_PaymentField"), money(M));
    r.setText(QStringLiteral("pr_B_PaymentField"), money(B));
    r.setText(QStringLiteral("pr_W_PaymentField"), money(W));
    r.setText(QStringLiteral("pr_M_InterestField"), money(iM));
    r.setText(QStringLiteral("pr_B_InterestField"), money(iB));
    r.setText(QStringLiteral("pr_W_InterestField"), money(iW));
    r.setText(QStringLiteral("pr_M_TermField"), years(tM));
    r.setText(QStringLiteral("pr_B_TermField"), years(tB));
    r.setText(QStringLiteral("pr_W_TermField"), years(tW));
    r.setText(QStringLiteral("pr_M_NOPField"), count(static_cast<double>(tM) * 12));
    r.setText(QStringLiteral("pr_B_NOPField"), count(static_cast<double>(tB) * 26));
    r.setText(QStringLiteral("pr_W_NOPField"), count(static_cast<double>(tW) * 52));
    r.setText(QStringLiteral("pr_B_ISField"), money(static_cast<double>(iM) - iB));
    r.setText(QStringLiteral("pr_W_ISField"), money(static_cast<double>(iM) - iW));
    r.setText(QStringLiteral("pr_B_TSField"), months((static_cast<double>(tM) - tB) * 12));
    r.setText(QStringLiteral("pr_W_TSField"), months((static_cast<double>(tM) - tW) * 12));
    Q_EMIT reportsChanged();
}

} // namespace quillo
