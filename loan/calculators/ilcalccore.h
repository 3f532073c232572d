// Loan versus investment behind ILCalcController: for every payment period of a loan, its
// remaining balance against the value of an investment over the same time, and the difference,
// as table rows and as three chart lines. One loan term may be left blank and is solved first.
#pragma once

#include "finance/zvloanfunctions.h"
#include "loan/calculators/panelfields.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace quillo {

// One row of the table; the columns are named by the properties' keys.
class ILCalcPeriod {
public:
    ILCalcPeriod() = default;
    ILCalcPeriod(int period, double loanBalance, double investmentBalance, double netBalance)
        : period_(period), loanBalance_(loanBalance), investmentBalance_(investmentBalance),
          netBalance_(netBalance) {}

    int period() const { return period_; }
    void setPeriod(int v) { period_ = v; }
    double loanBalance() const { return loanBalance_; }
    void setLoanBalance(double v) { loanBalance_ = v; }
    double investmentBalance() const { return investmentBalance_; }
    void setInvestmentBalance(double v) { investmentBalance_ = v; }
    double netBalance() const { return netBalance_; }
    void setNetBalance(double v) { netBalance_ = v; }

    // "period", "loanBalance", "investmentBalance", "netBalance".
    static QStringList keys();
    // The property named by key; 0 for an unknown key.
    double valueForKey(const QString& key) const;

private:
    int period_ = 0;
    double loanBalance_ = 0;
    double investmentBalance_ = 0;
    double netBalance_ = 0;
};

// A line of the chart: its label, values and colour (red, green, blue, alpha from 0 to 1).
struct ChartLine {
    QString label;
    std::vector<double> values;
    double red = 0, green = 0, blue = 0, alpha = 1;
};

class ILCalcCore : public PanelCore {
public:
    // No real loan runs this long; a period count above it (a term typed in error) is cut so
    // the table stays within memory.
    static constexpr long long maxPeriods = 1'000'000;

    ILCalcCore();

    // Outlets "lAmountField", "lPeriodField", "lPPYField", "lPaymentField", "lInterestField",
    // "lTPYICField", "iAmountField", "iReturnField", "iReinvestField", "iTPYICField".

    const std::vector<ILCalcPeriod>& periods() const { return periods_; }
    void setPeriods(std::vector<ILCalcPeriod> periods) { periods_ = std::move(periods); }
    // "Loan", "Investment" and "Net" after a calculation, none after clearing.
    const std::vector<ChartLine>& chartLines() const { return lines_; }

    // The table's data source.
    int numberOfRowsInTableView() const { return static_cast<int>(periods_.size()); }
    double objectValue(const QString& columnIdentifier, int row) const;

    // Solves the blank loan term, checks the investment and builds the periods and lines.
    ActionResult calculate();
    void clearFields();
    // Clears, fills a 100000 loan at 9 % over 10 years against 100000 invested at 12 %, and
    // calculates (which solves the payment).
    ActionResult showExample();

    const zv::ZVLoanFunctions& calculator() const { return calculator_; }

private:
    std::vector<ILCalcPeriod> periods_;
    std::vector<ChartLine> lines_;
    zv::ZVLoanFunctions calculator_;
};

// The table of periods for a view: one row a period, one column a key of ILCalcPeriod (the key
// is the column's identifier, under identifierRole; its header is a title in words). Amounts
// show as money, right-aligned; EditRole holds the numbers. Call reload() after the core's
// periods change.
class ILCalcPeriodTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int identifierRole = Qt::UserRole;
    explicit ILCalcPeriodTableModel(const ILCalcCore& core, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void reload();

private:
    const ILCalcCore& core_;
};

} // namespace quillo
