#include "knowledge/ui/templatesheet.h"

#include "ui_templatesheet.h"

#include <QCloseEvent>

namespace lorestash {

TemplateSheet::TemplateSheet(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TemplateSheet>()) {
    ui_->setupUi(this);
}

TemplateSheet::~TemplateSheet() = default;

void TemplateSheet::closeEvent(QCloseEvent* event) {
    if (!onClose) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    onClose();
}

void TemplateSheet::reject() {
    if (onClose)
        onClose();
    else
        QDialog::reject();
}

} // namespace lorestash
