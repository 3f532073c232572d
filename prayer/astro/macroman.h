// Mac Roman text: the character set of every name in the atlas files and of the month table
// export. Conversion to and from Unicode, and the case- and diacritic-insensitive ordering the
// atlas lists sort by.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace salatrix {

// The Unicode code point of one Mac Roman byte.
char32_t macRomanToUnicode(unsigned char c);
// The Mac Roman byte of a code point, or 0 when Mac Roman has no such character.
unsigned char unicodeToMacRoman(char32_t cp);

// Mac Roman bytes to UTF-8 and back. Characters Mac Roman lacks become '?'; callers that can
// transliterate (strip accents, spell out ligatures) do so before calling fromUtf8.
std::string macRomanToUtf8(std::string_view macRoman);
std::string utf8ToMacRoman(std::string_view utf8);

// Compares two Mac Roman texts ignoring case and diacritics: letters compare by their base
// letter (é as E, ß as SS, æ as AE), digits before letters, punctuation before digits, and a
// space or a NUL byte (the padding of a name field) before everything else. Answers -1, 0 or 1.
int compareMacRomanFolded(std::string_view a, std::string_view b);

// The same ordering for a prefix: compares the query with the first query.size() bytes of text.
// -1 when the query orders before that prefix, 0 when equal, 1 after.
int compareMacRomanPrefix(std::string_view query, std::string_view text);

} // namespace salatrix
