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
// Formats v with a printf-style format; the callers put %% in their formats so that the percent
// sign prints as a literal.
QString percent(double v, const char* format) {
    return platform::format(format, v);
}

} // namespace

// Summarizes the schedule once and hands that summary to the overload, so the principal and extra
// tabs share one pass over the rows.
void LoanDocument::updateAllReports() {
    updateAllReports(summarizeSchedule());
}

// Finds today's row once and gives it to both tabs that need it. Each update below emits
// reportsChanged itself, so one call emits it three or four times, since the payments-per-year
// update returns early while there are no solvers.
void LoanDocument::updateAllReports(const ScheduleSummary& summary) {
    const size_t todayRow = rowFromNow();
    updateInterestReportFields(todayRow);
    updatePrincipalReportFields(summary, todayRow);
    updateExtraReportFields(summary);
    updatePPYReportFields();
}

// Single-tab entry points. Each one derives the summary or today's row it needs on its own, which
// costs a pass over the rows per call.
void LoanDocument::updatePrincipalReportFields() {
    updatePrincipalReportFields(summarizeSchedule(), rowFromNow());
}

void LoanDocument::updateExtraReportFields() {
    updateExtraReportFields(summarizeSchedule());
}

void LoanDocument::updateInterestReportFields() {
    updateInterestReportFields(rowFromNow());
}

void LoanDocument::updateInterestReportFields(size_t todayRow) {
    LoanReports& r = reports_;
    // Each show call pairs a field with its numeric values and a lambda that formats them:
    // five-decimal percentages here, two decimals for the compounding count.
    r.show(ReportField::ir_pairField, {figures_.ir}, [&] { return percent(figures_.ir, "%.5f %%"); });
    r.show(ReportField::ir_earField, {figures_.ear}, [&] { return percent(figures_.ear, "%.5f %%"); });
    r.show(ReportField::ir_ippField, {figures_.irpp}, [&] { return percent(figures_.irpp, "%.5f %%"); });
    r.show(ReportField::ir_tpyicField, {figures_.tpyic}, [&] { return percent(figures_.tpyic, "%.2f"); });
    r.show(ReportField::ir_tipField, {figures_.tipx}, [&] { return money(figures_.tipx); });

    // Ownership is the share of the base no longer owed at today's row. The base is the buy price
    // when one above a cent is entered, and otherwise the principal. For example, a price of
    // 200000 and a balance of 150000 give 100 - 75 = 25 %. Past the last row balanceAt gives 0, so
    // ownership reads 100. It stays 0 while the principal is a cent or less, which also keeps the
    // division off zero.
    double ownership = 0;
    if (figures_.p > 0.01) {
        const double buyPrice = form_.buyPriceField.floatValue();
        const double base = buyPrice > 0.01 ? buyPrice : figures_.p;
        ownership = 100.0 - 100.0 * balanceAt(todayRow) / base;
    }
    // Stored before the rebuild, because clearAndRebuildPieChartB reads ownershipProgress and not
    // this local.
    r.ownershipProgress = ownership;
    r.show(ReportField::ownershipText, {ownership}, [&] { return percent(ownership, "%.0f %%"); });
    clearAndRebuildPieChartB();

    // todaysAmortItemNumber gives the index before today's row: 0 for the first row, and the last
    // index when today is past the end. With 120 rows and today at index 30 it returns 29, giving
    // 24.17 %, which %.0f shows as 24 %.
    float paid = 0;
    if (!items_.empty())
        paid = toFloat(100.0 * todaysAmortItemNumber(todayRow) / static_cast<double>(items_.size()));
    // Stored before the rebuild, because clearAndRebuildPieChartC reads paymentsProgress.
    r.paymentsProgress = paid;
    r.show(ReportField::paymentsText, {paid}, [&] { return percent(paid, "%.0f %%"); });
    clearAndRebuildPieChartC();
    Q_EMIT reportsChanged();
}

// Wedge fractions are the principal tab's percentages divided by 100, so
// updatePrincipalReportFields must have set them first. Nothing here scales the four fractions to
// a sum of 1.
void LoanDocument::clearAndRebuildPieChartA() {
    reports_.pieA.clear();
    reports_.pieA.push_back(
        {QStringLiteral("Principal"), colors::principal, toFloat(reports_.pr_pProgress) / 100.0f});
    reports_.pieA.push_back(
        {QStringLiteral("Interest"), colors::interest, toFloat(reports_.pr_iProgress) / 100.0f});
    reports_.pieA.push_back({QStringLiteral("Tax"), colors::tax, toFloat(reports_.pr_taxProgress) / 100.0f});
    reports_.pieA.push_back(
        {QStringLiteral("Insurance"), colors::insurance, toFloat(reports_.pr_insProgress) / 100.0f});
}

