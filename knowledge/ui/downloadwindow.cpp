#include "knowledge/ui/downloadwindow.h"

#include "ui_downloadwindow.h"

#include <QCloseEvent>

namespace lorestash {

DownloadWindow::DownloadWindow(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::DownloadWindow>()) {
    ui_->setupUi(this);
}

DownloadWindow::~DownloadWindow() = default;

void DownloadWindow::closeEvent(QCloseEvent* event) {
    if (!onClose) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    onClose();
}

} // namespace lorestash
