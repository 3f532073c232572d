/*
 * These tests check that cformat and format render printf-style conversions as the C library does,
 * but always with a '.' decimal point whatever the process numeric locale. They also check that
 * currencySymbol falls back to "$" for the C, POSIX and uninstalled locales, and that money puts
 * the given symbol before a two-decimal amount. leadingNumber reads the decimal number a text
 * begins with and gives 0 when there is none. plainNumber and plainFloat print values without an
 * exponent and spell out nan and inf.
 */
#include "platform/cformat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using platform::cformat;

TEST(CFormat, WritesAsPrintfDoes) {
    EXPECT_EQ(cformat("%.2f", 644.30140148), "644.30");
    // 2.675 is stored as a double just below that value, so it rounds down to 2.67.
    EXPECT_EQ(cformat("%.2f", 2.675), "2.67"); // binary rounding, as printf
    EXPECT_EQ(cformat("%.2f", -0.001), "-0.00");
    EXPECT_EQ(cformat("%15.2f", 1234.5), "        1234.50");
    EXPECT_EQ(cformat("%.5f %%", 6.0), "6.00000 %");
    EXPECT_EQ(cformat("%u", 42u), "42");
    EXPECT_EQ(cformat("%d Payments", 300), "300 Payments");
    EXPECT_EQ(cformat("%9.10f", 0.1), "0.1000000000");
    // A 600-character argument comes back whole.
    EXPECT_EQ(std::string(cformat("%s", std::string(600, 'x').c_str())).size(), 600u);
    // The UTF-8 bytes of the euro sign are decoded into the QString result.
    EXPECT_EQ(platform::format("%s%.2f", "\xe2\x82\xac", 3.5), QString::fromUtf8("\xe2\x82\xac"
                                                                                 "3.50"));
    // The "-" flag left-justifies the number in a field of width 6.
    EXPECT_EQ(platform::format("%-6d|", 2005), "2005  |");
}

TEST(CFormat, IgnoresTheProcessNumericLocale) {
    // The build makes this locale beside the test (LOCPATH), so it is there on any machine.
    const char* locpath = std::getenv("LOCPATH");
    // setlocale returns null when the locale is not available; the LOCPATH value is printed to
    // help find it.
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) << "LOCPATH=" << (locpath ? locpath : "");
    char printed[16];
    // The C library's own formatting shows the comma, which proves the locale is active before
    // cformat is checked.
    std::snprintf(printed, sizeof printed, "%.2f", 1.5);
    EXPECT_STREQ(printed, "1,50"); // the locale is in force for the C library
    EXPECT_EQ(cformat("%.2f", 1.5), "1.50");
    EXPECT_EQ(cformat("%15.2f", 1234.5), "        1234.50");
    // Restoring the C locale keeps the later tests independent of this one.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(CFormat, CurrencySymbolFollowsTheMonetaryLocale) {
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(platform::currencySymbol(), "$");
    ::setenv("LC_ALL", "POSIX", 1);
    EXPECT_EQ(platform::currencySymbol(), "$");
    ::setenv("LC_ALL", "xx_NOT_INSTALLED", 1);
    EXPECT_EQ(platform::currencySymbol(), "$");
    ::unsetenv("LC_ALL");
    // The amount is rounded to two places. A minus sign goes after the symbol, as in "EUR-12.50".
    EXPECT_EQ(platform::money(644.30140148, "$"), "$644.30");
    EXPECT_EQ(platform::money(-12.5, "EUR"), "EUR-12.50");
}

TEST(Numbers, TheNumberATextStartsWith) {
    struct Case {
        const char* text;
        double value;
    };
    // Leading blanks are skipped. An exponent without digits is ignored ("2e" gives 2). Reading
    // stops at the first character that does not fit, and a comma is not a decimal point. Texts
    // with no leading decimal digits, including "inf", "nan" and a "$" prefix, give 0, and "0x1A"
    // stops at the x.
    for (const Case& c : {Case{"644.30", 644.30}, Case{"  -12.5 %", -12.5},
                          Case{"+7", 7},          Case{".5", 0.5},
                          Case{"5.", 5},          Case{"1e3", 1000},
                          Case{"1E-2x", 0.01},    Case{"2e", 2},
                          Case{"2e+", 2},         Case{"3 4", 3},
                          Case{"12abc", 12},      Case{"", 0},
                          Case{"abc", 0},         Case{"-", 0},
                          Case{".", 0},           Case{"$100", 0},
                          Case{"inf", 0},         Case{"nan", 0},
                          Case{"0x1A", 0},        Case{"1,5", 1},
                          Case{"\n\t 9", 9},      Case{"00012", 12}}) {
        EXPECT_EQ(platform::leadingNumber(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
    }
    // Overflow gives infinity, and underflow gives 0.
    EXPECT_TRUE(std::isinf(platform::leadingNumber(u"1e400")));
    EXPECT_EQ(platform::leadingNumber(u"1e-400"), 0);
    // Digits of other scripts are not the plain form.
    EXPECT_EQ(platform::leadingNumber(QString::fromUtf8("\xd9\xa3")), 0);
}

TEST(Numbers, PlainTexts) {
    EXPECT_EQ(platform::plainNumber(1000), "1000");
    EXPECT_EQ(platform::plainNumber(12.5), "12.5");
    EXPECT_EQ(platform::plainNumber(-0.25), "-0.25");
    // The float 0.1f widened to a double shows the digits of that double. plainFloat prints the
    // shortest text for the float itself.
    EXPECT_EQ(platform::plainNumber(0.1f), "0.10000000149011612"); // a float read as a double
    EXPECT_EQ(platform::plainFloat(0.1f), "0.1");
    EXPECT_EQ(platform::plainFloat(644.3014f), "644.3014");
    EXPECT_EQ(platform::plainNumber(1e21), "1000000000000000000000");
    EXPECT_EQ(platform::plainNumber(std::nan("")), "nan");
    EXPECT_EQ(platform::plainFloat(-INFINITY), "-inf");
    EXPECT_EQ(platform::plainNumber(INFINITY), "inf");
}
