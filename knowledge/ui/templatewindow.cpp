/*
 * Builds the template window, a closable plain widget, from its generated form, destroyed here
 * where that form type is complete.
 */
#include "knowledge/ui/templatewindow.h"

#include "ui_templatewindow.h"

namespace lorestash {

TemplateWindow::TemplateWindow(QWidget* parent)
    : Closable<QWidget>(parent), ui_(std::make_unique<Ui::TemplateWindow>()) {
    ui_->setupUi(this);
}

TemplateWindow::~TemplateWindow() = default;

} // namespace lorestash
