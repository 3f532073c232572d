/*
 * A modal password prompt built from a generated form. The dialog is made on the first runModal
 * call, and runModal then reuses it. OK ends the run with 1 when the typed text equals
 * requiredPassword_ exactly, else 0. Cancel ends it with 0. The panel deletes the dialog when it
 * is destroyed.
 */
#include "coreframe/ui/zvpasswordpanel.h"

#include "ui_zvpasswordpanel.h"

#include <QDialog>

std::unique_ptr<ZVPasswordPanel> ZVPasswordPanel::passPanelWithMessage(const QString& message,
                                                                       const QString& requiredPassword) {
    return std::make_unique<ZVPasswordPanel>(message, requiredPassword);
}

ZVPasswordPanel::ZVPasswordPanel(QString message, QString requiredPassword, QObject* parent)
    : QObject(parent), messageText_(std::move(message)), requiredPassword_(std::move(requiredPassword)) {}

ZVPasswordPanel::~ZVPasswordPanel() {
    // The dialog is created without a parent, so the panel must delete it itself.
    delete passPanel_;
}

QLabel* ZVPasswordPanel::passMessageField() const {
    return ui_ ? ui_->passMessageField : nullptr;
}
QLineEdit* ZVPasswordPanel::passField() const {
    return ui_ ? ui_->passField : nullptr;
}

void ZVPasswordPanel::loadWindow() {
    passPanel_ = new QDialog();
    ui_ = std::make_unique<Ui::ZVPasswordPanel>();
    ui_->setupUi(passPanel_);
    connect(ui_->okButton, &QPushButton::clicked, this, &ZVPasswordPanel::okAction);
    // The dialog is the context object, so this connection goes away along with the dialog.
    connect(ui_->cancelButton, &QPushButton::clicked, passPanel_, [this] { passPanel_->done(0); });
    windowDidLoad();
}

void ZVPasswordPanel::windowDidLoad() {
    if (ui_)
        ui_->passMessageField->setText(messageText_);
}

int ZVPasswordPanel::runModal() {
    if (!passPanel_)
        loadWindow();
    passPanel_->setWindowModality(Qt::ApplicationModal);
    // exec returns the code passed to done(). Closing the window rejects the dialog, which also
    // gives 0.
    const int code = passPanel_->exec();
    passPanel_->hide();
    // The typed text is not kept once the prompt is over.
    ui_->passField->clear();
    return code;
}

void ZVPasswordPanel::okAction() {
    if (!passPanel_)
        return;
    // A plain QString comparison: case-sensitive, with no trimming.
    passPanel_->done(ui_->passField->text() == requiredPassword_ ? 1 : 0);
}

int ZVRunPasswordPanel(const QString& message, const QString& requiredPassword) {
    // The temporary panel is destroyed after the run, and its dialog with it.
    return ZVPasswordPanel::passPanelWithMessage(message, requiredPassword)->runModal();
}
