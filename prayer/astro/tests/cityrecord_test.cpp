/*
 * Tests the city record's byte layout and the MacRoman text helpers around it. It covers packed
 * signed angles, big-endian fields at fixed offsets, the trimming of padded name fields, and the
 * location name that drops a country which repeats the city. It also covers conversion between
 * UTF-8 and MacRoman and the case- and accent-folded orderings used to compare names. Each test
 * builds a CityRecord through its setters and reads it back through the free functions.
 */
#include "prayer/astro/cityrecord.h"
#include "prayer/astro/macroman.h"

#include <gtest/gtest.h>

using namespace salatrix;

TEST(CityRecord, PackedAngleWithSignBitReadsNegative) {
    CityRecord r;
    // Degrees sit from bit 16, minutes in bits 8 to 15 and seconds in the low byte, with the top
    // bit as the sign: 21°30'30" with that bit reads as −21.5083 degrees, and PackAngle gives back
    // the same 32 bits.
    r.setLatitude(0x80000000u | (21u << 16) | (30u << 8) | 30u);
    EXPECT_NEAR(TranslateCoordinates(r).latitude, -(21 + 30 / 60.0 + 30 / 3600.0), 1e-12);
    EXPECT_NEAR(TranslateCoordinates(r).latitude, -21.5083, 1e-4);
    const PackedAngle a = UnpackAngle(r.latitude());
    EXPECT_TRUE(a.negative);
    EXPECT_EQ(a.degrees, 21);
    EXPECT_EQ(PackAngle(a), r.latitude());
}

TEST(CityRecord, FieldsAreBigEndianAtTheirOffsets) {
    CityRecord r;
    r.setGmtOffset(-5 * 3600);
    r.setDstShift(3600);
    r.setCityName("Abc");
    // The GMT offset sits big-endian in bytes 72 to 75 and the daylight shift ends at byte 95,
    // where 3600 = 0x0E10 shows as its two low bytes.
    EXPECT_EQ(r.bytes[72], 0xFF);
    EXPECT_EQ(r.bytes[75], 0xB0); // -18000 = 0xFFFFB9B0
    EXPECT_EQ(r.bytes[94], 0x0E);
    EXPECT_EQ(r.bytes[95], 0x10);
    EXPECT_EQ(r.gmtOffset(), -18000);
    EXPECT_EQ(r.bytes[0], 'A');
    EXPECT_EQ(CityRecord::fromBytes(r.toBytes()), r);
    // A short value is padded with zeros, never read past its end.
    EXPECT_EQ(CityRecord::fromBytes("Ab").cityField().substr(0, 3), std::string_view("Ab\0", 3));
}

TEST(CityRecord, PaddingWithSpacesOrNulsGivesTheSameLength) {
    std::string spaces = "Paris" + std::string(27, ' ');
    std::string nuls = "Paris" + std::string(27, '\0');
    EXPECT_EQ(FindFieldLength(spaces), 5u);
    EXPECT_EQ(FindFieldLength(nuls), 5u);
    EXPECT_EQ(FindFieldLength(std::string(32, ' ')), 0u);
}

TEST(CityRecord, LocationNameLeavesOutACountryEqualToTheCity) {
    CityRecord r;
    r.setCityName("Mexico");
    // The country goes in through utf8ToMacRoman so that the folded comparison sees "México" as
    // equal to the city; "MEXICO   " below is equal too, with its case and padding ignored.
    r.setCountryName(utf8ToMacRoman("México"));
    EXPECT_EQ(GetLocationName(r, true), "Mexico");
    r.setCountryName("Spain");
    EXPECT_EQ(GetLocationName(r, true), "Mexico, Spain");
    EXPECT_EQ(GetLocationName(r, false), "Mexico");
    r.setCountryName("");
    EXPECT_EQ(GetLocationName(r, true), "Mexico");
    r.setCountryName("MEXICO   ");
    EXPECT_EQ(GetLocationName(r, true), "Mexico");
}

TEST(MacRoman, ConvertsBothWaysAndMarksWhatItLacks) {
    EXPECT_EQ(macRomanToUtf8(utf8ToMacRoman("Zürich Åland ﬁ")), "Zürich Åland ﬁ");
    EXPECT_EQ(utf8ToMacRoman("é"), "\x8E");
    // Ł and ź each become a single '?', so the output keeps one byte per input character.
    EXPECT_EQ(utf8ToMacRoman("Łódź"), "?\x97"
                                      "d?");
    EXPECT_EQ(utf8ToMacRoman(std::string("\xC3", 1)), "?"); // cut sequence
}

TEST(MacRoman, OrderIgnoresCaseAndAccents) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"new york", "NEW YORK", 0}, {"Zurich", "Zürich", 0},   {"Strasse", "Straße", 0}, {"Ab", "Ab ", -1},
        {"New", "New York", -1},     {"Newark", "New York", 1}, {"Zz", "aa", 1},          {"1st", "A", -1},
        {"Ærø", "aero", 0},          {"Ecija", "Écija", 0},
    };
    // Results are exactly −1, 0 or 1: ß folds to ss and Æ to ae, digits order before letters, and
    // a name that is a prefix of a longer one sorts first.
    for (const Case& c : cases) {
        EXPECT_EQ(compareMacRomanFolded(utf8ToMacRoman(c.a), utf8ToMacRoman(c.b)), c.expected)
            << c.a << " / " << c.b;
    }
    // Padding with spaces or NULs compares equal.
    EXPECT_EQ(compareMacRomanFolded(std::string("Rome\0\0", 6), "Rome  "), 0);
    // Only as much as the first argument is compared, folded: "new" matches "Newcastle", sorts
    // after "Nevada" since w follows v, and before "Nexo".
    EXPECT_EQ(compareMacRomanPrefix("new", "Newcastle"), 0);
    EXPECT_EQ(compareMacRomanPrefix("new", "Nevada"), 1);
    EXPECT_EQ(compareMacRomanPrefix("new", "Nexo"), -1);
}
