/*
 * Sets up the first-start greeting dialog from its designer form, window-modal over its parent,
 * and accepts it through the button box.
 */
#include "prayer/ui/welcomesheet.h"

#include "ui_welcomesheet.h"

namespace salatrix {

WelcomeSheet::WelcomeSheet(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::WelcomeSheet>()) {
    ui_->setupUi(this);
    setWindowModality(Qt::WindowModal);
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

WelcomeSheet::~WelcomeSheet() = default;

} // namespace salatrix
