#include "knowledge/ui/viewwindow.h"

#include "ui_viewwindow.h"

#include <QCloseEvent>

namespace lorestash {

ViewWindow::ViewWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::ViewWindow>()) {
    ui_->setupUi(this);
}

ViewWindow::~ViewWindow() = default;

void ViewWindow::closeEvent(QCloseEvent* event) {
    if (!onClose) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    onClose();
}

} // namespace lorestash
