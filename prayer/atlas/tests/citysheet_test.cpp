/*
 * Tests the conversions between the city sheet's editable values and a city record. Angles and GMT
 * offsets are tested both as packed record fields and as sheet text. Daylight rules are tested by
 * sheet kind, and a whole city is round-tripped through a record. GPS decimals are split into
 * degrees, minutes and seconds, and `Atlas_ECCheckSheetValues` must refuse values out of range.
 * Each sheet-to-record conversion is checked by converting back and comparing.
 */
#include "prayer/astro/timevalue.h"
#include "prayer/atlas/citysheet.h"

#include <gtest/gtest.h>

using namespace salatrix;

TEST(CitySheet, DefaultsMakeAZeroCity) {
    const CitySheetValues v = Atlas_ECSetSheetDefaultValues();
    EXPECT_EQ(v.gmtOffset, "+0:00");
    EXPECT_FALSE(v.daylightSaving);
    EXPECT_EQ(v.start, (CitySheetRule{1, 1, 1, 0, 0}));
    const CityRecord r = Atlas_ECGetSheetValues(v);
    EXPECT_EQ(r.latitude(), 0u);
    EXPECT_EQ(r.dstShift(), 0);
    EXPECT_EQ(r.dstStart(), 8u + 512u); // fixed date, day 1, month 1
}

TEST(CitySheet, AnglesPackAndUnpack) {
    CitySheetValues v;
    v.latDegrees = 10;
    v.latMinutes = 30;
    v.latSeconds = 15;
    v.south = true;
    v.lonDegrees = 151;
    v.west = false;
    const CityRecord r = Atlas_ECGetSheetValues(v);
    // The packed angle puts south in the top bit, degrees from bit 16, minutes in bits 8 to 15 and
    // seconds in the low byte. So 10°30'15" S gives 0x800A1E0F.
    EXPECT_EQ(r.latitude(), 0x80000000u | (10u << 16) | (30u << 8) | 15u);
    const CitySheetValues back = Atlas_ECSetSheetValues(r);
    EXPECT_EQ(back.latDegrees, 10);
    EXPECT_EQ(back.latMinutes, 30);
    EXPECT_EQ(back.latSeconds, 15);
    EXPECT_TRUE(back.south);
    EXPECT_FALSE(back.west);
}

TEST(CitySheet, GmtOffsetText) {
    struct Case {
        const char* text;
        int seconds;
    };
    // Text without a colon is whole hours, so "10" gives 36000. The sign covers the minutes too,
    // so "-3:30" gives -(3×3600+30×60) = -12600. Empty text gives 0. Parsing does not clamp huge
    // values; `Atlas_ECCheckSheetValues` refuses them.
    for (const Case& c :
         {Case{"+0:00", 0}, Case{"-3:30", -12600}, Case{"+5:45", 20700}, Case{"10", 36000},
          Case{"-0:30", -1800}, Case{"", 0}, Case{"+99999999:99999", 9999 * 3600 + 9999 * 60}}) {
        EXPECT_EQ(parseGmtOffset(c.text), c.seconds) << c.text;
    }
    EXPECT_EQ(formatGmtOffset(-12600), "-3:30");
    EXPECT_EQ(formatGmtOffset(20700), "+5:45");
    EXPECT_EQ(formatGmtOffset(0), "+0:00");
}

TEST(CitySheet, DaylightRulesByKind) {
    // The last Sunday of March at 1:00 is kind 31.
    EXPECT_EQ(encodeSheetRule({31, 3, 1, 1, 0}), 9833u);
    // A "last" weekday decodes as occurrence 5 with no lower bound.
    const DSTRule last = DSTRule::decode(9833u);
    EXPECT_EQ(last.n, 5);
    EXPECT_EQ(last.weekday, 1);
    EXPECT_EQ(last.lowerBound, 0);
    // The first Sunday after the 7th (the second Sunday) of March at 2:00.
    const std::uint32_t second = encodeSheetRule({3, 3, 8, 2, 0});
    // The sheet's "on or after the 8th" is the rule's "after the 7th": the sheet day is one more
    // than the rule's bound.
    EXPECT_EQ(second, DSTRule::nthWeekday(1, 1, 3, 2, 0, 7).encode());
    // A fixed date: 1 April at 0:00.
    EXPECT_EQ(encodeSheetRule({1, 4, 1, 0, 0}), DSTRule::fixedDay(4, 1, 0).encode());
    // Every kind and a few days round-trip through the record.
    for (int kind = 1; kind <= 37; ++kind) {
        if (kind == 2)
            continue;
        // Kinds from 10 up show no day (see `sheetRuleShowsDay`), so they are given day 1 to
        // compare equal after decoding.
        const CitySheetRule r{kind, 10, kind < 10 ? 5 : 1, 2, 30};
        EXPECT_EQ(decodeSheetRule(encodeSheetRule(r)), r) << kind;
    }
    EXPECT_TRUE(sheetRuleShowsDay(1));
    EXPECT_TRUE(sheetRuleShowsDay(9));
    EXPECT_FALSE(sheetRuleShowsDay(10));
    EXPECT_FALSE(sheetRuleShowsDayLabel(1));
    EXPECT_TRUE(sheetRuleShowsDayLabel(3));
}

