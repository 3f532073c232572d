/*
 * Builds the help window from its form; the form is freed with the window.
 */
#include "knowledge/ui/helpwindow.h"

#include "ui_helpwindow.h"

namespace lorestash {

HelpWindow::HelpWindow(QWidget* parent) : Closable<QWidget>(parent), ui_(std::make_unique<Ui::HelpWindow>()) {
    ui_->setupUi(this);
}

HelpWindow::~HelpWindow() = default;

} // namespace lorestash
