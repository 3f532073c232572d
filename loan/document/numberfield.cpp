#include "loan/document/numberfield.h"

#include "loan/document/numbers.h"
#include "platform/cformat.h"

#include <QLocale>
#include <cmath>
#include <string>

namespace quillo {

namespace {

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

} // namespace

QString formatNumber(double value, NumberFormat format) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    switch (format) {
    case NumberFormat::Money: {
        static const QLocale english(QLocale::English, QLocale::UnitedStates);
        QString s = english.toString(value, 'f', 2);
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

void NumberField::setText(const QString& text) {
    typed_ = text;
    v_ = parseNumber(text);
}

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
