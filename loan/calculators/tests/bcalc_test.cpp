/*
 * Tests the keypad calculator by pressing characters one at a time and checking the display text.
 * The keys are digits, the four operators, '=', '.', '~' for the sign and 'c' to clear. Further
 * tests cover the padding of the display, how digits past the ninth decimal are added, and the
 * sixteen-character limit.
 */
#include "loan/calculators/bcalc.h"

#include "loan/calculators/tests/qstringprint.h"

#include <gtest/gtest.h>

using quillo::BCalcCore;

namespace {

// Each call continues from whatever state earlier presses left, because the core is shared across
// calls.
QString run(BCalcCore& c, const char* keys) {
    for (const char* k = keys; *k; ++k)
        c.press(QLatin1Char(*k));
    return c.displayText();
}

struct KeyCase {
    const char* keys;
    const char* display; // without the field's leading blanks
};

class BCalcKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(BCalcKeys, Display) {
    BCalcCore c;
    EXPECT_EQ(run(c, GetParam().keys).trimmed(), GetParam().display) << GetParam().keys;
}

// Each digit typed past the ninth decimal adds its value at the tenth place. So 0.12345678999 is
// 0.1234567899 + 0.0000000009 = 0.1234567908, which the nine-decimal display rounds to
// 0.123456791.
INSTANTIATE_TEST_SUITE_P(
    Sequences, BCalcKeys,
    testing::Values(KeyCase{"7/0=", "0"}, KeyCase{"1+2+", "3"}, KeyCase{"1+2+4=", "7"}, KeyCase{"5.", "5"},
                    KeyCase{"5.2", "5.2"}, KeyCase{"5.20", "5.20"}, KeyCase{"2.5*4=", "10"},
                    KeyCase{"2+3=4", "4"},    // after = a digit starts a new number
                    KeyCase{"2+3=*2=", "10"}, // after = an operation uses the result
                    KeyCase{"9-12=", "-3"}, KeyCase{"1/3=", "0.3333333333"}, KeyCase{"12~", "-12"},
                    KeyCase{"~", "-0"}, KeyCase{"12~3", "-123"}, KeyCase{"12c", "0"}, KeyCase{".5", "0.5"},
                    KeyCase{"0.123456789", "0.123456789"}, KeyCase{"0.1234567891", "0.123456789"},
                    KeyCase{"0.12345678999", "0.123456791"}));

// The fresh display is "0" after three blanks. Once typing starts, the text is right-aligned in
// fifteen characters, and a trailing point is not shown.
TEST(BCalcCore, DisplayKeepsTheFieldWidth) {
    BCalcCore c;
    EXPECT_EQ(c.displayText(), "   0");
    EXPECT_EQ(run(c, "5."), "              5");
    EXPECT_EQ(run(c, "2"), "            5.2");
}

TEST(BCalcCore, DecimalsBeyondNineAddAtTheTenthPlace) {
    BCalcCore c;
    run(c, "0.123456789");
    run(c, "5");
    EXPECT_NEAR(c.responder().getCurrentValue(), 0.1234567895, 1e-15);
    // The second extra 5 adds another 0.0000000005 at the tenth place, giving 0.1234567900, and
    // the count of trailing digits stays at 10.
    run(c, "5");
    EXPECT_NEAR(c.responder().getCurrentValue(), 0.1234567900, 1e-15);
    EXPECT_EQ(c.responder().getTrailingDigits(), 10);
}

// Once sixteen characters are shown, a further digit, the point or the sign key returns false and
// leaves the text unchanged.
TEST(BCalcCore, LongDisplayBlocksDigitsPointAndSign) {
    BCalcCore c;
    EXPECT_EQ(run(c, "1234567890123456"), "1234567890123456");
    for (char k : {'7', '.', '~'}) {
        EXPECT_FALSE(c.press(QLatin1Char(k))) << k;
        EXPECT_EQ(c.displayText(), "1234567890123456");
    }
    // The operation keys are not guarded.
    EXPECT_TRUE(c.press(QLatin1Char('c')));
    EXPECT_EQ(c.displayText().trimmed(), "0");
}

} // namespace
