#include "knowledge/ui/bookmarkwindow.h"

#include "ui_bookmarkwindow.h"

#include <QCloseEvent>

namespace lorestash {

BookmarkWindow::BookmarkWindow(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::BookmarkWindow>()) {
    ui_->setupUi(this);
}

BookmarkWindow::~BookmarkWindow() = default;

void BookmarkWindow::closeEvent(QCloseEvent* event) {
    if (!onClose) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    onClose();
}

} // namespace lorestash
