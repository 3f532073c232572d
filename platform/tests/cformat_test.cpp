#include "platform/cformat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

using platform::cformat;

TEST(CFormat, WritesAsPrintfDoes) {
    EXPECT_EQ(cformat("%.2f", 644.30140148), "644.30");
    EXPECT_EQ(cformat("%.2f", 2.675), "2.67"); // binary rounding, as printf
    EXPECT_EQ(cformat("%.2f", -0.001), "-0.00");
    EXPECT_EQ(cformat("%15.2f", 1234.5), "        1234.50");
    EXPECT_EQ(cformat("%.5f %%", 6.0), "6.00000 %");
    EXPECT_EQ(cformat("%u", 42u), "42");
    EXPECT_EQ(cformat("%d Payments", 300), "300 Payments");
    EXPECT_EQ(cformat("%9.10f", 0.1), "0.1000000000");
    EXPECT_EQ(std::string(cformat("%s", std::string(600, 'x').c_str())).size(), 600u);
}

TEST(CFormat, IgnoresTheProcessNumericLocale) {
    // The build makes this locale beside the test (LOCPATH), so it is there on any machine.
    const char* locpath = std::getenv("LOCPATH");
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) << "LOCPATH=" << (locpath ? locpath : "");
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.2f", 1.5);
    EXPECT_STREQ(printed, "1,50"); // the locale is in force for the C library
    EXPECT_EQ(cformat("%.2f", 1.5), "1.50");
    EXPECT_EQ(cformat("%15.2f", 1234.5), "        1234.50");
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
    EXPECT_EQ(platform::money(644.30140148, "$"), "$644.30");
    EXPECT_EQ(platform::money(-12.5, "EUR"), "EUR-12.50");
}
