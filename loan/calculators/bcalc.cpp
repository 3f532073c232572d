/*
 * A four-function calculator driven one key at a time: BCalcCore::press turns a key into one
 * BCalcResponder call, then rebuilds the display text from the responder's value and its count of
 * typed decimals. The responder keeps the number being typed, the operand held before the pending
 * operator, and isNewDigit, which makes the next digit start a fresh number. trailing_digits is 0
 * while whole digits are typed; the point sets it to 1, and each decimal digit adds one.
 */
#include "loan/calculators/bcalc.h"

#include "platform/cformat.h"

#include <cmath>
#include <string>

namespace quillo {

void BCalcResponder::newDigit(int digit) {
    if (isNewDigit) {
        // The value on display is kept as the operand before the new number replaces it.
        previous_value = current_value;
        isNewDigit = false;
        current_value = digit;
        return;
    }
    // The digit goes onto the magnitude; the sign is put back afterwards.
    const bool negative = std::signbit(current_value);
    double value = std::fabs(current_value);
    if (trailing_digits == 0) {
        value = value * 10 + digit;
    } else {
        // With trailing_digits 1, typing 5 after "3." gives 3 + 5/10 = 3.5 and trailing_digits
        // becomes 2, so the next digit adds hundredths.
        value = value + digit / std::pow(10.0, trailing_digits);
        trailing_digits += 1;
    }
    current_value = negative ? -value : value;
}

void BCalcResponder::period() {
    if (isNewDigit) {
        current_value = 0;
        isNewDigit = false;
    }
    // A second point while decimals are already being typed changes nothing.
    if (trailing_digits == 0)
        trailing_digits = 1;
}

// Flips the sign bit, so 0 becomes -0.
void BCalcResponder::reverse_sign() {
    current_value = -current_value;
}

void BCalcResponder::operation(int op) {
    if (op_type != None)
        enter();
    previous_value = current_value;
    trailing_digits = 0;
    isNewDigit = true;
    op_type = op;
}

void BCalcResponder::enter() {
    switch (op_type) {
    case Add:
        current_value = previous_value + current_value;
        break;
    case Subtract:
        current_value = previous_value - current_value;
        break;
    case Multiply:
        current_value = previous_value * current_value;
        break;
    case Divide:
        // Dividing by 0 is skipped: the value typed stays.
        if (current_value != 0)
            current_value = previous_value / current_value;
        break;
    default:
        break;
    }
    // With op_type back at None, a second = falls to the default case and leaves the result as it
    // is.
    isNewDigit = true;
    previous_value = 0;
    trailing_digits = 0;
    op_type = None;
}

void BCalcResponder::clear() {
    current_value = 0;
    previous_value = 0;
    op_type = None;
    trailing_digits = 0;
    isNewDigit = true;
}

int BCalcResponder::getTrailingDigits() {
    if (trailing_digits > 10)
        trailing_digits = 10;
    return trailing_digits;
}

bool BCalcCore::isKey(QChar key) {
    return QStringLiteral("0123456789.~+-*/=c").contains(key);
}

bool BCalcCore::press(QChar key) {
    const bool guarded = key.isDigit() || key == QLatin1Char('.') || key == QLatin1Char('~');
    // display_ is still the text from before this key, and it is padded to at least 15 characters,
    // so the guard trips only once the number itself needs 16 or more.
    if (guarded && display_.size() > 15)
        return false;
    switch (key.toLatin1()) {
    case '.':
        bc_.period();
        break;
    case '~':
        bc_.reverse_sign();
        break;
    case '+':
        bc_.operation(BCalcResponder::Add);
        break;
    case '-':
        bc_.operation(BCalcResponder::Subtract);
        break;
    case '*':
        bc_.operation(BCalcResponder::Multiply);
        break;
    case '/':
        bc_.operation(BCalcResponder::Divide);
        break;
    case '=':
        bc_.enter();
        break;
    case 'c':
        bc_.clear();
        break;
    default:
        if (key >= QLatin1Char('0') && key <= QLatin1Char('9'))
            bc_.newDigit(key.toLatin1() - '0');
        break;
    }
    updateDisplay();
    return true;
}

void BCalcCore::updateDisplay() {
    const int t = bc_.getTrailingDigits();
    const double v = bc_.getCurrentValue();
    std::string text;
    if (t > 0) {
        // Just after the point no decimals show; then as many as were typed.
        text = platform::cformat("%15.*f", t - 1, v);
    } else {
        // Whole numbers and results print with ten decimals, then the trailing zeros and a bare
        // point are cut: 2.5000000000 becomes 2.5 and 4.0000000000 becomes 4.
        text = platform::cformat("%15.10f", v);
        const auto point = text.find('.');
        if (point != std::string::npos) {
            while (text.size() > point + 1 && text.back() == '0')
                text.pop_back();
            if (text.size() == point + 1)
                text.pop_back();
        }
    }
    // The text keeps the leading spaces of the 15-character width, so it stays right-aligned.
    display_ = QString::fromStdString(text);
}

} // namespace quillo