TEST(CitySheet, WholeCityRoundTrip) {
    CitySheetValues v;
    v.cityName = "Halifax";
    v.countryName = "Canada";
    v.latDegrees = 44;
    v.latMinutes = 38;
    v.lonDegrees = 63;
    v.lonMinutes = 34;
    v.west = true;
    v.gmtOffset = "-4:00";
    v.weatherCode = "CYHZ";
    v.daylightSaving = true;
    v.dstCode1 = "AST";
    v.dstCode2 = "ADT";
    // Starts on the second Sunday of March and ends on the first Sunday of November, both at 2:00.
    // The round trip below needs every field, codes included, to survive.
    v.start = {3, 3, 8, 2, 0};
    v.end = {3, 11, 1, 2, 0};
    const CityRecord r = Atlas_ECGetSheetValues(v);
    EXPECT_EQ(r.dstShift(), 3600);
    EXPECT_EQ(r.gmtOffset(), -4 * 3600);
    EXPECT_EQ(Atlas_ECSetSheetValues(r), v);
}

TEST(CitySheet, GpsValuesSplitIntoDegreesMinutesSeconds) {
    CitySheetValues v;
    // Seconds are truncated, not rounded. For 33.8688: 0.8688×60 = 52.128 gives 52', and 0.128×60
    // = 7.68 gives 7". For 151.2093 the result is 12' and 33".
    Atlas_ECSetSheetGPSValues(-33.8688, 151.2093, v);
    EXPECT_EQ(v.latDegrees, 33);
    EXPECT_EQ(v.latMinutes, 52);
    EXPECT_EQ(v.latSeconds, 7);
    EXPECT_TRUE(v.south);
    EXPECT_EQ(v.lonDegrees, 151);
    EXPECT_EQ(v.lonMinutes, 12);
    EXPECT_EQ(v.lonSeconds, 33);
    EXPECT_FALSE(v.west);
}

TEST(CitySheet, OffsetsAndRuleDaysOutOfRangeAreRefused) {
    struct Case {
        const char* offset;
        CitySheetRule start;
        bool daylightSaving;
        bool refused;
    };
    const CitySheetRule lastSundayOfMarch{31, 3, 1, 1, 0};
    // ±14:00 is the accepted edge. 29 February passes, but 30 February and 31 April are refused
    // only while daylight saving is on. A first Sunday on or after 22 February always stays in
    // February, while one on or after the 25th may not.
    for (const Case& c :
         {Case{"+14:00", lastSundayOfMarch, true, false}, Case{"-14:00", lastSundayOfMarch, true, false},
          Case{"+5:45", {1, 2, 29, 2, 0}, true, false}, Case{"+14:30", lastSundayOfMarch, true, true},
          Case{"-15", lastSundayOfMarch, true, true}, Case{"+5:75", lastSundayOfMarch, true, true},
          Case{"+1:00", {1, 2, 30, 2, 0}, true, true}, Case{"+1:00", {1, 4, 31, 2, 0}, true, true},
          Case{"+1:00", {1, 4, 31, 2, 0}, false, false},
          // The first Sunday on or after 25 February can fall in March.
          Case{"+1:00", {3, 2, 25, 2, 0}, true, true}, Case{"+1:00", {3, 2, 22, 2, 0}, true, false}}) {
        CitySheetValues v;
        v.cityName = "Somewhere";
        v.gmtOffset = c.offset;
        v.daylightSaving = c.daylightSaving;
        v.start = c.start;
        // Kind 31, as above, is the last Sunday.
        v.end = {38 - 7, 10, 1, 3, 0}; // the last Sunday of October
        EXPECT_EQ(!Atlas_ECCheckSheetValues(v).empty(), c.refused)
            << c.offset << " " << c.start.month << "/" << c.start.day << ": " << Atlas_ECCheckSheetValues(v);
    }
}
