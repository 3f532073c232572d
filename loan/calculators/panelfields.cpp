/*
 * Names and fields are kept in two parallel containers at the same index, so a lookup by name is a
 * linear search of the name list.
 */
#include "loan/calculators/panelfields.h"

#include "platform/cformat.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace quillo {

void PanelFields::add(const QString& name, NumberFormat format) {
    names_ << name;
    fields_.emplace_back(format);
}

int PanelFields::indexOf(const QString& name) const {
    return static_cast<int>(names_.indexOf(name));
}

NumberField& PanelFields::operator[](const QString& name) {
    const int i = indexOf(name);
    // An undeclared name throws out_of_range; it never adds a field.
    if (i < 0)
        throw std::out_of_range("no field named " + name.toStdString());
    return fields_[static_cast<std::size_t>(i)];
}

const NumberField& PanelFields::operator[](const QString& name) const {
    return const_cast<PanelFields&>(*this)[name];
}

} // namespace quillo
