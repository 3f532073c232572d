#include "knowledge/ui/webwindow.h"

#include "ui_webwindow.h"

#include <QCloseEvent>

namespace lorestash {

WebWindow::WebWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::WebWindow>()) {
    ui_->setupUi(this);
}

WebWindow::~WebWindow() = default;

void WebWindow::closeEvent(QCloseEvent* event) {
    if (!onClose) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    onClose();
}

} // namespace lorestash