void LoanDocument::clearAndRebuildPieChartB() {
    const float ownership = toFloat(reports_.ownershipProgress);
    reports_.pieB.clear();
    reports_.pieB.push_back({QStringLiteral("Equity"), colors::insurance, ownership / 100.0f});
    reports_.pieB.push_back({QStringLiteral("Owing"), colors::owing, (100.0f - ownership) / 100.0f});
}

// Paid and remaining are complements of paymentsProgress, built the same way as pie B.
void LoanDocument::clearAndRebuildPieChartC() {
    const float progress = toFloat(reports_.paymentsProgress);
    reports_.pieC.clear();
    reports_.pieC.push_back({QStringLiteral("Paid"), colors::insurance, progress / 100.0f});
    reports_.pieC.push_back({QStringLiteral("Remaining"), colors::owing, (100.0f - progress) / 100.0f});
}

// Fills the principal and payment tab: the amounts, the first payment where principal exceeds
// interest, and the payment shares. It then rebuilds pie A from those shares.
void LoanDocument::updatePrincipalReportFields(const ScheduleSummary& summary, size_t todayRow) {
    LoanReports& r = reports_;
    r.show(ReportField::pr_opaField, {figures_.p}, [&] { return money(figures_.p); });
    r.show(ReportField::pr_tppField, {figures_.p + figures_.tipx},
           [&] { return money(figures_.p + figures_.tipx); });
    // rowPI is the 1-based row number that buildSchedule sets, and it is 0 when no row has
    // principal above interest.
    r.show(ReportField::pr_pwpeiField, {static_cast<double>(figures_.rowPI)},
           [&] { return platform::format("%d", figures_.rowPI); });

    // The date of row number g_rowPI (counted from 1); the first row while no row qualifies.
    QString when;
    // With no rows the date falls back to the current month. Otherwise a rowPI beyond the list is
    // clamped to the last row, and rowPI 37 reads items_[36]. An undated row leaves the text
    // empty.
    if (items_.empty()) {
        when = platform::CalendarDate(now()).toString(QStringLiteral("%b %Y"));
    } else {
        const size_t index =
            figures_.rowPI > 0 ? std::min(static_cast<size_t>(figures_.rowPI - 1), items_.size() - 1) : 0;
        if (items_[index].monthYear)
            when = calendar().monthYear(*items_[index].monthYear);
    }
    r.setText(ReportField::pr_dwpeiField, when);

    propertyTaxFieldChanged();
    propertyInsuranceFieldChanged();

    r.show(ReportField::pr_meedlField, {summary.maxEquity}, [&] { return money(summary.maxEquity); });

    const double piti = form_.estPITIField.floatValue();
    r.show(ReportField::pr_ycpText, {figures_.pmt, piti}, [&] {
        if (piti > figures_.pmt)
            return money(figures_.pmt) + QStringLiteral(" (P&I) ") + money(piti) + QStringLiteral(" (PITI)");
        return money(figures_.pmt) + QStringLiteral(" (P&I)");
    });

    // Shares of the payment at today's row, where tax and insurance are yearly amounts divided by
    // payments per year. Take pmt 1000, principal 300, PITI 1250 and tax 1200 a year at 12 ppy:
    // this gives 24 % principal, 56 % interest and 8 % tax. Past the last row principalPmtAt gives
    // 0, so interest takes the whole payment.
    const double p = principalPmtAt(todayRow);
    if (figures_.pmt > 0 && piti > figures_.pmt) {
        r.pr_pProgress = 100.0 * p / piti;
        r.pr_iProgress = 100.0 * (figures_.pmt - p) / piti;
        r.pr_taxProgress = 100.0 * toFloat(form_.propertyTaxField.floatValue() / figures_.ppy) / piti;
        r.pr_insProgress = 100.0 * toFloat(form_.propertyInsuranceField.floatValue() / figures_.ppy) / piti;
    } else if (figures_.pmt > 0) {
        // Without tax and insurance the payment is the whole; their bars keep what they showed.
        r.pr_pProgress = 100.0 * p / figures_.pmt;
        r.pr_iProgress = 100.0 * (figures_.pmt - p) / figures_.pmt;
    } else {
        // With no payment every bar resets to 0, which also keeps the divisions off zero.
        r.pr_pProgress = r.pr_iProgress = r.pr_taxProgress = r.pr_insProgress = 0;
    }
    r.show(ReportField::pr_pPField, {r.pr_pProgress}, [&] { return percent(r.pr_pProgress, "%.2f %%"); });
    r.show(ReportField::pr_iPField, {r.pr_iProgress}, [&] { return percent(r.pr_iProgress, "%.2f %%"); });
    r.show(ReportField::pr_taxPField, {r.pr_taxProgress},
           [&] { return percent(r.pr_taxProgress, "%.2f %%"); });
    r.show(ReportField::pr_insPField, {r.pr_insProgress},
           [&] { return percent(r.pr_insProgress, "%.2f %%"); });
    clearAndRebuildPieChartA();
    Q_EMIT reportsChanged();
}

