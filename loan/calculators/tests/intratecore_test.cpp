/*
 * Tests the conversions between published annual, effective annual and effective period rates,
 * here with compounding 12 times a year. It also checks that the answer is shown and kept in
 * single precision, and that a blank rate leaves the answer untouched.
 */
#include "loan/calculators/intratecore.h"

#include "loan/calculators/tests/qstringprint.h"

#include <gtest/gtest.h>

using quillo::IntRateCore;

namespace {

struct Conversion {
    const char* rate;
    const char* from;
    const char* to;
    double answer;
};

class IntRateConverts : public testing::TestWithParam<Conversion> {};

// A published 6 % compounded monthly is 0.5 % a period, and (1.005)^12 − 1 = 6.16778 % effective.
// Converting a kind to itself returns the rate unchanged.
TEST_P(IntRateConverts, BetweenTheThreeKinds) {
    const Conversion& c = GetParam();
    IntRateCore core;
    core.fields()["interestRateField"].setText(QString::fromLatin1(c.rate));
    core.fields()["tpyicField"].setText("12");
    core.fromPM = QString::fromLatin1(c.from);
    core.toPM = QString::fromLatin1(c.to);
    core.convert();
    EXPECT_NEAR(core.fields()["answerField"].doubleValue(), c.answer, 5e-5);
}

const char* const pub = "Published Annual Rate";
const char* const ear = "Effective Annual Rate";
const char* const epr = "Effective Period Rate";
INSTANTIATE_TEST_SUITE_P(Kinds, IntRateConverts,
                         testing::Values(Conversion{"6", pub, ear, 6.16778}, Conversion{"6", pub, epr, 0.5},
                                         Conversion{"6.1678", ear, pub, 6.0000},
                                         Conversion{"6.16778", ear, epr, 0.5}, Conversion{"0.5", epr, pub, 6},
                                         Conversion{"0.5", epr, ear, 6.16778},
                                         Conversion{"7.25", ear, ear, 7.25}));

// With no kinds set, the default conversion is published to effective annual, and the text shows
// five decimals.
TEST(IntRateCore, ShowsTheAnswerAsEveryRateIsShown) {
    IntRateCore core;
    core.fields()["interestRateField"].setText("6");
    core.fields()["tpyicField"].setText("12");
    core.convert();
    EXPECT_EQ(core.fields()["answerField"].text(), "6.16778");
    // The answer is kept in single precision.
    EXPECT_EQ(core.fields()["answerField"].doubleValue(),
              static_cast<double>(static_cast<float>(core.effectiveAnnualRate(12, 0.06) * 100)));
}

// A blank rate counts as zero, so convert returns without touching the answer field.
TEST(IntRateCore, ARateOfZeroLeavesTheAnswer) {
    IntRateCore core;
    core.fields()["answerField"].setText("4.5");
    core.fields()["interestRateField"].setText("");
    core.fields()["tpyicField"].setText("12");
    core.convert();
    EXPECT_EQ(core.fields()["answerField"].text(), "4.5");
}

} // namespace
