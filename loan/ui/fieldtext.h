// How the loan window shows numbers in its text fields and reads them back. A field keeps the
// exact value last written into it until the user types something else, as a formatted text
// field keeps its object value, so that showing a payment to the cent never changes the
// payment the next calculation reads.
#pragma once

#include "loan/document/numbers.h"

#include <QString>
#include <optional>

class QLineEdit;

namespace quillo::ui {

enum class Shown {
    Money, // 2 decimals with thousands separators
    Rate,  // up to 5 decimals
    Years, // up to 4 decimals
    Count, // up to 2 decimals
    Ratio, // up to 4 decimals
};

QString formatNumber(double value, Shown kind);
// The number a field's text stands for: thousands separators, a currency symbol and a percent
// sign are ignored; an empty text is no number; a text that does not start with a number reads
// as 0, as the desktop's number fields read it.
std::optional<double> parseNumber(const QString& text);

void writeNumber(QLineEdit* field, const NumberField& value, Shown kind);
NumberField readNumber(const QLineEdit* field);

} // namespace quillo::ui
