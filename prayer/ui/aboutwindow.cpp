/*
 * Builds the About dialog from its designer form and shows the program icon at 96 x 96 pixels with
 * the build's version. The dialog closes when the button box is rejected.
 */
#include "prayer/ui/aboutwindow.h"

#include "prayer/ui/salatrixapp.h"
#include "ui_aboutwindow.h"

#include <QIcon>

namespace salatrix {

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::AboutWindow>()) {
    ui_->setupUi(this);
    // The dialog deletes itself when closed, so a caller that shows it with new need not free it.
    setAttribute(Qt::WA_DeleteOnClose);
    ui_->pictureLabel->setPixmap(salatrixIcon().pixmap(96, 96));
    ui_->versionLabel->setText(tr("Version %1").arg(QStringLiteral(ZV_VERSION)));
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::close);
}

AboutWindow::~AboutWindow() = default;

} // namespace salatrix
