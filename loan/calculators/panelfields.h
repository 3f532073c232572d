// The numeric text fields of the calculator panels, held as the window would hold them: the text
// the user typed, or a value a calculation wrote (shown in the field's display format and read
// back exactly, as a text field with a number formatter keeps its object value). Each panel's
// fields are kept under their outlet names, which are also the object names of the widgets, so
// the window moves values by name.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quillo {

// How a value written by a calculation is shown.
enum class FieldFormat {
    Money, // "%.2f"
    Rate,  // up to four decimals, trailing zeros dropped
    Years, // up to two decimals, trailing zeros dropped
    Count, // up to two decimals, trailing zeros dropped (payments per year, bars)
    Text,  // texts written whole ("30y 10m", "$410.00"); a number is shown with "%g"
};

// A field's text read as a number the way the desktop's text fields read it: leading blanks, an
// optional sign, digits with an optional point and exponent; whatever follows is ignored, and
// a text that does not start with a number (a blank field included) reads as 0.
double parseFieldNumber(const QString& text);

// value in the given display format.
QString formatFieldValue(double value, FieldFormat format);

class PanelField {
public:
    explicit PanelField(FieldFormat format = FieldFormat::Money) : format_(format) {}

    const QString& text() const { return text_; }
    bool isEmpty() const { return text_.isEmpty(); }
    FieldFormat format() const { return format_; }

    // As the user typed it (or a calculation wrote a finished text).
    void setText(const QString& text);
    void clear() { setText(QString()); }
    void setDoubleValue(double value);
    void setFloatValue(float value) { setDoubleValue(static_cast<double>(value)); }

    double doubleValue() const { return value_; }
    float floatValue() const { return static_cast<float>(value_); }

private:
    FieldFormat format_;
    QString text_;
    double value_ = 0;
};

// A panel's fields in the order the window lists them.
class PanelFields {
public:
    void add(const QString& name, FieldFormat format);
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    // The field of that outlet name; the name must be one the panel declared.
    PanelField& operator[](const QString& name);
    const PanelField& operator[](const QString& name) const;
    const QStringList& names() const { return names_; }

private:
    int indexOf(const QString& name) const;
    QStringList names_;
    std::vector<PanelField> fields_;
};

// What the window shows after an action: an alert panel (its one button reads "Close") and a beep.
struct PanelAlert {
    QString title;
    QString message;
    static inline const char* const button = "Close";
    bool operator==(const PanelAlert&) const = default;
};

struct ActionResult {
    std::optional<PanelAlert> alert;
    bool beep = false;
};

// The alert texts the calculators share.
namespace alerts {
inline const char* const oops = "Oops!";
inline const char* const unsolvableTitle = "Unsolvable Values";
inline const char* const unsolvableMessage =
    "You may be trying to solve for a value which cannot be solved. See the help documentation.";
} // namespace alerts

} // namespace quillo
