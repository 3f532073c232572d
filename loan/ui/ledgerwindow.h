// LedgerWindow: the amortization ledger of ZelvoxFinancialFrame (zv::ZVAmortTableModel) in a
// window of its own, with its add-entry sheet.
#pragma once

#include <QMainWindow>

class QDialog;
class QTableView;

namespace zv {
class ZVAmortTableModel;
}

namespace quillo {

class LedgerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit LedgerWindow(QWidget* parent = nullptr);
    zv::ZVAmortTableModel* model() const { return model_; }
    QDialog* addEntrySheet() const { return sheet_; }
    void showAddEntrySheet();

private:
    zv::ZVAmortTableModel* model_;
    QTableView* table_;
    QDialog* sheet_ = nullptr;
};

} // namespace quillo
