// The numeric text fields of every Quillo window, the loan window and the calculator panels
// alike: one type, one way to show a number and one way to read one.
//
// A field holds a value (or none: it is empty and reads as 0) and, when the user typed it, the
// text as typed. A value a calculation wrote is shown in the field's format and kept exactly,
// as a text field with a number formatter keeps its object value: showing a payment to the
// cent never changes the payment the next calculation reads.
#pragma once

#include <QString>
#include <optional>

namespace quillo {

enum class NumberFormat {
    Money, // 2 decimals with thousands separators: "100,000.00"
    Rate,  // percent, up to 5 decimals: "6.125"
    Years, // up to 4 decimals
    Count, // up to 2 decimals (payments or compounding periods a year)
    Ratio, // up to 5 decimals (debt service ratios)
    Text,  // a finished text written whole ("30y 10m", "$410.00"); a number shows as "%g"
};

// value in a field's format; "nan", "inf" and "-inf" for values that are not finite.
QString formatNumber(double value, NumberFormat format);
// An amount of money as the windows show it: the currency symbol and the Money format
// ("$100,000.00").
QString moneyText(double value);

// The number a field's text stands for. Blanks, thousands separators, the currency symbol and a
// percent sign are ignored; an empty text is no number; otherwise the leading number is read as
// the desktop's text fields read it (digits with an optional point and exponent, whatever
// follows ignored), and a text that does not start with a number reads as 0.
std::optional<double> parseNumber(const QString& text);

class NumberField {
public:
    explicit NumberField(NumberFormat format = NumberFormat::Money) : format_(format) {}
    NumberField(double v) : v_(v) {}
    NumberField(std::optional<double> v) : v_(v) {}
    NumberField(const NumberField&) = default;
    // A field keeps its own format whatever value it is given: the format belongs to the field.
    NumberField& operator=(const NumberField& other);
    NumberField& operator=(double v);
    NumberField& operator=(std::optional<double> v);

    NumberFormat format() const { return format_; }
    bool isEmpty() const { return !v_.has_value(); }
    double doubleValue() const { return v_ ? *v_ : 0.0; }
    float floatValue() const;
    std::optional<double> value() const { return v_; }
    // What the field shows: the text as typed, or the value in the field's format.
    QString text() const;

    // As the user typed it.
    void setText(const QString& text);
    // A value a calculation wrote, in single precision as the windows write computed values,
    // or exactly.
    void setFloat(double v);
    void setDouble(double v);
    void setValue(std::optional<double> v);
    void clear();

    // The same value and the same typed text.
    bool operator==(const NumberField& other) const { return v_ == other.v_ && typed_ == other.typed_; }

private:
    std::optional<double> v_;
    std::optional<QString> typed_;
    NumberFormat format_ = NumberFormat::Money;
};

} // namespace quillo
