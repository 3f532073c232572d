#include "knowledge/ui/browsewindow.h"

#include "ui_browsewindow.h"

#include <QCloseEvent>

namespace lorestash {

BrowseWindow::BrowseWindow(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui::BrowseWindow>()) {
    ui_->setupUi(this);
}

BrowseWindow::~BrowseWindow() = default;

void BrowseWindow::closeEvent(QCloseEvent* event) {
    if (!onClose) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    onClose();
}

} // namespace lorestash