// Compares the loan as calculated (original) with the schedule as it stands, with its extras and
// skips. For a balloon loan the original term and interest come from bt and botip instead of n and
// otip.
void LoanDocument::updateExtraReportFields(const ScheduleSummary& summary) {
    LoanReports& r = reports_;
    const bool balloon = solver().isBalloon.value_or(0) != 0;
    const double T = balloon ? figures_.bt : figures_.n;
    const double I = balloon ? figures_.botip : figures_.otip;
    const int N = static_cast<int>(items_.size());

    r.show(ReportField::er_SummaryField,
           {static_cast<double>(summary.extraPaymentsMade), static_cast<double>(summary.extraPayments),
            static_cast<double>(summary.skippedPayments)},
           [&] {
               return QStringLiteral("This was achieved by making %1 extra payments totaling %2 (%3 payments "
                                     "skipped)")
                   .arg(summary.extraPaymentsMade)
                   .arg(money(static_cast<double>(summary.extraPayments)))
                   .arg(summary.skippedPayments);
           });
    r.show(ReportField::er_TotalSkippedField, {static_cast<double>(summary.skippedPayments)},
           [&] { return platform::format("%d", summary.skippedPayments); });
    r.show(ReportField::er_TotalExtraField, {static_cast<double>(summary.extraPaymentsMade)},
           [&] { return platform::format("%d", summary.extraPaymentsMade); });
    // Principal is the same on both sides; only interest, term and payment count differ.
    r.show(ReportField::er_OriginalPrincipalField, {figures_.p}, [&] { return money(figures_.p); });
    r.show(ReportField::er_ExtraPrincipalField, {figures_.p}, [&] { return money(figures_.p); });
    r.show(ReportField::er_OriginalInterestField, {I}, [&] { return money(I); });
    r.show(ReportField::er_ExtraInterestField, {figures_.tipx}, [&] { return money(figures_.tipx); });
    r.show(ReportField::er_OriginalTotalField, {figures_.p + I}, [&] { return money(figures_.p + I); });
    r.show(ReportField::er_ExtraTotalField, {figures_.p + figures_.tipx},
           [&] { return money(figures_.p + figures_.tipx); });
    // Schedule term in years is rows divided by payments per year, so 300 rows at 12 ppy give
    // 25.00 years. An empty schedule gives 0.
    const double extraTerm = N > 0 ? static_cast<double>(toFloat(N / figures_.ppy)) : 0.0;
    r.show(ReportField::er_OriginalTermField, {T}, [&] { return platform::format("%.2f years", T); });
    r.show(ReportField::er_ExtraTermField, {extraTerm},
           [&] { return platform::format("%.2f years", extraTerm); });
    // Truncated, not rounded: 29.99 years at 12 ppy is 359.88, which gives 359 payments.
    const int originalPayments = truncToInt(T * figures_.ppy);
    r.show(ReportField::er_OriginalNOPField, {static_cast<double>(originalPayments)},
           [&] { return platform::format("%d", originalPayments); });
    r.show(ReportField::er_ExtraNOPField, {static_cast<double>(N)},
           [&] { return platform::format("%d", N); });
    // Savings below a cent, or negative ones, show as 0, so a schedule that costs more interest
    // than the original does not show a negative amount.
    double saved = I - figures_.tipx;
    if (saved < 0.01)
        saved = 0;
    r.show(ReportField::er_ExtraInterestSavedField, {saved}, [&] { return money(saved); });
    // The payment difference is computed in long long and is not clamped, so skips that lengthen
    // the schedule show it as negative.
    r.show(ReportField::er_ExtraPaymentsSavedField,
           {static_cast<double>(originalPayments), static_cast<double>(N)},
           [&] { return platform::format("%lld", static_cast<long long>(originalPayments) - N); });
    // Time saved is not clamped either, unlike interest saved.
    r.show(ReportField::er_ExtraTimeSavedField, {T, extraTerm},
           [&] { return platform::format("%.2f years", T - extraTerm); });
    Q_EMIT reportsChanged();
}

