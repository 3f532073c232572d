// The numeric text fields of the calculator panels (NumberField, as the loan window's): each
// panel's fields are kept under their outlet names, which are also the object names of the
// widgets, so the window moves values by name.
#pragma once

#include "loan/document/alert.h"
#include "loan/document/numberfield.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quillo {

// A panel's fields in the order the window lists them.
class PanelFields {
public:
    void add(const QString& name, NumberFormat format);
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    // The field of that outlet name; the name must be one the panel declared.
    NumberField& operator[](const QString& name);
    const NumberField& operator[](const QString& name) const;
    const QStringList& names() const { return names_; }

private:
    int indexOf(const QString& name) const;
    QStringList names_;
    std::vector<NumberField> fields_;
};

// What every calculator's core holds: its fields, which its window reads and writes by name.
class PanelCore {
public:
    PanelFields& fields() { return fields_; }
    const PanelFields& fields() const { return fields_; }

protected:
    PanelFields fields_;
};

} // namespace quillo
