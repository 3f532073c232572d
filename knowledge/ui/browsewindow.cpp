#include "knowledge/ui/browsewindow.h"

#include "ui_browsewindow.h"

namespace lorestash {

BrowseWindow::BrowseWindow(QWidget* parent)
    : Closable<QMainWindow>(parent), ui_(std::make_unique<Ui::BrowseWindow>()) {
    ui_->setupUi(this);
}

BrowseWindow::~BrowseWindow() = default;

} // namespace lorestash
