/*
 * Keeps the preferences window and the store in step. The window holds a map from each preference
 * key to the value it shows, filled from the store when it opens. Any change to a control rebuilds
 * the whole map from all the controls and writes every entry back to the store at once. A second
 * map keeps the values the window opened with, which Revert writes back; Defaults writes the
 * factory map instead. updateUI pushes the map into the controls under a flag that stops their
 * change signals from writing back, and closing syncs the store and emits preferencesApplied.
 */
#include "assets/ui/preferenceswindow.h"

#include "assets/core/preferences.h"
#include "assets/ui/icons.h"
#include "platform/launchoption.h"
#include "platform/preferences.h"
#include "platform/services.h"
#include "ui_preferenceswindow.h"

namespace tallymere {

namespace {

// Keys into displayedValues_. updateUI reads them from the map that valuesInForce fills from
// Preferences::keys(), so a key missing there reads as an empty QVariant: false for a box, an
// empty string for the others.
const QString addWithExisting = QStringLiteral("AddWithExistingFields");
const QString openListDrawer = QStringLiteral("OpenListDrawer");
const QString launchOption = QStringLiteral("OpenDocumentOnLaunchOption");
const QString dateFormat = QStringLiteral("FieldDateFormat");
const QString sqlComments = QStringLiteral("IncludeCommentsInSQLFiles");
const QString versionCheck = QStringLiteral("NewVersionCheckOnStart");

} // namespace

PreferencesWindow::PreferencesWindow(platform::PreferencesStore& store, QWidget* parent)
    : platform::PreferencesPanel(parent), ui_(std::make_unique<Ui::Preferences>()), store_(store) {
    ui_->setupUi(this);
    setWindowIcon(programIcon());
    // Built before valuesInForce runs below, so whatever its constructor does to the store is in
    // place when the shown values are first read.
    Preferences registered(store_);
    // Every toggle goes to miscChanged, which rereads all the controls, not just the one that
    // changed.
    for (QCheckBox* c : {ui_->prefsAddWithExistingFieldsButton, ui_->prefsOpenListDrawerButton,
                         ui_->prefsIncludeCommentsInSQLFilesButton, ui_->prefsNewVersionCheckOnStartButton})
        connect(c, &QCheckBox::toggled, this, &PreferencesWindow::miscChanged);
    platform::whenRowChosen(this, {ui_->prefsOpenNewRadio, ui_->prefsOpenLastRadio, ui_->prefsDontOpenRadio},
                            [this] { miscChanged(); });
    connect(ui_->prefsFieldDateFormatButton, &QComboBox::currentIndexChanged, this,
            &PreferencesWindow::miscChanged);
    connectButtons(ui_->revertButton, ui_->revertToDefaultButton, ui_->okButton);
    // Both maps start equal; openedWith_ stays fixed while the window is open and is what
    // takeValuesBeforeChanges returns to.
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

void PreferencesWindow::takeValuesInForce() {
    displayedValues_ = valuesInForce();
    openedWith_ = displayedValues_;
}

void PreferencesWindow::updateUI() {
    updating_ = true;
    ui_->prefsAddWithExistingFieldsButton->setChecked(displayedValues_.value(addWithExisting).toBool());
    ui_->prefsOpenListDrawerButton->setChecked(displayedValues_.value(openListDrawer).toBool());
    ui_->prefsIncludeCommentsInSQLFilesButton->setChecked(displayedValues_.value(sqlComments).toBool());
    ui_->prefsNewVersionCheckOnStartButton->setChecked(displayedValues_.value(versionCheck).toBool());
    QRadioButton* rows[] = {ui_->prefsOpenNewRadio, ui_->prefsOpenLastRadio, ui_->prefsDontOpenRadio};
    // The stored text becomes an index into rows, whose order is the same as in the lists given to
    // whenRowChosen and checkedRow.
    rows[platform::rowForLaunchOption(displayedValues_.value(launchOption).toString())]->setChecked(true);
    platform::showChoice(ui_->prefsFieldDateFormatButton, displayedValues_.value(dateFormat).toString());
    // The combo's own signal goes to miscChanged, which the flag blocks here, so the example date
    // is refreshed by hand.
    fieldDateFormatButtonChanged();
    updating_ = false;
}

void PreferencesWindow::miscChanged() {
    // Changes made by updateUI are already in the map.
    if (updating_)
        return;
    displayedValues_.insert(addWithExisting, ui_->prefsAddWithExistingFieldsButton->isChecked());
    displayedValues_.insert(openListDrawer, ui_->prefsOpenListDrawerButton->isChecked());
    displayedValues_.insert(sqlComments, ui_->prefsIncludeCommentsInSQLFilesButton->isChecked());
    displayedValues_.insert(versionCheck, ui_->prefsNewVersionCheckOnStartButton->isChecked());
    const int row =
        platform::checkedRow({ui_->prefsOpenNewRadio, ui_->prefsOpenLastRadio, ui_->prefsDontOpenRadio});
    // Turns the row back into the text form stored under launchOption, the reverse of
    // rowForLaunchOption in updateUI.
    displayedValues_.insert(launchOption, platform::launchOptionForRow(row));
    displayedValues_.insert(dateFormat, ui_->prefsFieldDateFormatButton->currentText());
    fieldDateFormatButtonChanged();
    // Writes all keys, not only the one whose control changed.
    commitDisplayedValues();
}

void PreferencesWindow::commitDisplayedValues() {
    // The store drops a key equal to its factory value, so the file holds only what differs.
    for (auto it = displayedValues_.cbegin(); it != displayedValues_.cend(); ++it)
        store_.setValue(it.key(), it.value());
}

void PreferencesWindow::fieldDateFormatButtonChanged() {
    ui_->exampleDateFormatField->setText(
        platform::dateExample(ui_->prefsFieldDateFormatButton->currentText()));
}

// Only the map and the store change here; updateUI must run afterwards for the controls to show
// the restored values.
void PreferencesWindow::takeValuesBeforeChanges() {
    displayedValues_ = openedWith_;
    commitDisplayedValues();
}

void PreferencesWindow::takeFactoryValues() {
    displayedValues_ = Preferences::factoryValues();
    commitDisplayedValues();
}

// The panel reopens on its first tab. A failed sync is only logged, and preferencesApplied is
// emitted whether or not the write succeeded.
void PreferencesWindow::windowWillClose() {
    ui_->tabView->setCurrentIndex(0);
    QString error;
    if (!store_.sync(&error))
        platform::Services::log().write(
            QStringLiteral("The preferences could not be written: %1").arg(error));
    Q_EMIT preferencesApplied();
}

} // namespace tallymere
