/*
 * The preferences dialogs' shared behaviour: every way of closing first calls the subclass's
 * windowWillClose, and showing, reverting or resetting each loads one set of values through the
 * subclass before updateUI redraws the controls. Beside it are small helpers for combo boxes,
 * radio groups and date examples.
 */
#include "platform/qt/preferencespanel.h"

#include "platform/calendardate.h"
#include "platform/qt/documentprogram.h"
#include "platform/services.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QRadioButton>

namespace platform {

// The close box arrives here, while OK (accept) and Escape (reject) both end in done, so each way
// out applies the values.
void PreferencesPanel::closeEvent(QCloseEvent* event) {
    windowWillClose();
    QDialog::closeEvent(event);
}

void PreferencesPanel::done(int result) {
    windowWillClose();
    QDialog::done(result);
}

void PreferencesPanel::showPanel() {
    // The values are loaded first, since updateUI only shows what the window already holds.
    takeValuesInForce();
    updateUI();
    bringToFront(this);
}

void PreferencesPanel::revert() {
    takeValuesBeforeChanges();
    updateUI();
}

void PreferencesPanel::revertToDefault() {
    takeFactoryValues();
    updateUI();
}

void PreferencesPanel::connectButtons(QAbstractButton* revertButton, QAbstractButton* defaultsButton,
                                      QAbstractButton* okButton) {
    connect(revertButton, &QAbstractButton::clicked, this, &PreferencesPanel::revert);
    connect(defaultsButton, &QAbstractButton::clicked, this, &PreferencesPanel::revertToDefault);
    connect(okButton, &QAbstractButton::clicked, this, &QDialog::accept);
}

// A text that is not among the items, such as "yyyy-MM-dd", is appended and becomes the last
// index, count - 1.
void showChoice(QComboBox* box, const QString& text) {
    int i = box->findText(text);
    if (i < 0) {
        box->addItem(text);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

// Returns the index of the first checked row, so a group whose third row is on gives 2. No row on
// gives 0, the same as the first.
int checkedRow(std::initializer_list<const QRadioButton*> rows) {
    int row = 0;
    for (const QRadioButton* r : rows) {
        if (r->isChecked())
            return row;
        ++row;
    }
    return 0;
}

void whenRowChosen(QObject* context, std::initializer_list<QRadioButton*> rows,
                   const std::function<void()>& changed) {
    for (QRadioButton* r : rows)
        QObject::connect(r, &QRadioButton::toggled, context, [changed](bool on) {
            if (on)
                changed();
        });
}

QString dateExample(const QString& format) {
    return CalendarDate(Services::clock().now()).toString(format);
}

} // namespace platform
