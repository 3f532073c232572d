/*
 * Thin wrappers that send beeps and alerts through the platform services and fill Qt widgets
 * without emitting their change signals.
 */
#include "knowledge/ui/windowhelpers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

namespace lorestash {

void beep() {
    platform::Services::alerts().beep();
}

int ask(QWidget* parent, const QString& title, const QString& message, const QStringList& buttons,
        platform::Alert::Style style) {
    return platform::runSheetAlert(parent, title, message, buttons, style);
}

void inform(QWidget* parent, const QString& title, const QString& message, platform::Alert::Style style) {
    // inform is ask with a single translated OK button, so the returned answer index is dropped.
    ask(parent, title, message, {QCoreApplication::translate("lorestash", "OK")}, style);
}

void setItems(QComboBox* combo, const QStringList& items) {
    // The blocker stops clear() and addItems() from emitting index and text change signals while
    // the list is rebuilt, and unblocks when it leaves scope.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
}

void setComboItems(QComboBox* combo, const QStringList& items, const QString& text) {
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    // Adding items to an empty combo makes the first one current; index -1 undoes that, so the
    // field shows the given text instead of items[0].
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

void setTemplateControls(QComboBox* popup, QPushButton* button, bool anyTemplates) {
    popup->setEnabled(anyTemplates);
    button->setEnabled(anyTemplates);
    // The tooltips are emptied along with disabling, so disabled controls show no hint.
    popup->setToolTip(anyTemplates ? QCoreApplication::translate("lorestash", "Choose template") : QString());
    button->setToolTip(anyTemplates ? QCoreApplication::translate("lorestash", "Add chosen template")
                                    : QString());
}

void present(QWidget* window) {
    // Raising and activating after show brings a window that is already open to the front and
    // gives it focus.
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace lorestash
