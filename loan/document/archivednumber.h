// Numbers as loan documents hold them. Quillo writes number objects, but a document saved
// elsewhere may hold an amount as a decimal number object (NSDecimalNumber: a mantissa of up to
// eight 16-bit words, a power of ten and a sign); both read as numbers.
#pragma once

#include "platform/plist/keyedarchive.h"

#include <cstdint>
#include <optional>

namespace quillo {

class DecimalNumber : public platform::Archivable {
public:
    // The value, or nothing for a malformed number or the decimal "not a number".
    std::optional<double> value;

    std::string archiveClassName() const override { return "NSDecimalNumber"; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    void initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    std::int64_t exponent_ = 0, length_ = 0, order_ = 1;
    bool negative_ = false, compact_ = true;
    platform::Bytes mantissa_;
};

// A number object or a decimal number object as a double; nothing for any other value and for
// a value that is not finite.
std::optional<double> archivedNumber(const platform::ArchiveValue& v);

} // namespace quillo
