// Number texts exactly as C's printf writes them, the money form (currency symbol, then
// "%.2f"), and the plain forms numbers take in files. Formatting always uses the C locale's
// decimal point, whatever the user's locale.
#pragma once

#include <QString>
#include <QStringView>
#include <string>

namespace platform {

// printf-style formatting into a std::string ("%.2f", "%15.2f", "%.5f %%", "%u", "%d" ...).
std::string cformat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same as a QString, for what the windows and the command line show ("%s" takes UTF-8).
QString format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The user's currency symbol: from LC_ALL, LC_MONETARY or LANG (in that order, as the C library
// reads them); "$" for the C or POSIX locale or when the locale is not installed.
std::string currencySymbol();

// symbol followed by "%.2f" of value.
QString money(double value, const QString& symbol);
QString money(double value); // with currencySymbol()

// The number a text starts with, as the desktop's text-to-number conversion reads it: blanks
// skipped, an optional sign, digits with an optional fraction and exponent; 0 when the text
// does not start with a number. Only that plain decimal form, with "." for the point: no "inf",
// "nan" or hexadecimal numbers, which no field of the programs takes for a number.
double leadingNumber(QStringView text);

// The shortest text without an exponent that reads back as the same number ("1000", "12.5",
// "0.1"); "nan", "inf" and "-inf" for the others. plainFloat does the same in single precision,
// the precision the documents store most numbers in ("0.1", where the double is
// 0.100000001490116).
QString plainNumber(double value);
QString plainFloat(float value);

} // namespace platform
