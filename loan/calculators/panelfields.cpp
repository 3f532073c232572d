#include "loan/calculators/panelfields.h"

#include "platform/cformat.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace quillo {

double parseFieldNumber(const QString& text) {
    // Only the plain decimal form: strtod alone would also take "inf", "nan" and hex numbers,
    // which no text field of the panels reads as a number.
    const std::string s = text.toStdString();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
        ++i;
    const std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            while (j < s.size() && s[j] >= '0' && s[j] <= '9')
                ++j;
            i = j;
        }
    }
    // strtod reads the C locale's decimal point, which is the only one the fields accept.
    const std::string number = s.substr(start, i - start);
    return std::strtod(number.c_str(), nullptr);
}

namespace {
QString trimmed(double value, int maxDecimals) {
    std::string s = platform::cformat("%.*f", maxDecimals, value);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    return QString::fromStdString(s);
}
} // namespace

QString formatFieldValue(double value, FieldFormat format) {
    switch (format) {
    case FieldFormat::Money:
        return QString::fromStdString(platform::cformat("%.2f", value));
    case FieldFormat::Rate:
        return trimmed(value, 4);
    case FieldFormat::Years:
    case FieldFormat::Count:
        return trimmed(value, 2);
    case FieldFormat::Text:
        break;
    }
    return QString::fromStdString(platform::cformat("%g", value));
}

void PanelField::setText(const QString& text) {
    text_ = text;
    value_ = parseFieldNumber(text);
}

void PanelField::setDoubleValue(double value) {
    value_ = value;
    text_ = formatFieldValue(value, format_);
}

void PanelFields::add(const QString& name, FieldFormat format) {
    names_ << name;
    fields_.emplace_back(format);
}

int PanelFields::indexOf(const QString& name) const {
    return static_cast<int>(names_.indexOf(name));
}

PanelField& PanelFields::operator[](const QString& name) {
    const int i = indexOf(name);
    if (i < 0)
        throw std::out_of_range("no field named " + name.toStdString());
    return fields_[static_cast<std::size_t>(i)];
}

const PanelField& PanelFields::operator[](const QString& name) const {
    return const_cast<PanelFields&>(*this)[name];
}

} // namespace quillo
