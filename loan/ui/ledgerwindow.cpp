/*
 * A main window that shows the amortization table model in a table whose columns stretch, and adds
 * entries through a window-modal sheet. The sheet is built on first use and then kept. Before each
 * showing, the model is asked to prepare an entry and the sheet's number fields are cleared. On
 * Add, the fields are found by object name and parsed. The rate is turned from percent into a
 * fraction, and the values go to the model.
 */
#include "loan/ui/ledgerwindow.h"

#include "finance/zvamortentry.h"
#include "finance/zvamorttable.h"
#include "loan/document/numberfield.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace quillo {

// The model is parented to the window, so it lives and dies with it; WA_DeleteOnClose frees the
// whole window once it is closed.
LedgerWindow::LedgerWindow(QWidget* parent) : QMainWindow(parent), model_(new zv::ZVAmortTableModel(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ZVAmortTable"));
    setWindowTitle(tr("Amortization Ledger"));
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("amortTable"));
    table_->setModel(model_);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(table_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* add = new QPushButton(tr("&Add Entry…"), body);
    add->setObjectName(QStringLiteral("addEntryButton"));
    buttons->addWidget(add);
    layout->addLayout(buttons);
    setCentralWidget(body);
    connect(add, &QPushButton::clicked, this, &LedgerWindow::showAddEntrySheet);
    resize(640, 400);
}

void LedgerWindow::showAddEntrySheet() {
    // The model is asked to prepare on every showing, whether or not the sheet already exists.
    model_->prepareAddEntry();
    if (!sheet_) {
        sheet_ = new QDialog(this);
        sheet_->setObjectName(QStringLiteral("addForm"));
        sheet_->setWindowTitle(tr("Add Entry"));
        sheet_->setWindowModality(Qt::WindowModal);
        auto* form = new QFormLayout(sheet_);
        auto* type = new QComboBox(sheet_);
        type->setObjectName(QStringLiteral("typePopUp"));
        type->addItems(zv::ZVAmortEntry::defaultEventTypes());
        form->addRow(tr("Type:"), type);
        // These object names are how the Add handler finds each field again, so they must match
        // the strings passed to field() below.
        const char* names[] = {"debitField", "creditField", "rateField"};
        const QString labels[] = {tr("Debit:"), tr("Credit:"), tr("Rate (%):")};
        for (int i = 0; i < 3; ++i) {
            auto* e = new QLineEdit(sheet_);
            e->setObjectName(QLatin1String(names[i]));
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            form->addRow(labels[i], e);
        }
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, sheet_);
        box->button(QDialogButtonBox::Ok)->setText(tr("Add"));
        form->addRow(box);
        connect(box, &QDialogButtonBox::rejected, sheet_, &QDialog::reject);
        // parseNumber yields an optional, and an empty result is passed on as it is. Only a
        // present rate is divided: 6.5 typed becomes 0.065.
        connect(box, &QDialogButtonBox::accepted, this, [this] {
            auto field = [this](const char* n) {
                return parseNumber(sheet_->findChild<QLineEdit*>(n)->text());
            };
            // The ledger keeps a rate as a fraction; the sheet asks for percent.
            std::optional<double> rate = field("rateField");
            if (rate)
                *rate /= 100.0;
            model_->addEntryFromAddForm(sheet_->findChild<QComboBox*>("typePopUp")->currentText(),
                                        field("debitField"), field("creditField"), rate);
            sheet_->accept();
        });
    }
    // Clearing before open means each showing starts blank, even after an entry was cancelled.
    for (QLineEdit* e : sheet_->findChildren<QLineEdit*>())
        e->clear();
    sheet_->open();
}

} // namespace quillo
