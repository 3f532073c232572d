/*
 * Checks UTF-8 one code point at a time and copies text with each ill-formed byte replaced by
 * U+FFFD. Text that is already well-formed is returned as it came, so no copy is built.
 */
#include "platform/plist/internal.h"

namespace platform::plist::internal {

// Answers the length of the well-formed sequence that starts at s[i] and puts its code point in
// cp, or answers 0. The caller must keep i below n. A stray continuation byte (0x80 to 0xBF) or a
// byte from 0xF8 up leaves len at 0.
std::size_t utf8Sequence(const unsigned char* s, std::size_t n, std::size_t i, std::uint32_t& cp) {
    const unsigned char c = s[i];
    std::size_t len = 0;
    cp = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    }
    if (len == 0 || i + len > n)
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not well-formed.
    static const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // For example, C0 AF decodes to 0x2F, which is below the two-byte minimum of 0x80, so it is
    // refused. F5 80 80 80 passes the lead test but lands above 0x10FFFF.
    return cp >= minimum[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) ? len : 0;
}

std::string validUtf8(const std::string& in) {
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    std::size_t i = 0;
    bool clean = true;
    while (i < n) {
        std::uint32_t cp = 0;
        const std::size_t len = utf8Sequence(s, n, i, cp);
        if (len > 0) {
            if (!clean)
                out.append(in, i, len);
            i += len;
            continue;
        }
        // The copy is made only at the first bad byte, from the prefix already checked. Each bad
        // byte then becomes one U+FFFD and the scan moves on by a single byte, so "a\xC3(" gives
        // "a", U+FFFD, "(".
        if (clean) {
            out.assign(in, 0, i);
            clean = false;
        }
        out += "\xEF\xBF\xBD";
        ++i;
    }
    return clean ? in : out;
}

} // namespace platform::plist::internal
