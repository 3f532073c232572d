/*
 * Formats and reads the numbers shown in fields. formatNumber picks a rendering by format: Money
 * goes through a fast grouped-cents path with an English-locale fallback, the decimal formats go
 * through trimmed, and Text uses %g. parseNumber strips decoration before reading the leading
 * number. A NumberField holds an optional value and an optional typed text; text() prefers the
 * typed text. Every setter except setText drops the typed text, so a computed value is shown in
 * the field's format.
 */
#include "loan/document/numberfield.h"

#include "loan/document/numbers.h"
#include "platform/cformat.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace quillo {

namespace {

// Prints maxDecimals fixed decimals, then strips trailing zeros and a bare point only when a point
// exists: 2.5 at 5 decimals gives "2.50000" and then "2.5", and 100 gives "100". A tiny negative
// such as -0.000001 prints "-0.00000", strips to "-0" and becomes "0".
QString trimmed(double value, int maxDecimals) {
    std::string s = platform::cformat("%.*f", maxDecimals, value);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    if (s == "-0")
        s = "0";
    return QString::fromStdString(s);
}

// An amount as the English locale writes it with two decimals ("-1,234,567.89"), for amounts
// below 1e15: the reports show a score of them after every edit of the schedule, and the
// locale's general formatter takes most of that time. The amount times 100 is exact in the
// 64-bit significand of long double, so rounding it there rounds the exact binary value, its
// halves away from zero, as the locale does. Larger amounts are left to the locale.
std::optional<QString> groupedCents(double value) {
    // Where long double has fewer than 64 significand bits, cents are not exact, so every amount
    // goes to the locale.
    if constexpr (std::numeric_limits<long double>::digits < 64) {
        return std::nullopt;
    } else {
        if (!(std::fabs(value) < 1e15))
            return std::nullopt;
        const long double cents = std::roundl(static_cast<long double>(value) * 100);
        // An amount such as -0.004 rounds to zero cents and would otherwise come out as a signed
        // zero.
        if (cents == 0)
            return QStringLiteral("0.00"); // never "-0.00"
        auto c = static_cast<unsigned long long>(std::fabs(cents));
        char text[32];
        size_t at = sizeof text;
        // Digits are written backwards from the end of the buffer. For 1234567.89, cents is
        // 123456789: the digits 9 and 8, then the point, then 765,432,1 with a comma before every
        // third digit, giving "1,234,567.89". The loop always runs once, so 0.05 gives "0.05".
        text[--at] = static_cast<char>('0' + c % 10);
        c /= 10;
        text[--at] = static_cast<char>('0' + c % 10);
        c /= 10;
        text[--at] = '.';
        for (int digits = 0; digits == 0 || c != 0; ++digits) {
            if (digits > 0 && digits % 3 == 0)
                text[--at] = ',';
            text[--at] = static_cast<char>('0' + c % 10);
            c /= 10;
        }
        // The sign comes from value, since cents was made positive above.
        if (value < 0)
            text[--at] = '-';
        return QString::fromLatin1(text + at, static_cast<qsizetype>(sizeof text - at));
    }
}

} // namespace

QString formatNumber(double value, NumberFormat format) {
    // Non-finite values are answered first, so neither trimmed nor the locale ever sees them.
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    switch (format) {
    case NumberFormat::Money: {
        if (std::optional<QString> text = groupedCents(value))
            return *std::move(text);
        static const QLocale english(QLocale::English, QLocale::UnitedStates);
        QString s = english.toString(value, 'f', 2);
        // Keeps the same no-negative-zero rule as the fast path.
        return s == QLatin1String("-0.00") ? QStringLiteral("0.00") : s;
    }
    case NumberFormat::Rate:
    case NumberFormat::Ratio:
        return trimmed(value, 5);
    case NumberFormat::Years:
        return trimmed(value, 4);
    case NumberFormat::Count:
        return trimmed(value, 2);
    case NumberFormat::Text:
        break;
    }
    return platform::format("%g", value);
}

QString moneyText(double value) {
    return QString::fromStdString(platform::currencySymbol()) + formatNumber(value, NumberFormat::Money);
}

// Trims first, so an all-blank text is no number. The currency symbol is removed only when the
// platform has one; then separators, percent signs and blanks go, so "1,250.5 %" reads as 1250.5.
std::optional<double> parseNumber(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QString symbol = QString::fromStdString(platform::currencySymbol());
    if (!symbol.isEmpty())
        t.remove(symbol);
    t.remove(QLatin1Char(','));
    t.remove(QLatin1Char('%'));
    t.remove(QLatin1Char(' '));
    return platform::leadingNumber(t);
}

// format_ is not copied: the target keeps its own format.
NumberField& NumberField::operator=(const NumberField& other) {
    v_ = other.v_;
    typed_ = other.typed_;
    return *this;
}

NumberField& NumberField::operator=(double v) {
    setDouble(v);
    return *this;
}

NumberField& NumberField::operator=(std::optional<double> v) {
    setValue(v);
    return *this;
}

float NumberField::floatValue() const {
    return v_ ? toFloat(*v_) : 0.0f;
}

QString NumberField::text() const {
    if (typed_)
        return *typed_;
    return v_ ? formatNumber(*v_, format_) : QString();
}

// The typed text is kept even when it does not parse, so the field still shows what the user
// wrote.
void NumberField::setText(const QString& text) {
    typed_ = text;
    v_ = parseNumber(text);
}

// The value is rounded to single precision, as a computed value written into a window field is.
void NumberField::setFloat(double v) {
    typed_.reset();
    v_ = single(v);
}

void NumberField::setDouble(double v) {
    typed_.reset();
    v_ = v;
}

void NumberField::setValue(std::optional<double> v) {
    typed_.reset();
    v_ = v;
}

void NumberField::clear() {
    typed_.reset();
    v_.reset();
}

} // namespace quillo
