// The four report tabs of the loan window as values: each text field by outlet name with the
// text it shows, the progress bars' values and the three pie charts' wedges.
#pragma once

#include <QString>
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

struct LoanReports {
    LoanReports();

    // Every text field of the four tabs, in the tabs' order.
    std::vector<std::pair<QString, QString>> fields;
    const QString& text(const QString& outlet) const;
    void setText(const QString& outlet, const QString& text);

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
};

} // namespace quillo
