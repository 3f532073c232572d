/*
 * Builds the entry window from its form and frees the form with the window.
 */
#include "knowledge/ui/entrywindow.h"

#include "ui_entrywindow.h"

namespace lorestash {

EntryWindow::EntryWindow(QWidget* parent)
    : Closable<QWidget>(parent), ui_(std::make_unique<Ui::EntryWindow>()) {
    ui_->setupUi(this);
}

EntryWindow::~EntryWindow() = default;

} // namespace lorestash
