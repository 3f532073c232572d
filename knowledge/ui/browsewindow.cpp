/*
 * Builds the browse window from its form, then passes its search field to
 * platform::enableClearButtonWhenDrawn.
 */
#include "knowledge/ui/browsewindow.h"

#include "ui_browsewindow.h"

#include "platform/qt/firstframe.h"

namespace lorestash {

BrowseWindow::BrowseWindow(QWidget* parent)
    : Closable<QMainWindow>(parent), ui_(std::make_unique<Ui::BrowseWindow>()) {
    ui_->setupUi(this);
    platform::enableClearButtonWhenDrawn(ui_->SearchField);
}

BrowseWindow::~BrowseWindow() = default;

} // namespace lorestash
