/*
 * Builds the template sheet from its generated form, held in ui_ and destroyed here, where that
 * form type is complete.
 */
#include "knowledge/ui/templatesheet.h"

#include "ui_templatesheet.h"

namespace lorestash {

TemplateSheet::TemplateSheet(QWidget* parent)
    : ClosableDialog(parent), ui_(std::make_unique<Ui::TemplateSheet>()) {
    ui_->setupUi(this);
}

TemplateSheet::~TemplateSheet() = default;

} // namespace lorestash
