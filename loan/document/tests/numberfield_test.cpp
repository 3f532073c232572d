/*
 * Checks how numbers become field text and back again. formatNumber gives each NumberFormat its
 * own display, and money text is compared with the English locale over hand-picked and generated
 * values. parseNumber reads both shown and typed text, and a NumberField keeps its format, its
 * typed text and its exact computed value. The last test builds a LoanForm and a CSolverCore so
 * that a field's format can be compared with the panel field of the same name.
 */
#include "loan/calculators/csolvercore.h"
#include "loan/document/loanform.h"
#include "loan/document/numberfield.h"
#include "platform/fakes/fakes.h"

#include <QLocale>
#include <cstdint>
#include <gtest/gtest.h>
#include <iomanip>
#include <limits>
#include <vector>

namespace quillo {
namespace {

// The cases fix how many digits each kind shows: Money has two decimals and grouping commas, Rate
// drops trailing zeros (6 shows as "6"), Years keeps four decimals and Ratio five. NaN and
// infinity come out as "nan" and "-inf".
TEST(NumberField, OneDisplayFormatPerKindOfNumber) {
    struct Case {
        double value;
        NumberFormat format;
        const char* shown;
    };
    for (const Case& c : {
             Case{100000, NumberFormat::Money, "100,000.00"},
             Case{644.3014, NumberFormat::Money, "644.30"},
             Case{-1234567.891, NumberFormat::Money, "-1,234,567.89"},
             Case{-0.001, NumberFormat::Money, "0.00"},
             Case{6.16778119, NumberFormat::Rate, "6.16778"},
             Case{6, NumberFormat::Rate, "6"},
             Case{20.934712, NumberFormat::Years, "20.9347"},
             Case{12, NumberFormat::Count, "12"},
             Case{0.346666, NumberFormat::Ratio, "0.34667"},
             Case{std::numeric_limits<double>::quiet_NaN(), NumberFormat::Money, "nan"},
             Case{-std::numeric_limits<double>::infinity(), NumberFormat::Rate, "-inf"},
         })
        EXPECT_EQ(formatNumber(c.value, c.format).toStdString(), c.shown) << c.value;
}

// Amounts are written without the locale's formatter below 1e15; every amount must still read
// exactly as the English locale writes it, halves of a cent (exact in binary) rounded away from
// zero, and at the limit and beyond.
TEST(NumberField, MoneyReadsAsTheEnglishLocaleWritesIt) {
    // The reference is the US English locale with two fixed decimals. Its "-0.00" is mapped to
    // "0.00" because formatNumber writes no negative zero.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    auto expected = [&](double v) {
        const QString s = english.toString(v, 'f', 2);
        return s == QLatin1String("-0.00") ? QStringLiteral("0.00") : s;
    };
    // The hand-picked values cover negative zero, half cents that are exact in binary (0.125,
    // -0.875) and decimal halves that are not (2.675, 1.005, 999.995). They also cover subnormals,
    // both sides of the 1e15 limit and values far beyond it.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.125,
                                  0.375,
                                  -0.125,
                                  -0.875,
                                  2.675,
                                  1.005,
                                  0.005,
                                  -0.005,
                                  999.995,
                                  999.5,
                                  1e-300,
                                  5e-324,
                                  1e14,
                                  -1e14,
                                  1e15,
                                  -1e15,
                                  999999999999999.9,
                                  123456789012345.675,
                                  1e300,
                                  -1e22,
                                  12.5,
                                  1000,
                                  -100000,
                                  99999.999};
    // The fixed seed makes the 20000 draws the same on every run, so a failing value can be
    // reproduced.
    std::uint64_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        // This is a linear congruential step. Unsigned arithmetic makes it wrap modulo 2^64.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The shift keeps the top 44 bits, and subtracting 2^43 centres them on zero. So k lies in
        // [-2^43, 2^43), and k / 8 stays below about 1.1e12, far under 1e15.
        const auto k = static_cast<std::int64_t>(seed >> 20) - (std::int64_t{1} << 43);
        // With k = 1 this gives 0.125, which must read "0.13", as the locale writes it.
        values.push_back(static_cast<double>(k) / 8);    // exact halves and quarters of a cent
        // Thousandths are rarely exact in binary, so these land just above or below a half cent.
        // An exactly computed decimal can't shortcut the rounding here.
        values.push_back(static_cast<double>(k) / 1000); // near halves
        // This gives amounts up to about 8.8e5 with many significant digits after the cents.
        values.push_back(static_cast<double>(k) * 1e-7);
    }
    for (double v : values)
        EXPECT_EQ(formatNumber(v, NumberFormat::Money), expected(v)) << std::setprecision(17) << v;
}

