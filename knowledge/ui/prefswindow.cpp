#include "knowledge/ui/prefswindow.h"

#include "ui_prefswindow.h"

#include <QCloseEvent>

namespace lorestash {

PrefsWindow::PrefsWindow(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::PrefsWindow>()) {
    ui_->setupUi(this);
}

PrefsWindow::~PrefsWindow() = default;

void PrefsWindow::closeEvent(QCloseEvent* event) {
    if (!onClose) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    onClose();
}

void PrefsWindow::reject() {
    if (onClose)
        onClose();
    else
        QDialog::reject();
}

} // namespace lorestash
