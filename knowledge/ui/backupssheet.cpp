/*
 * Builds the backups sheet from its form and frees the form with the sheet.
 */
#include "knowledge/ui/backupssheet.h"

#include "ui_backupssheet.h"

namespace lorestash {

BackupsSheet::BackupsSheet(QWidget* parent)
    : ClosableDialog(parent), ui_(std::make_unique<Ui::BackupsSheet>()) {
    ui_->setupUi(this);
}

BackupsSheet::~BackupsSheet() = default;

} // namespace lorestash