// Empty or blank text reads as nullopt. Otherwise a leading "$" and spaces are passed over,
// grouping commas and an exponent are read, and trailing text such as " %" or " a year" is
// ignored. Text with no such leading number, including "inf", "nan" and "0x10", reads as 0 rather
// than as empty.
TEST(NumberField, ReadsWhatTheFieldsShowAndWhatUsersType) {
    platform::fakes::ScopedFakes fakes; // the currency symbol is "$"
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    for (const Case& c :
         {Case{"", std::nullopt}, Case{"   ", std::nullopt}, Case{"100,000.00", 100000},
          Case{"$1,234.50", 1234.5}, Case{"6.5 %", 6.5}, Case{" -3e2", -300}, Case{"12 a year", 12},
          Case{"abc", 0}, Case{"inf", 0}, Case{"nan", 0}, Case{"0x10", 0}})
        EXPECT_EQ(parseNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(NumberField, KeepsTypedTextAndComputedValuesExactly) {
    NumberField rate(NumberFormat::Rate);
    // setText keeps the typed text as it stands, "6.50 %", while the value is parsed from it.
    rate.setText(QStringLiteral("6.50 %"));
    EXPECT_EQ(rate.text(), QStringLiteral("6.50 %"));
    EXPECT_EQ(rate.doubleValue(), 6.5);
    // A computed value shows in the field's format but keeps every digit.
    rate.setDouble(6.123456789);
    EXPECT_EQ(rate.text(), QStringLiteral("6.12346"));
    EXPECT_EQ(rate.doubleValue(), 6.123456789);
    // Written in single precision.
    rate.setFloat(0.1);
    // The value is the float 0.1 widened to double, which differs from the double 0.1.
    EXPECT_EQ(rate.doubleValue(), static_cast<double>(0.1f));
    // The format belongs to the field whatever it is given.
    rate = NumberField(1234.5);
    EXPECT_EQ(rate.format(), NumberFormat::Rate);
    EXPECT_EQ(rate.text(), QStringLiteral("1234.5"));
    // A cleared field has empty text but reads as 0.0 through doubleValue.
    rate.clear();
    EXPECT_TRUE(rate.isEmpty());
    EXPECT_EQ(rate.text(), QString());
    EXPECT_EQ(rate.doubleValue(), 0.0);
}

TEST(NumberField, TheLoanWindowAndThePanelsShowNumbersAlike) {
    LoanForm form;
    CSolverCore comparison;
    // Panel 1's fields are looked up by name; each must carry the same NumberFormat as the
    // matching loan-window field.
    EXPECT_EQ(form.interestRateField.format(), comparison.field(1, "Interest").format());
    EXPECT_EQ(form.principalField.format(), comparison.field(1, "Principal").format());
    EXPECT_EQ(form.periodField.format(), comparison.field(1, "Period").format());
    EXPECT_EQ(form.paymentsPerYearField.format(), comparison.field(1, "Ppy").format());
    form.interestRateField.setDouble(6.16778119);
    comparison.field(1, "Interest").setDouble(6.16778119);
    EXPECT_EQ(form.interestRateField.text(), comparison.field(1, "Interest").text());
}

} // namespace
} // namespace quillo
