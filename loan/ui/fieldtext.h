// Number fields between their widgets and the core (NumberField): a widget shows the field's
// text, and only a text the user changed is read back, so a value a calculation wrote keeps
// every digit the window does not show.
#pragma once

#include "loan/document/numberfield.h"

class QLineEdit;

namespace quillo::ui {

void writeNumber(QLineEdit* widget, const NumberField& field);
void readNumber(const QLineEdit* widget, NumberField& field);

} // namespace quillo::ui
