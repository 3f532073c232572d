/*
 * Shows a window-modal list of atlas cities that narrows as the user types, and emits the chosen
 * city when the sheet is accepted. The constructor gives the sheet its own atlas engine, wraps it
 * in a list model and runs an empty search so the list starts filled. search() refreshes the
 * model, the count of matches, the current row and the OK button together. done() turns an accept,
 * by OK or by double click, into citySelected for the current row.
 */
#include "prayer/ui/selectcitysheet.h"

#include "prayer/app/citymodels.h"
#include "ui_selectcitysheet.h"

#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>

namespace salatrix {

SelectCitySheet::SelectCitySheet(const AtlasLocation& location, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SelectCitySheet>()), engine_(location, false) {
    ui_->setupUi(this);
    setWindowModality(Qt::WindowModal);
    engine_.Atlas_InitEngine();
    model_ = new AtlasListModel(&engine_, this);
    ui_->atlasList->setModel(model_);
    ui_->atlasList->header()->setSortIndicator(0, Qt::AscendingOrder);
    ui_->atlasList->header()->setSectionResizeMode(QHeaderView::Stretch);
    // The field's clear button is a control of its own for a screen reader.
    for (QToolButton* clear : ui_->searchField->findChildren<QToolButton*>())
        clear->setAccessibleName(tr("Clear the search"));
    connect(ui_->searchField, &QLineEdit::textChanged, this, &SelectCitySheet::search);
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui_->atlasList, &QTreeView::doubleClicked, this, &QDialog::accept);
    // The empty search fills the list before the first keystroke, so OK starts enabled whenever
    // the atlas has rows.
    search(QString());
    ui_->searchField->setFocus();
}

SelectCitySheet::~SelectCitySheet() {
    // The list lets go of its model before the atlas engine under it goes.
    ui_->atlasList->setModel(nullptr);
}

void SelectCitySheet::search(const QString& text) {
    model_->search(text);
    ui_->resultsText->setText(engine_.DB_UpdateResultsString());
    if (model_->rowCount() > 0)
        ui_->atlasList->setCurrentIndex(model_->index(0, 0));
    // With no match OK is off; otherwise the first row has just been made current, so pressing OK
    // always has a row to send.
    ui_->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(model_->rowCount() > 0);
}

void SelectCitySheet::done(int result) {
    if (result == QDialog::Accepted) {
        const QModelIndex current = ui_->atlasList->currentIndex();
        if (current.isValid())
            Q_EMIT citySelected(model_->city(current.row()));
    }
    QDialog::done(result);
}

} // namespace salatrix
