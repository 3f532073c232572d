#include "knowledge/ui/entrywindow.h"

#include "ui_entrywindow.h"

#include <QCloseEvent>

namespace lorestash {

EntryWindow::EntryWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::EntryWindow>()) {
    ui_->setupUi(this);
}

EntryWindow::~EntryWindow() = default;

void EntryWindow::closeEvent(QCloseEvent* event) {
    if (!onClose) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    onClose();
}

} // namespace lorestash
