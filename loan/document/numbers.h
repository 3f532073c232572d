// Small numeric helpers shared by the loan document: the loan window keeps its fields in
// single precision while the calculations run in double precision, and every figure that
// reaches an integer text must survive values that are not finite (a damaged file, an
// unsolvable term).
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quillo {

// A double narrowed to single precision the way the hardware does it (out of range becomes
// an infinity), written out so that no conversion is left undefined.
inline float toFloat(double v) {
    if (std::isnan(v))
        return std::numeric_limits<float>::quiet_NaN();
    if (v > static_cast<double>(FLT_MAX))
        return std::numeric_limits<float>::infinity();
    if (v < -static_cast<double>(FLT_MAX))
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// Rounds to single precision and back, as a value written into a field and read again.
inline double single(double v) {
    return static_cast<double>(toFloat(v));
}

// Truncation toward zero into an int; not-a-number gives 0 and values beyond the range stick
// at its ends.
inline int truncToInt(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

inline std::int64_t truncToInt64(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

} // namespace quillo
