/*
 * Builds the web window's widgets from its .ui form, which ui_ keeps for the window's life.
 */
#include "knowledge/ui/webwindow.h"

#include "ui_webwindow.h"

namespace lorestash {

WebWindow::WebWindow(QWidget* parent) : Closable<QWidget>(parent), ui_(std::make_unique<Ui::WebWindow>()) {
    ui_->setupUi(this);
}

WebWindow::~WebWindow() = default;

} // namespace lorestash
