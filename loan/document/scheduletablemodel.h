// The schedule and the yearly totals as table models over a loan document's rows. A cell shows
// the row's field named by its column's identifier; the schedule lets the user type an extra
// payment and tick a skipped payment, which the document then recomputes.
#pragma once

#include "loan/document/amortitem.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>
#include <iterator>

namespace quillo {
class LoanDocument;
class Preferences;

// The schedule's columns, in the window's order: the AmortItem field a column shows and how it
// shows it, its title (the header, and the printed column's title), the preference that
// decides whether it prints (none: it always prints) and how its cells align.
struct ScheduleColumn {
    enum class Kind { Number, Date, Mark, Money };
    const char* identifier;
    Kind kind;
    double AmortItem::*amount; // Number and Money columns
    const char* title;
    const char* printKey;
    Qt::Alignment alignment;
};

inline constexpr Qt::Alignment rightAligned = Qt::AlignRight | Qt::AlignVCenter;
inline constexpr ScheduleColumn scheduleColumns[] = {
    {"payment", ScheduleColumn::Kind::Number, &AmortItem::payment, "Pmt #", nullptr, rightAligned},
    {"monthYear", ScheduleColumn::Kind::Date, nullptr, "Period Begins", "PrintPeriodBeginsColumn",
     Qt::AlignLeft | Qt::AlignVCenter},
    {"startBalance", ScheduleColumn::Kind::Money, &AmortItem::startBalance, "Starting Balance",
     "PrintStartingBalanceColumn", rightAligned},
    {"paymentPI", ScheduleColumn::Kind::Money, &AmortItem::paymentPI, "P&I Payment", "PrintPaymentPIColumn",
     rightAligned},
    {"principal", ScheduleColumn::Kind::Money, &AmortItem::principal, "Principal", "PrintPrincipalColumn",
     rightAligned},
    {"interest", ScheduleColumn::Kind::Money, &AmortItem::interest, "Interest", "PrintInterestColumn",
     rightAligned},
    {"extra", ScheduleColumn::Kind::Money, &AmortItem::extra, "Extra Pmts", "PrintExtraPmtsColumn",
     rightAligned},
    {"skipPayment", ScheduleColumn::Kind::Mark, nullptr, "Skip", "PrintSkipColumn", Qt::AlignCenter},
    {"balance", ScheduleColumn::Kind::Money, &AmortItem::balance, "Ending Balance",
     "PrintEndingBalanceColumn", rightAligned},
    {"appreciation", ScheduleColumn::Kind::Money, &AmortItem::appreciation, "Est. Value",
     "PrintEstValueColumn", rightAligned},
    {"equity", ScheduleColumn::Kind::Money, &AmortItem::equity, "Est. Equity", "PrintEstEquityColumn",
     rightAligned},
    {"totalPrincipal", ScheduleColumn::Kind::Money, &AmortItem::totalPrincipal, "Total Principal",
     "PrintTotalPrincipalColumn", rightAligned},
    {"totalInterest", ScheduleColumn::Kind::Money, &AmortItem::totalInterest, "Total Interest",
     "PrintTotalInterestColumn", rightAligned},
};
inline constexpr int scheduleColumnCount = static_cast<int>(std::size(scheduleColumns));

// The column showing that AmortItem field; -1 when none does.
int scheduleColumnOf(const char* identifier);

// The columns a printed schedule shows, in order: those whose print preference is on.
QVector<int> printedScheduleColumns(const Preferences& preferences);

class AmortTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit AmortTableModel(LoanDocument* document, QObject* parent = nullptr);
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The text a cell shows (the skip column: "Y" or nothing, as printed).
    QString cellText(int row, int column) const;

Q_SIGNALS:
    // A row's extra payment or skip mark changed and the schedule was recomputed.
    void rowEdited(int row);

private:
    LoanDocument* document_;
};

class TotalsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TotalsTableModel(LoanDocument* document, QObject* parent = nullptr);
    void reload();
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QString cellText(int row, int column) const;

private:
    LoanDocument* document_;
};

} // namespace quillo
