// ZVAmortTable's data: a ledger of ZVAmortEntry rows, always headed by an opening balance, as
// a table model. The ledger keeps the figures it is given; it computes no running balance.
#pragma once

#include "finance/zvamortentry.h"

#include <QAbstractTableModel>
#include <memory>
#include <vector>

namespace zv {

class ZVAmortTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The column identifiers, in display order; a cell shows the entry's field of that name.
    static QStringList columnIdentifiers();

    // A freshly loaded ledger: opening terms 0 and the opening balance row.
    explicit ZVAmortTableModel(QObject* parent = nullptr);

    const std::vector<std::shared_ptr<ZVAmortEntry>>& entries() const { return entries_; }
    void setEntries(std::vector<std::shared_ptr<ZVAmortEntry>> entries);

    double openingPrincipal() const { return openingPrincipal_; }
    void setOpeningPrincipal(double v) { openingPrincipal_ = v; }
    double openingPeriod() const { return openingPeriod_; }
    void setOpeningPeriod(double v) { openingPeriod_ = v; }
    double openingPPY() const { return openingPPY_; }
    void setOpeningPPY(double v) { openingPPY_ = v; }
    double openingTPYIC() const { return openingTPYIC_; }
    void setOpeningTPYIC(double v) { openingTPYIC_ = v; }
    double openingRate() const { return openingRate_; }
    void setOpeningRate(double v) { openingRate_ = v; }

    // Puts the opening balance in the first position (replacing the first entry when there is one).
    void createOpeningBalance();
    // Before the add-entry sheet shows: makes sure the ledger is headed by an opening balance.
    void prepareAddEntry();
    // The sheet's confirm: appends an entry of the chosen type with the three amounts as typed
    // (an empty field stays empty).
    void addEntryFromAddForm(const QString& type, std::optional<double> debit, std::optional<double> credit,
                             std::optional<double> rate);

    // The cell texts, formatted as the table shows them.
    static QString formatDate(const platform::CalendarDate& date);
    static QString formatPercent(std::optional<double> value);
    static QString formatCurrency(std::optional<double> value);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<std::shared_ptr<ZVAmortEntry>> entries_;
    double openingPrincipal_ = 0;
    double openingPeriod_ = 0;
    double openingPPY_ = 0;
    double openingTPYIC_ = 0;
    double openingRate_ = 0;
};

} // namespace zv
