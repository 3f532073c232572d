/*
 * Builds the preferences dialog from its generated form; destruction is defined here, where that
 * form type is complete.
 */
#include "knowledge/ui/prefswindow.h"

#include "ui_prefswindow.h"

namespace lorestash {

PrefsWindow::PrefsWindow(QWidget* parent) : ClosableDialog(parent), ui_(std::make_unique<Ui::PrefsWindow>()) {
    ui_->setupUi(this);
}

PrefsWindow::~PrefsWindow() = default;

} // namespace lorestash
