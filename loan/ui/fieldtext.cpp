#include "loan/ui/fieldtext.h"

#include <QLineEdit>

namespace quillo::ui {

void writeNumber(QLineEdit* widget, const NumberField& field) {
    if (widget && widget->text() != field.text())
        widget->setText(field.text());
}

void readNumber(const QLineEdit* widget, NumberField& field) {
    if (widget && widget->text() != field.text())
        field.setText(widget->text());
}

} // namespace quillo::ui
