#include "loan/calculators/panelfields.h"

#include "platform/cformat.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace quillo {

double parseFieldNumber(const QString& text) {
    return platform::leadingNumber(text);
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
        return platform::format("%.2f", value);
    case FieldFormat::Rate:
        return trimmed(value, 4);
    case FieldFormat::Years:
    case FieldFormat::Count:
        return trimmed(value, 2);
    case FieldFormat::Text:
        break;
    }
    return platform::format("%g", value);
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
