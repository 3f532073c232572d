#include "knowledge/ui/templatewindow.h"

#include "ui_templatewindow.h"

#include <QCloseEvent>

namespace lorestash {

TemplateWindow::TemplateWindow(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TemplateWindow>()) {
    ui_->setupUi(this);
}

TemplateWindow::~TemplateWindow() = default;

void TemplateWindow::closeEvent(QCloseEvent* event) {
    if (!onClose) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    onClose();
}

} // namespace lorestash
