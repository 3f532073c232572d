/*
 * Formats printf-style text under a private C locale, reads the decimal number a text starts with,
 * and writes numbers in their shortest fixed form. cformat and format both hand their arguments to
 * vformat, which switches the calling thread to that locale for one formatting pass and restores
 * the previous locale before it returns. money puts a currency symbol in front of a two-decimal
 * amount; the symbol is looked up once from the environment's monetary locale. plainNumber and
 * plainFloat share one template built on to_chars.
 */
#include "platform/cformat.h"

#include <charconv>
#include <clocale>
#include <cmath>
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

std::string vformat(const char* format, va_list args) {
    // uselocale changes only the calling thread's locale, so other threads keep theirs; old is put
    // back before the return.
    locale_t old = uselocale(cLocale());
    va_list copy;
    // vsnprintf consumes args, so a copy is kept for the second pass that runs when the text does
    // not fit.
    va_copy(copy, args);
    char small[256];
    // n is the length the whole text needs, without the terminator: a 300-character result gives n
    // = 300, which is at least 256, so it is formatted again into 301 bytes.
    int n = std::vsnprintf(small, sizeof small, format, args);
    std::string out;
    if (n < 0) {
        out.clear();
    } else if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        // The extra byte holds the NUL that vsnprintf writes; assign leaves it out.
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, copy);
        out.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(copy);
    uselocale(old);
    return out;
}

template <typename Number>
QString shortestFixed(Number value) {
    // Non-finite values get fixed texts before to_chars is reached.
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan")
                                 : (value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
    char buf[512];
    // Fixed format without a precision gives the shortest digits that read back as the same value
    // of Number, so a float 0.1 prints "0.1".
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec != std::errc())
        return QString::number(double(value), 'g', 17);
    return QString::fromLatin1(buf, r.ptr - buf);
}

} // namespace

std::string cformat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = vformat(format, args);
    va_end(args);
    return out;
}

QString format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string out = vformat(format, args);
    va_end(args);
    return QString::fromStdString(out);
}

std::string currencySymbol() {
    // The C library's own order of precedence for LC_MONETARY.
    const char* name = nullptr;
    // The first non-empty variable wins; an empty LC_ALL counts as unset.
    for (const char* var : {"LC_ALL", "LC_MONETARY", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            name = v;
            break;
        }
    }
    if (!name)
        return "$";
    // A locale name that is not installed gives null, and so "$".
    locale_t loc = newlocale(LC_MONETARY_MASK, name, nullptr);
    if (!loc)
        return "$";
    // The text is copied before freelocale, because the pointer belongs to loc.
    std::string symbol = nl_langinfo_l(CRNCYSTR, loc);
    freelocale(loc);
    // CRNCYSTR starts with '-' (symbol before the amount), '+' (after) or '.' (in place of
    // the radix); the rest is the symbol.
    if (!symbol.empty() && (symbol[0] == '-' || symbol[0] == '+' || symbol[0] == '.'))
        symbol.erase(0, 1);
    return symbol.empty() ? std::string("$") : symbol;
}

QString money(double value, const QString& symbol) {
    return symbol + format("%.2f", value);
}

QString money(double value) {
    // Looked up on the first call only; later changes to the environment are not seen.
    static const QString symbol = QString::fromStdString(currencySymbol());
    return money(value, symbol);
}

double leadingNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        number += char(text[i++].unicode());
    // Appends the run of digits at i, advances i past it and answers how many there were.
    auto digits = [&] {
        qsizetype n = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++n)
            number += char(text[i].unicode());
        return n;
    };
    qsizetype count = digits();
    if (i < text.size() && text[i] == u'.') {
        number += '.';
        ++i;
        count += digits();
    }
    // Neither side of the point had a digit ("-.", "abc"), so the text does not start with a
    // number.
    if (count == 0)
        return 0;
    // An exponent only where digits follow it: "2e" is 2.
    if (i + 1 < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (text[j] == u'+' || text[j] == u'-')
            ++j;
        if (j < text.size() && text[j] >= u'0' && text[j] <= u'9') {
            number += 'e';
            for (qsizetype k = i + 1; k < j; ++k)
                number += char(text[k].unicode());
            i = j;
            digits();
        }
    }
    // from_chars accepts a leading '-' but not '+'.
    if (number.front() == '+')
        number.erase(0, 1);
    double value = 0;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), value);
    // Beyond the largest double: infinity, as strtod answers.
    if (r.ec == std::errc::result_out_of_range)
        return std::strtod(number.c_str(), nullptr);
    return value;
}

QString plainNumber(double value) {
    return shortestFixed(value);
}

QString plainFloat(float value) {
    return shortestFixed(value);
}

} // namespace platform
