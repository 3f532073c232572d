#include "knowledge/ui/backupssheet.h"

#include "ui_backupssheet.h"

#include <QCloseEvent>

namespace lorestash {

BackupsSheet::BackupsSheet(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::BackupsSheet>()) {
    ui_->setupUi(this);
}

BackupsSheet::~BackupsSheet() = default;

void BackupsSheet::closeEvent(QCloseEvent* event) {
    if (!onClose) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    onClose();
}

void BackupsSheet::reject() {
    if (onClose)
        onClose();
    else
        QDialog::reject();
}

} // namespace lorestash
