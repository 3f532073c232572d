// The desk calculator: BCalcResponder holds the arithmetic state of a four-function
// calculator, BCalcCore is what BCalcController does with a key press (the length guard and
// the display text).
#pragma once

#include <QString>

namespace quillo {

class BCalcResponder {
public:
    enum Operation { None = 0, Add = 1, Subtract = 2, Multiply = 3, Divide = 4 };

    void newDigit(int digit);
    void period();
    void reverse_sign();
    void operation(int op);
    void enter();
    void clear();
    double getCurrentValue() const { return current_value; }
    // Capped at 10, and the cap is kept.
    int getTrailingDigits();
    void setCurrentValue(double value) { current_value = value; }

private:
    double current_value = 0;
    double previous_value = 0;
    int op_type = None;
    int trailing_digits = 0;
    bool isNewDigit = true;
};

class BCalcCore {
public:
    // The keys: '0' to '9', '.', '~' (plus/minus), '+', '-', '*', '/', '=', 'c' (clear).
    static bool isKey(QChar key);

    BCalcCore() { updateDisplay(); }

    const QString& displayText() const { return display_; }
    BCalcResponder& responder() { return bc_; }

    // Runs one key and updates the display. Answers false (the window beeps) when a digit, the
    // point or plus/minus meets a display already longer than 15 characters.
    bool press(QChar key);
    void updateDisplay();

private:
    BCalcResponder bc_;
    QString display_;
};

} // namespace quillo
