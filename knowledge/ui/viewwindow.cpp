/*
 * Builds the view window from its generated form; the destructor is defined here, where
 * Ui::ViewWindow is complete for unique_ptr.
 */
#include "knowledge/ui/viewwindow.h"

#include "ui_viewwindow.h"

namespace lorestash {

ViewWindow::ViewWindow(QWidget* parent) : Closable<QWidget>(parent), ui_(std::make_unique<Ui::ViewWindow>()) {
    ui_->setupUi(this);
}

ViewWindow::~ViewWindow() = default;

} // namespace lorestash
