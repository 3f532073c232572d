#include "loan/document/archivednumber.h"

#include <cmath>
#include <cstdint>

namespace quillo {

namespace {

const platform::RegisterArchivable<DecimalNumber>
    registered("NSDecimalNumber", {"NSDecimalNumber", "NSNumber", "NSValue", "NSObject"});

constexpr int maxWords = 8;

} // namespace

void DecimalNumber::initWithCoder(platform::KeyedUnarchiver& coder) {
    value.reset();
    exponent_ = coder.decodeInt("NS.exponent");
    length_ = coder.decodeInt("NS.length");
    negative_ = coder.decodeBool("NS.negative");
    compact_ = coder.decodeBool("NS.compact");
    order_ = coder.decodeInt("NS.mantissa.bo");
    mantissa_ = coder.decodeBytes("NS.mantissa");
    const std::int64_t exponent = exponent_, length = length_;
    const bool negative = negative_;
    // 1 marks the words as written least significant byte first, anything else the other way.
    const bool littleEndian = order_ == 1;
    const platform::Bytes& mantissa = mantissa_;
    // The exponent of a decimal number is one signed byte.
    if (length < 0 || length > maxWords || exponent < -128 || exponent > 127 ||
        mantissa.size() < static_cast<size_t>(2 * length))
        return;
    // A length of 0 is zero, or "not a number" when the sign is set.
    if (length == 0) {
        if (!negative)
            value = 0.0;
        return;
    }
    double m = 0;
    for (std::int64_t k = length - 1; k >= 0; --k) {
        const auto lo = mantissa[static_cast<size_t>(2 * k)];
        const auto hi = mantissa[static_cast<size_t>(2 * k + 1)];
        const unsigned word = littleEndian ? (lo | (hi << 8)) : ((lo << 8) | hi);
        m = m * 65536.0 + word;
    }
    // Dividing by an exact power of ten rounds once: 12345e-1 reads as 1234.5 itself.
    const double v = exponent < 0 ? m / std::pow(10.0, static_cast<double>(-exponent))
                                  : m * std::pow(10.0, static_cast<double>(exponent));
    if (std::isfinite(v))
        value = negative ? -v : v;
}

void DecimalNumber::encodeWithCoder(platform::KeyedArchiver& coder) const {
    // Written back as it was read.
    coder.encodeInt("NS.exponent", exponent_);
    coder.encodeInt("NS.length", length_);
    coder.encodeBool("NS.negative", negative_);
    coder.encodeBool("NS.compact", compact_);
    coder.encodeInt("NS.mantissa.bo", order_);
    coder.encodeBytes("NS.mantissa", mantissa_);
}

std::optional<double> archivedNumber(const platform::ArchiveValue& v) {
    std::optional<double> n;
    if (v.isNumber())
        n = v.toReal();
    else if (auto decimal = v.toObjectOf<DecimalNumber>())
        n = decimal->value;
    if (n && !std::isfinite(*n))
        return std::nullopt;
    return n;
}

} // namespace quillo
