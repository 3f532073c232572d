// The four report tabs of the loan window as values: each text field by outlet name with the
// text it shows, the progress bars' values and the three pie charts' wedges.
#pragma once

#include <QString>
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace quillo {

struct WedgeColor {
    float red, green, blue, alpha;
    bool operator==(const WedgeColor&) const = default;
};

namespace colors {
inline constexpr WedgeColor principal{0.235f, 0.337f, 0.255f, 0.6f};
inline constexpr WedgeColor interest{0.192f, 0.227f, 0.239f, 0.6f};
inline constexpr WedgeColor tax{0.329f, 0.267f, 0.267f, 0.6f};
inline constexpr WedgeColor insurance{0.471f, 0.31f, 0.235f, 0.6f}; // also equity and paid
inline constexpr WedgeColor owing{0.29f, 0.361f, 0.427f, 0.6f};     // also remaining
} // namespace colors

struct PieWedge {
    QString label;
    WedgeColor color;
    float fraction; // of the whole, 0 to 1
};

// The text fields of the four tabs, in the tabs' order; each is named as its outlet.
enum class ReportField {
    ir_pairField,
    ir_earField,
    ir_ippField,
    ir_tpyicField,
    ir_tipField,
    ownershipText,
    paymentsText,
    pr_opaField,
    pr_tppField,
    pr_pwpeiField,
    pr_dwpeiField,
    pr_meedlField,
    pr_ycpText,
    pr_pPField,
    pr_iPField,
    pr_taxPField,
    pr_insPField,
    er_SummaryField,
    er_TotalSkippedField,
    er_TotalExtraField,
    er_OriginalPrincipalField,
    er_ExtraPrincipalField,
    er_OriginalInterestField,
    er_ExtraInterestField,
    er_OriginalTotalField,
    er_ExtraTotalField,
    er_OriginalTermField,
    er_ExtraTermField,
    er_OriginalNOPField,
    er_ExtraNOPField,
    er_ExtraInterestSavedField,
    er_ExtraPaymentsSavedField,
    er_ExtraTimeSavedField,
    pr_M_PaymentField,
    pr_B_PaymentField,
    pr_W_PaymentField,
    pr_M_InterestField,
    pr_B_InterestField,
    pr_W_InterestField,
    pr_M_TermField,
    pr_B_TermField,
    pr_W_TermField,
    pr_M_NOPField,
    pr_B_NOPField,
    pr_W_NOPField,
    pr_B_ISField,
    pr_W_ISField,
    pr_B_TSField,
    pr_W_TSField,
};
inline constexpr int reportFieldCount = static_cast<int>(ReportField::pr_W_TSField) + 1;

struct LoanReports {
    LoanReports();

    // Every text field of the four tabs by outlet name, in the tabs' order.
    std::vector<std::pair<QString, QString>> fields;
    const QString& text(const QString& outlet) const;
    const QString& text(ReportField field) const { return fields[static_cast<size_t>(field)].second; }
    void setText(ReportField field, QString text);
    // Shows the text made by format from the figures; a field whose figures are the ones it
    // already shows keeps its text without formatting it again (most figures stay as they
    // were when one row of the schedule is edited).
    template <class Format>
    void show(ReportField field, std::initializer_list<double> figures, Format format) {
        Shown& shown = shown_[static_cast<size_t>(field)];
        if (shown.valid && shown.figures.size() == figures.size() &&
            std::equal(figures.begin(), figures.end(), shown.figures.begin(), sameFigure))
            return;
        shown.figures.assign(figures.begin(), figures.end());
        shown.valid = true;
        fields[static_cast<size_t>(field)].second = format();
    }

    // Progress bars.
    double ownershipProgress = 0;
    double paymentsProgress = 0;
    double pr_pProgress = 0;
    double pr_iProgress = 0;
    double pr_taxProgress = 0;
    double pr_insProgress = 0;

    std::vector<PieWedge> pieA; // payment breakdown
    std::vector<PieWedge> pieB; // ownership
    std::vector<PieWedge> pieC; // payments progress
    QString pieATitle = QStringLiteral("Payment Breakdown");
    QString pieBTitle;
    QString pieCTitle;

private:
    struct Shown {
        bool valid = false;
        std::vector<double> figures;
    };
    static bool sameFigure(double a, double b) { return a == b || (a != a && b != b); }
    std::vector<Shown> shown_;
};

} // namespace quillo
