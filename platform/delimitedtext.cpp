/*
 * Scans once for a character that forces quoting and returns the value unchanged without one; else
 * builds a quoted copy, so a"b with ',' becomes "a""b".
 */
#include "platform/delimitedtext.h"

namespace platform {

QString delimitedField(const QString& value, QChar delimiter) {
    bool needsQuotes = false;
    for (QChar c : value) {
        if (c == delimiter || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes)
        return value;
    QString quoted;
    quoted.reserve(value.size() + 2);
    quoted += QLatin1Char('"');
    for (QChar c : value) {
        if (c == QLatin1Char('"'))
            quoted += QLatin1Char('"');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

} // namespace platform
