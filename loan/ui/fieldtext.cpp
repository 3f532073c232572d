/*
 * Plays an action's beep and shows its alert as a one-button sheet, and copies number text between
 * line edits and fields in either direction.
 */
#include "loan/ui/fieldtext.h"

#include "platform/services.h"

#include <QLineEdit>

namespace quillo::ui {

void showResult(QWidget* window, const ActionResult& result) {
    if (result.beep)
        platform::Services::alerts().beep();
    // Without an alert, the beep, if one was asked for, is the whole outcome.
    if (!result.alert)
        return;
    platform::runSheetAlert(window, result.alert->title, result.alert->message,
                            {QString::fromLatin1(Alert::button)});
}

void writeNumber(QLineEdit* widget, const NumberField& field) {
    if (widget && widget->text() != field.text())
        widget->setText(field.text());
}

void readNumber(const QLineEdit* widget, NumberField& field) {
    if (widget && widget->text() != field.text())
        field.setText(widget->text());
}

} // namespace quillo::ui
