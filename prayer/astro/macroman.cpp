/*
 * Converts between single-byte Mac Roman and Unicode or UTF-8, and orders Mac Roman text while
 * ignoring case and accents. High bytes map through the 128-entry table, and the reverse direction
 * is a linear search of that table. For comparison, each byte becomes one or more sort weights,
 * and the weight lists are compared lexicographically.
 */
#include "prayer/astro/macroman.h"

#include <array>
#include <vector>

namespace salatrix {

namespace {

// Bytes 0x80 to 0xFF of Mac Roman.
constexpr std::array<char16_t, 128> kHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// The base letters a high byte sorts as; empty for the symbols.
constexpr std::array<const char*, 128> kHighFold = {
    "A",  "A",  "C",  "E",  "N", "O",  "U", "A", "A",  "A", "A", "A", "A", "C", "E", "E", "E", "E", "I",
    "I",  "I",  "I",  "N",  "O", "O",  "O", "O", "O",  "U", "U", "U", "U", "",  "",  "",  "",  "",  "",
    "",   "SS", "",   "",   "",  "",   "",  "",  "AE", "O", "",  "",  "",  "",  "",  "",  "",  "",  "",
    "",   "",   "A",  "O",  "",  "AE", "O", "",  "",   "",  "",  "F", "",  "",  "",  "",  "",  "",  "A",
    "A",  "O",  "OE", "OE", "",  "",   "",  "",  "",   "",  "",  "",  "Y", "Y", "",  "",  "",  "",  "FI",
    "FL", "",   "",   "",   "",  "",   "A", "E", "A",  "E", "E", "I", "I", "I", "I", "O", "O", "",  "O",
    "U",  "U",  "U",  "I",  "",  "",   "",  "",  "",   "",  "",  "",  "",  "",
};

// Sort weights. NUL and space share the lowest so that fields padded either way compare equal;
// then punctuation and symbols, digits, and the letters by their base letter.
constexpr std::uint16_t kPad = 1;
// The bands are: padding 1, ASCII punctuation 3 to 129, unfolded high symbols 130 to 257, digits
// 300 to 309, and letters 400 to 425. Punctuation therefore sorts before symbols, symbols before
// digits, and digits before letters.
constexpr std::uint16_t kDigitBase = 300;
constexpr std::uint16_t kLetterBase = 400;

// 'a' and 'A' both weigh 400. A high byte that folds to two letters pushes two weights, so it
// sorts as those two letters.
void appendWeights(unsigned char c, std::vector<std::uint16_t>& out) {
    if (c == 0 || c == ' ' || c == 0xCA) { // 0xCA is the no-break space
        out.push_back(kPad);
    } else if (c >= '0' && c <= '9') {
        out.push_back(static_cast<std::uint16_t>(kDigitBase + (c - '0')));
    } else if (c >= 'A' && c <= 'Z') {
        out.push_back(static_cast<std::uint16_t>(kLetterBase + (c - 'A')));
    } else if (c >= 'a' && c <= 'z') {
        out.push_back(static_cast<std::uint16_t>(kLetterBase + (c - 'a')));
    } else if (c < 0x80) {
        // The offset of 2 keeps every ASCII symbol above kPad.
        out.push_back(static_cast<std::uint16_t>(2 + c));
    } else {
        const char* fold = kHighFold[c - 0x80];
        if (*fold == 0) {
            // The offset of 130 places the unfolded high symbols after all ASCII weights, which
            // end at 129.
            out.push_back(static_cast<std::uint16_t>(130 + (c - 0x80)));
        } else {
            for (; *fold; ++fold)
                out.push_back(static_cast<std::uint16_t>(kLetterBase + (*fold - 'A')));
        }
    }
}

std::vector<std::uint16_t> weights(std::string_view s) {
    std::vector<std::uint16_t> w;
    // The extra 4 slots leave room for the bytes that fold to two letters.
    w.reserve(s.size() + 4);
    for (char c : s)
        appendWeights(static_cast<unsigned char>(c), w);
    return w;
}

// On an equal prefix the shorter list sorts first, so "Mecca" comes before "Meccan".
int compareWeights(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Both ASCII and the char16_t table stay below 0x10000, so three bytes are enough. For example,
// 0x100 encodes as C4 80.
void appendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

char32_t macRomanToUnicode(unsigned char c) {
    return c < 0x80 ? c : kHigh[c - 0x80];
}

// Returns 0 when there is no mapping. Code point 0 also returns 0, so callers must check cp to
// tell the two apart.
unsigned char unicodeToMacRoman(char32_t cp) {
    if (cp < 0x80)
        return static_cast<unsigned char>(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    }
    return 0;
}

std::string macRomanToUtf8(std::string_view macRoman) {
    std::string out;
    out.reserve(macRoman.size());
    for (char c : macRoman)
        appendUtf8(macRomanToUnicode(static_cast<unsigned char>(c)), out);
    return out;
}

std::string utf8ToMacRoman(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0;
        std::size_t len = 1;
        // The lead byte sets the sequence length and its payload bits. For example, C3 A9 gives
        // (0x03 << 6) | 0x29 = 0xE9.
        if (b0 < 0x80) {
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            cp = b0 & 0x1F;
            len = 2;
        } else if ((b0 & 0xF0) == 0xE0) {
            cp = b0 & 0x0F;
            len = 3;
        } else if ((b0 & 0xF8) == 0xF0) {
            cp = b0 & 0x07;
            len = 4;
        } else {
            // A stray continuation byte, or a lead byte above the 4-byte form, becomes one '?'.
            out.push_back('?');
            ++i;
            continue;
        }
        // When a sequence is cut short by the end of the input or by a bad continuation byte, only
        // the lead is consumed. The bytes after it are then read again as leads, and each stray
        // one adds its own '?'.
        bool ok = i + len <= utf8.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto bk = static_cast<unsigned char>(utf8[i + k]);
            if ((bk & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (bk & 0x3F);
        }
        if (!ok) {
            out.push_back('?');
            ++i;
            continue;
        }
        const unsigned char m = unicodeToMacRoman(cp);
        // NUL passes through as byte 0. Any other code point with no Mac Roman byte becomes '?'.
        out.push_back(m == 0 && cp != 0 ? '?' : static_cast<char>(m));
        i += len;
    }
    return out;
}

int compareMacRomanFolded(std::string_view a, std::string_view b) {
    return compareWeights(weights(a), weights(b));
}

// Only the first query.size() bytes of text are compared, so "mec" against "Mecca" gives 0. When
// text is shorter than the query, substr stops at its end and the query sorts after it, giving 1.
int compareMacRomanPrefix(std::string_view query, std::string_view text) {
    return compareMacRomanFolded(query, text.substr(0, query.size()));
}

} // namespace salatrix
