// The schedule and the yearly totals as table models over a loan document's rows. A cell shows
// the row's field named by its column's identifier; the schedule lets the user type an extra
// payment and tick a skipped payment, which the document then recomputes.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace quillo {
class LoanDocument;

struct ScheduleColumn {
    const char* identifier; // the AmortItem field
    const char* title;      // the header, also the name the print column preferences use
};

class AmortTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static const std::vector<ScheduleColumn>& columns();
    static int columnOf(const char* identifier);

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
