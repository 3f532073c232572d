/*
 * Converts between archive values and the program's numbers, dates and text. Floats are widened
 * into values that hold doubles, dates pass through seconds since 2001, and plainNumber picks
 * integer, boolean or shortest-float text by the value's stored type.
 */
#include "assets/core/values.h"

#include "platform/cformat.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <tuple>

namespace tallymere {

Value floatValue(float v) {
    return Value(static_cast<double>(v));
}

Value dateValue(const platform::CalendarDate& d) {
    return Value(platform::ArchiveDate{d.secondsSince2001()});
}

platform::CalendarDate toCalendarDate(const Value& v) {
    double s = v.toDate().secondsSince2001;
    // Dates far outside any calendar the platform can show are pinned to its range.
    if (!std::isfinite(s))
        s = 0;
    // Non-finite seconds become 0 first, because std::clamp would pass a NaN through unchanged.
    s = std::clamp(s, -6.0e10, 6.0e10);
    return platform::CalendarDate::fromSecondsSince2001(s);
}

int wholeYearsBetween(const platform::CalendarDate& from, const platform::CalendarDate& to) {
    const QDateTime a = from.toDateTime();
    const QDateTime b = to.toDateTime();
    int years = b.date().year() - a.date().year();
    auto rest = [](const QDateTime& d) {
        return std::make_tuple(d.date().month(), d.date().day(), d.time().msecsSinceStartOfDay());
    };
    // The year difference drops by one when the later date has not yet reached the earlier one's
    // month, day and time; for example, from 15 March 2020 to 14 March 2023 gives 2.
    if (years > 0 && rest(b) < rest(a))
        --years;
    else if (years < 0 && rest(b) > rest(a))
        ++years;
    return years;
}

int clampToInt(double v) {
    if (std::isnan(v))
        return 0;
    // The range checks come before the cast because converting an out-of-range double to int is
    // undefined; values in range truncate toward zero.
    if (v >= 2147483647.0)
        return INT_MAX;
    if (v <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(v);
}

QString plainNumber(const Value& number) {
    if (number.type() == Value::Type::Integer)
        return QString::number(number.toInteger());
    if (number.type() == Value::Type::Bool)
        return number.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Stored numbers are single precision: the shortest text that reads back as the same float.
    const double d = number.toReal();
    const float f = static_cast<float>(d);
    // A double that survives a round trip through float unchanged is printed as a float, so a
    // widened 0.1f prints as 0.1; a double with no equal float prints in full.
    return static_cast<double>(f) == d ? platform::plainFloat(f) : platform::plainNumber(d);
}

QString formatNumber(const char* format, double value) {
    return platform::format(format, value);
}

} // namespace tallymere
