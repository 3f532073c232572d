/*
 * Binds the preferences controls to Preferences::displayedValues by object name: each key in
 * Preferences::keys() is looked up as a child widget and handled as a line edit, check box or
 * combo box. updateUI pushes the stored values into the controls, with updating_ set so the
 * signals this fires do not write back. miscChanged reads every control and the two radio groups,
 * then commits at once. The take* hooks discard the displayed values or revert them to the
 * defaults for the panel base class, and windowWillClose hands the display settings to every open
 * loan window.
 */
#include "loan/ui/preferenceswindow.h"

#include "loan/document/preferences.h"
#include "loan/ui/controller.h"
#include "loan/ui/fieldtext.h"
#include "loan/ui/mydocument.h"
#include "ui_preferenceswindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace quillo {

namespace {
// Picks how a numeric preference is shown and read: the three money keys get NumberFormat::Money
// and every other number key gets Rate, so a new money key must be listed here or it is handled as
// a rate.
NumberFormat formatFor(const QString& key) {
    if (key == QLatin1String("Principal") || key == QLatin1String("Payment") ||
        key == QLatin1String("BalloonPayment"))
        return NumberFormat::Money;
    return NumberFormat::Rate;
}
} // namespace

PreferencesWindow::PreferencesWindow(Preferences& preferences, QWidget* parent)
    : platform::PreferencesPanel(parent), preferences_(preferences),
      ui_(std::make_unique<Ui::PreferencesWindow>()) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A key whose widget is missing, or is not one of these three types, is left unconnected,
    // because qobject_cast of a null pointer yields null.
    for (const QString& key : Preferences::keys()) {
        QWidget* w = findChild<QWidget*>(key);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            connect(e, &QLineEdit::editingFinished, this, &PreferencesWindow::miscChanged);
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            connect(c, &QCheckBox::toggled, this, &PreferencesWindow::miscChanged);
        else if (auto* m = qobject_cast<QComboBox*>(w))
            connect(m, &QComboBox::currentIndexChanged, this, &PreferencesWindow::miscChanged);
    }
    // The launch and calculation-method radios are not named after keys, so the key loop above
    // misses them; they are watched here and feed the same miscChanged.
    platform::whenRowChosen(this,
                            {ui_->openNewRadio, ui_->openLastRadio, ui_->dontOpenRadio,
                             ui_->calcMethodHalfMonthly, ui_->calcMethodOfYearly},
                            [this] { miscChanged(); });
    connectButtons(ui_->revertButton, ui_->revertToDefaultButton, ui_->okButton);
    updateUI();
}

PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::takeValuesInForce() {
    preferences_.discardDisplayedValues();
}

void PreferencesWindow::updateUI() {
    // setChecked and the combo box's index change emit signals, and without this flag miscChanged
    // would commit the half-filled controls over the values not yet shown.
    updating_ = true;
    const QVariantMap& values = preferences_.displayedValues;
    for (const QString& key : Preferences::keys()) {
        const QVariant v = values.value(key);
        QWidget* w = findChild<QWidget*>(key);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (Preferences::typeOf(key) == Preferences::Type::Number) {
                // Numbers go through NumberField so they are shown in the money or rate format
                // that formatFor picks.
                NumberField shown(formatFor(key));
                shown.setDouble(v.toDouble());
                ui::writeNumber(e, shown);
            } else
                e->setText(v.toString());
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            c->setChecked(v.toBool());
        } else if (auto* m = qobject_cast<QComboBox*>(w)) {
            platform::showChoice(m, v.toString());
        }
    }
    const QRadioButton* launch[] = {ui_->openNewRadio, ui_->openLastRadio, ui_->dontOpenRadio};
    // The row returned here indexes this three-entry array, in the same order that miscChanged
    // passes to launchOptionForRow, so a stored option round-trips unchanged.
    const_cast<QRadioButton*>(launch[Preferences::rowForLaunchOption(
                                  values.value(QStringLiteral("OpenDocumentOnLaunchOption")).toString())])
        ->setChecked(true);
    (Preferences::rowForCalcMethod(values.value(QStringLiteral("PPYReportCalcMethod")).toString()) == 1
         ? ui_->calcMethodOfYearly
         : ui_->calcMethodHalfMonthly)
        ->setChecked(true);
    // Keeps the date example in step with the format just shown.
    fieldDateFormatButtonChanged();
    updating_ = false;
}

void PreferencesWindow::miscChanged() {
    // Ignores the signals fired while updateUI fills the controls.
    if (updating_)
        return;
    Preferences& prefs = preferences_;
    for (const QString& key : Preferences::keys()) {
        QWidget* w = findChild<QWidget*>(key);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (Preferences::typeOf(key) == Preferences::Type::Number) {
                NumberField typed(formatFor(key));
                ui::readNumber(e, typed);
                // The text is parsed in the key's format and stored as a plain number.
                prefs.displayedValues.insert(key, typed.floatValue());
            } else
                prefs.displayedValues.insert(key, e->text());
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            prefs.displayedValues.insert(key, c->isChecked());
        } else if (auto* m = qobject_cast<QComboBox*>(w)) {
            prefs.displayedValues.insert(key, m->currentText());
        }
    }
    // The radio groups are stored through the same row mappings that updateUI reads them with, for
    // example row 1 of the launch group maps back to row 1.
    const int launchRow = platform::checkedRow({ui_->openNewRadio, ui_->openLastRadio, ui_->dontOpenRadio});
    prefs.displayedValues.insert(QStringLiteral("OpenDocumentOnLaunchOption"),
                                 Preferences::launchOptionForRow(launchRow));
    prefs.displayedValues.insert(QStringLiteral("PPYReportCalcMethod"),
                                 Preferences::calcMethodForRow(ui_->calcMethodOfYearly->isChecked() ? 1 : 0));
    fieldDateFormatButtonChanged();
    // Each change is committed at once; there is no separate apply step.
    prefs.commitDisplayedValues();
}

void PreferencesWindow::fieldDateFormatButtonChanged() {
    ui_->dateExampleField->setText(platform::dateExample(ui_->FieldDateFormat->currentText()));
}

void PreferencesWindow::takeValuesBeforeChanges() {
    preferences_.discardDisplayedValues();
}

void PreferencesWindow::takeFactoryValues() {
    preferences_.revertToDefault();
}

void PreferencesWindow::windowWillClose() {
    // Reopens on the first tab. A line edit that still has focus has not yet emitted
    // editingFinished, so its text would otherwise be lost.
    ui_->prefsTabView->setCurrentIndex(0);
    // A field being edited counts as changed.
    if (QWidget* focus = focusWidget())
        if (qobject_cast<QLineEdit*>(focus))
            miscChanged();
    // Open loan windows take the new display preferences only here, which is why a document
    // changes only once this window closes.
    for (MyDocument* d : Controller::instance()->documents())
        d->setCustomPreferenceFields();
}

} // namespace quillo
