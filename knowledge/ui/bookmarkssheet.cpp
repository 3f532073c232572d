#include "knowledge/ui/bookmarkssheet.h"

#include "ui_bookmarkssheet.h"

#include <QCloseEvent>

namespace lorestash {

BookmarksSheet::BookmarksSheet(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::BookmarksSheet>()) {
    ui_->setupUi(this);
}

BookmarksSheet::~BookmarksSheet() = default;

void BookmarksSheet::closeEvent(QCloseEvent* event) {
    if (!onClose) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    onClose();
}

void BookmarksSheet::reject() {
    if (onClose)
        onClose();
    else
        QDialog::reject();
}

} // namespace lorestash