// Compares monthly, bi-weekly and weekly plans with the same yearly outlay Y. Y is split 12, 26 or
// 52 ways, or, under the half-monthly preference, into half and a quarter of the monthly amount.
// For pmt 1000 at 12 ppy this gives M 1000, then B 461.54 and W 230.77, or B 500 and W 250.
void LoanDocument::updatePPYReportFields() {
    if (solvers_.empty())
        return;
    LoanReports& r = reports_;
    const double Y = figures_.pmt * figures_.ppy;
    const float rate = toFloat(figures_.ir);
    const float principal = toFloat(figures_.p);
    const float tpyic = toFloat(figures_.tpyic);

    const float M = toFloat(Y / 12);
    float B, W;
    if (preferences_.stringForKey(QStringLiteral("PPYReportCalcMethod")) ==
        QLatin1String(Preferences::calcMethodHalfMonthly)) {
        B = toFloat(Y / 12 * 0.5);
        W = toFloat(Y / 12 * 0.25);
    } else {
        B = toFloat(Y / 26);
        W = toFloat(Y / 52);
    }
    // The three terms follow from the loan's figures alone, not from its rows: solved again only
    // when those change, not after every edit of the schedule.
    const std::array<float, 6> inputs{rate, principal, tpyic, M, B, W};
    // The key compares the six floats exactly, so any change in any of them solves all three terms
    // again.
    if (!ppyTerms_ || ppyTerms_->first != inputs)
        ppyTerms_.emplace(
            inputs, std::array<float, 3>{toFloat(converter_.calculateTerm(rate, M, principal, 12, tpyic)),
                                         toFloat(converter_.calculateTerm(rate, B, principal, 26, tpyic)),
                                         toFloat(converter_.calculateTerm(rate, W, principal, 52, tpyic))});
    const auto [tM, tB, tW] = ppyTerms_->second;
    const bool balloon = solver().isBalloon.value_or(0) != 0;
    // For a balloon loan fv is still owed at the end, so only principal - fv counts as repaid.
    const float L = balloon ? toFloat(principal - figures_.fv) : principal;
    // Interest is the total paid over the term less the amount repaid: 1000 x 12 x 25.0 years -
    // 200000 = 100000.
    const float iM = toFloat(static_cast<double>(M) * 12 * tM - L);
    const float iB = toFloat(static_cast<double>(B) * 26 * tB - L);
    const float iW = toFloat(static_cast<double>(W) * 52 * tW - L);

    auto years = [](float v) { return platform::format("%.2f years", static_cast<double>(v)); };
    auto count = [](double v) { return platform::format("%d", truncToInt(v)); };
    auto months = [](double v) { return platform::format("%.1f months", v); };
    r.show(ReportField::pr_M_PaymentField, {M}, [&] { return money(M); });
    r.show(ReportField::pr_B_PaymentField, {B}, [&] { return money(B); });
    r.show(ReportField::pr_W_PaymentField, {W}, [&] { return money(W); });
    r.show(ReportField::pr_M_InterestField, {iM}, [&] { return money(iM); });
    r.show(ReportField::pr_B_InterestField, {iB}, [&] { return money(iB); });
    r.show(ReportField::pr_W_InterestField, {iW}, [&] { return money(iW); });
    r.show(ReportField::pr_M_TermField, {tM}, [&] { return years(tM); });
    r.show(ReportField::pr_B_TermField, {tB}, [&] { return years(tB); });
    r.show(ReportField::pr_W_TermField, {tW}, [&] { return years(tW); });
    // Payment counts are term times frequency, truncated, so 21.5 years bi-weekly gives 559.
    r.show(ReportField::pr_M_NOPField, {tM}, [&] { return count(static_cast<double>(tM) * 12); });
    r.show(ReportField::pr_B_NOPField, {tB}, [&] { return count(static_cast<double>(tB) * 26); });
    r.show(ReportField::pr_W_NOPField, {tW}, [&] { return count(static_cast<double>(tW) * 52); });
    // Savings are measured against the monthly plan. Terms of 25.0 and 21.5 years give (25.0 -
    // 21.5) x 12 = 42.0 months saved.
    r.show(ReportField::pr_B_ISField, {iM, iB}, [&] { return money(static_cast<double>(iM) - iB); });
    r.show(ReportField::pr_W_ISField, {iM, iW}, [&] { return money(static_cast<double>(iM) - iW); });
    r.show(ReportField::pr_B_TSField, {tM, tB}, [&] { return months((static_cast<double>(tM) - tB) * 12); });
    r.show(ReportField::pr_W_TSField, {tM, tW}, [&] { return months((static_cast<double>(tM) - tW) * 12); });
    Q_EMIT reportsChanged();
}

} // namespace quillo
