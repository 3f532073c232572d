#include "platform/cformat.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace platform {

namespace {

// printf follows LC_NUMERIC of the process; Qt programs may set it from the environment, so
// the texts are formatted under a C locale of their own.
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

} // namespace

std::string cformat(const char* format, ...) {
    locale_t old = uselocale(cLocale());
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        out.clear();
    } else if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, copy);
        out.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(copy);
    uselocale(old);
    return out;
}

std::string currencySymbol() {
    // The C library's own order of precedence for LC_MONETARY.
    const char* name = nullptr;
    for (const char* var : {"LC_ALL", "LC_MONETARY", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            name = v;
            break;
        }
    }
    if (!name)
        return "$";
    // Loading a locale reads its files from disk; the answer for the last locale asked about is
    // kept, since callers ask once per figure they format.
    thread_local std::string lastName, lastSymbol;
    if (!lastSymbol.empty() && lastName == name)
        return lastSymbol;
    locale_t loc = newlocale(LC_MONETARY_MASK, name, nullptr);
    if (!loc)
        return "$";
    // CRNCYSTR starts with '-' (symbol before the amount), '+' (after) or '.' (in place of
    // the radix); the rest is the symbol.
    const char* text = nl_langinfo_l(CRNCYSTR, loc);
    if (*text == '-' || *text == '+' || *text == '.')
        ++text;
    const std::string symbol = *text ? std::string(text) : std::string("$");
    freelocale(loc);
    lastName = name;
    lastSymbol = symbol;
    return symbol;
}

std::string money(double value, const std::string& symbol) {
    return symbol + cformat("%.2f", value);
}

std::string money(double value) {
    static const std::string symbol = currencySymbol();
    return money(value, symbol);
}

} // namespace platform
