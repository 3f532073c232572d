#include "knowledge/ui/helpwindow.h"

#include "ui_helpwindow.h"

#include <QCloseEvent>

namespace lorestash {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::HelpWindow>()) {
    ui_->setupUi(this);
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::closeEvent(QCloseEvent* event) {
    if (!onClose) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    onClose();
}

} // namespace lorestash
