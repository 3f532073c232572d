// AmortItem: one row of the amortization schedule, which also carries the user's extra and
// skipped payments; TotalsItem: one row of the yearly totals.
#pragma once

#include "platform/calendardate.h"
#include "platform/plist/keyedarchive.h"

#include <QString>
#include <optional>

namespace quillo {

struct AmortItem {
    double payment = 0;              // the payment's sequence number, 1 for the first row
    std::optional<qint64> monthYear; // the payment's date, milliseconds since 1970 (UTC)
    double balance = 0;
    double startBalance = 0;
    double principal = 0;
    double interest = 0;
    double extra = 0; // kept to single precision
    double appreciation = 0;
    double equity = 0;
    double totalPrincipal = 0;
    double totalInterest = 0;
    double paymentPI = 0;
    // Last, beside no other small field: a schedule of 20001 rows is then 8 bytes a row smaller.
    bool skipPayment = false;

    static AmortItem blankItem(const platform::CalendarDate& now);

    std::optional<platform::CalendarDate> monthYearDate() const;
    void setMonthYear(const std::optional<platform::CalendarDate>& date);

    // NSComparisonResult style: -1 ascending, 0 same, 1 descending. Rows without a date sort
    // before dated ones.
    int paymentComparison(const AmortItem& o) const;
    int monthYearComparison(const AmortItem& o) const;
    int balanceComparison(const AmortItem& o) const;
    int startBalanceComparison(const AmortItem& o) const;
    int principalComparison(const AmortItem& o) const;
    int interestComparison(const AmortItem& o) const;
    int extraComparison(const AmortItem& o) const;
    int appreciationComparison(const AmortItem& o) const;
    int equityComparison(const AmortItem& o) const;
    int totalPrincipalComparison(const AmortItem& o) const;
    int totalInterestComparison(const AmortItem& o) const;
    int skipPaymentComparison(const AmortItem& o) const;
    int paymentPIComparison(const AmortItem& o) const;

    using Comparison = int (AmortItem::*)(const AmortItem&) const;
    // The comparison named "<identifier>Comparison:", nullptr for an unknown column.
    static Comparison comparisonNamed(const QString& columnIdentifier);

    bool operator==(const AmortItem&) const = default;
};

// The archive form of a row ("AmortItem", the field names as keys).
class AmortItemRecord : public platform::Archivable {
public:
    AmortItem item;
    AmortItemRecord() = default;
    explicit AmortItemRecord(const AmortItem& i) : item(i) {}
    std::string archiveClassName() const override { return "AmortItem"; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    void initWithCoder(platform::KeyedUnarchiver& coder) override;
};

struct TotalsItem {
    QString totalsYear; // the year as "%d"
    float totalPayments = 0;
    float totalInterest = 0;
    float totalPrincipal = 0;
};

class TotalsItemRecord : public platform::Archivable {
public:
    TotalsItem item;
    std::string archiveClassName() const override { return "TotalsItem"; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    void initWithCoder(platform::KeyedUnarchiver& coder) override;
};

} // namespace quillo
