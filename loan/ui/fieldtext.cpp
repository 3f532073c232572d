#include "loan/ui/fieldtext.h"

#include "loan/calculators/panelfields.h"
#include "platform/cformat.h"

#include <QLineEdit>
#include <QLocale>
#include <cmath>

namespace quillo::ui {

namespace {
const char* const exactProperty = "quilloExactValue";
const char* const shownProperty = "quilloShownText";

QString trimmed(QString s) {
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}
} // namespace

QString formatNumber(double value, Shown kind) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    switch (kind) {
    case Shown::Money:
        return english.toString(value, 'f', 2);
    case Shown::Rate:
        return trimmed(QString::number(value, 'f', 5));
    case Shown::Years:
    case Shown::Ratio:
        return trimmed(QString::number(value, 'f', 4));
    case Shown::Count:
        return trimmed(QString::number(value, 'f', 2));
    }
    return QString::number(value);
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
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok)
        return v;
    return parseFieldNumber(t);
}

void writeNumber(QLineEdit* field, const NumberField& value, Shown kind) {
    if (!field)
        return;
    const QString text = value.isEmpty() ? QString() : formatNumber(value.doubleValue(), kind);
    field->setProperty(exactProperty, value.isEmpty() ? QVariant() : QVariant(value.doubleValue()));
    field->setProperty(shownProperty, text);
    if (field->text() != text)
        field->setText(text);
}

NumberField readNumber(const QLineEdit* field) {
    if (!field)
        return {};
    const QVariant exact = field->property(exactProperty);
    if (exact.isValid() && field->text() == field->property(shownProperty).toString())
        return NumberField(exact.toDouble());
    return NumberField(parseNumber(field->text()));
}

} // namespace quillo::ui
