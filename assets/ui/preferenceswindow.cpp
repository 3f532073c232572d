#include "assets/ui/preferenceswindow.h"

#include "assets/core/preferences.h"
#include "assets/ui/icons.h"
#include "platform/calendardate.h"
#include "platform/launchoption.h"
#include "platform/preferences.h"
#include "platform/services.h"
#include "ui_preferenceswindow.h"

#include <QCloseEvent>

namespace tallymere {

namespace {

const QString addWithExisting = QStringLiteral("AddWithExistingFields");
const QString openListDrawer = QStringLiteral("OpenListDrawer");
const QString launchOption = QStringLiteral("OpenDocumentOnLaunchOption");
const QString dateFormat = QStringLiteral("FieldDateFormat");
const QString sqlComments = QStringLiteral("IncludeCommentsInSQLFiles");
const QString versionCheck = QStringLiteral("NewVersionCheckOnStart");

} // namespace

PreferencesWindow::PreferencesWindow(platform::PreferencesStore& store, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Preferences>()), store_(store) {
    ui_->setupUi(this);
    setWindowIcon(programIcon());
    Preferences registered(store_);
    for (QCheckBox* c : {ui_->prefsAddWithExistingFieldsButton, ui_->prefsOpenListDrawerButton,
                         ui_->prefsIncludeCommentsInSQLFilesButton, ui_->prefsNewVersionCheckOnStartButton})
        connect(c, &QCheckBox::toggled, this, &PreferencesWindow::miscChanged);
    for (QRadioButton* r : {ui_->prefsOpenNewRadio, ui_->prefsOpenLastRadio, ui_->prefsDontOpenRadio})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                miscChanged();
        });
    connect(ui_->prefsFieldDateFormatButton, &QComboBox::currentIndexChanged, this,
            &PreferencesWindow::miscChanged);
    connect(ui_->revertButton, &QPushButton::clicked, this, &PreferencesWindow::revert);
    connect(ui_->revertToDefaultButton, &QPushButton::clicked, this, &PreferencesWindow::revertToDefault);
    connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
    displayedValues_ = valuesInForce();
    openedWith_ = displayedValues_;
    updateUI();
}

PreferencesWindow::~PreferencesWindow() = default;

QVariantMap PreferencesWindow::valuesInForce() const {
    QVariantMap values;
    for (const QString& key : Preferences::keys())
        values.insert(key, store_.value(key));
    return values;
}

void PreferencesWindow::showPanel() {
    displayedValues_ = valuesInForce();
    openedWith_ = displayedValues_;
    updateUI();
    show();
    raise();
    activateWindow();
}

void PreferencesWindow::updateUI() {
    updating_ = true;
    ui_->prefsAddWithExistingFieldsButton->setChecked(displayedValues_.value(addWithExisting).toBool());
    ui_->prefsOpenListDrawerButton->setChecked(displayedValues_.value(openListDrawer).toBool());
    ui_->prefsIncludeCommentsInSQLFilesButton->setChecked(displayedValues_.value(sqlComments).toBool());
    ui_->prefsNewVersionCheckOnStartButton->setChecked(displayedValues_.value(versionCheck).toBool());
    QRadioButton* rows[] = {ui_->prefsOpenNewRadio, ui_->prefsOpenLastRadio, ui_->prefsDontOpenRadio};
    rows[platform::rowForLaunchOption(displayedValues_.value(launchOption).toString())]->setChecked(true);
    const QString format = displayedValues_.value(dateFormat).toString();
    int i = ui_->prefsFieldDateFormatButton->findText(format);
    if (i < 0) {
        // A format set elsewhere still shows as the current choice.
        ui_->prefsFieldDateFormatButton->addItem(format);
        i = ui_->prefsFieldDateFormatButton->count() - 1;
    }
    ui_->prefsFieldDateFormatButton->setCurrentIndex(i);
    fieldDateFormatButtonChanged();
    updating_ = false;
}

void PreferencesWindow::miscChanged() {
    if (updating_)
        return;
    displayedValues_.insert(addWithExisting, ui_->prefsAddWithExistingFieldsButton->isChecked());
    displayedValues_.insert(openListDrawer, ui_->prefsOpenListDrawerButton->isChecked());
    displayedValues_.insert(sqlComments, ui_->prefsIncludeCommentsInSQLFilesButton->isChecked());
    displayedValues_.insert(versionCheck, ui_->prefsNewVersionCheckOnStartButton->isChecked());
    const int row = ui_->prefsOpenLastRadio->isChecked() ? 1 : ui_->prefsDontOpenRadio->isChecked() ? 2 : 0;
    displayedValues_.insert(launchOption, platform::launchOptionForRow(row));
    displayedValues_.insert(dateFormat, ui_->prefsFieldDateFormatButton->currentText());
    fieldDateFormatButtonChanged();
    commitDisplayedValues();
}

void PreferencesWindow::commitDisplayedValues() {
    // The store drops a key equal to its factory value, so the file holds only what differs.
    for (auto it = displayedValues_.cbegin(); it != displayedValues_.cend(); ++it)
        store_.setValue(it.key(), it.value());
}

void PreferencesWindow::fieldDateFormatButtonChanged() {
    const platform::CalendarDate today(platform::Services::clock().now());
    ui_->exampleDateFormatField->setText(today.toString(ui_->prefsFieldDateFormatButton->currentText()));
}

void PreferencesWindow::revert() {
    displayedValues_ = openedWith_;
    commitDisplayedValues();
    updateUI();
}

void PreferencesWindow::revertToDefault() {
    displayedValues_ = Preferences::factoryValues();
    commitDisplayedValues();
    updateUI();
}

void PreferencesWindow::windowWillClose() {
    ui_->tabView->setCurrentIndex(0);
    QString error;
    if (!store_.sync(&error))
        platform::Services::log().write(
            QStringLiteral("The preferences could not be written: %1").arg(error));
    Q_EMIT preferencesApplied();
}

void PreferencesWindow::closeEvent(QCloseEvent* event) {
    windowWillClose();
    QDialog::closeEvent(event);
}

void PreferencesWindow::done(int result) {
    windowWillClose();
    QDialog::done(result);
}

} // namespace tallymere
