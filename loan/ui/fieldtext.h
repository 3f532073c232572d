// What the windows share in moving values to and from the core: number fields (NumberField) —
// a widget shows the field's text, and only a text the user changed is read back, so a value a
// calculation wrote keeps every digit the window does not show — and the core's alerts, shown
// as sheets.
#pragma once

#include "loan/document/alert.h"
#include "loan/document/numberfield.h"

class QLineEdit;
class QWidget;

namespace quillo::ui {

// An action's outcome: its beep, then its alert as a sheet of window.
void showResult(QWidget* window, const ActionResult& result);

void writeNumber(QLineEdit* widget, const NumberField& field);
void readNumber(const QLineEdit* widget, NumberField& field);

} // namespace quillo::ui
