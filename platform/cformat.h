// Number texts exactly as C's printf writes them, and the money form (currency symbol, then
// "%.2f"). Formatting always uses the C locale's decimal point, whatever the user's locale.
#pragma once

#include <string>

namespace platform {

// printf-style formatting into a std::string ("%.2f", "%15.2f", "%.5f %%", "%u", "%d" ...).
std::string cformat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The user's currency symbol: from LC_ALL, LC_MONETARY or LANG (in that order, as the C library
// reads them); "$" for the C or POSIX locale or when the locale is not installed.
std::string currencySymbol();

// symbol followed by "%.2f" of value.
std::string money(double value, const std::string& symbol);
std::string money(double value); // with currencySymbol()

} // namespace platform
