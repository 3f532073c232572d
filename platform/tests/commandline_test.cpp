#include "platform/commandline.h"

#include <gtest/gtest.h>

using platform::parseArguments;

TEST(CommandLine, OptionsFlagsAndPositionals) {
    const std::map<QString, int> counts{{"output", 1}, {"range", 2}, {"vcf", 1}};
    auto p = parseArguments(
        {"in.file", "--output", "out", "--range", "1", "9", "--quiet", "--vcf", "a", "--vcf", "b"}, counts,
        {"quiet"}, {"vcf"});
    EXPECT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    EXPECT_EQ(p.positional, QStringList{"in.file"});
    EXPECT_EQ(p.value("output"), "out");
    EXPECT_EQ(p.all("range"), (QStringList{"1", "9"}));
    EXPECT_EQ(p.all("vcf"), (QStringList{"a", "b"}));
    EXPECT_TRUE(p.has("quiet"));
    EXPECT_FALSE(p.has("verbose"));
    EXPECT_EQ(p.value("missing", "x"), "x");

    struct Case {
        QStringList args;
        const char* error;
    };
    for (const Case& c : {Case{{"--bogus"}, "Unknown option --bogus."},
                          Case{{"--output"}, "The option --output needs a value."},
                          Case{{"--range", "1"}, "The option --range needs 2 values."},
                          Case{{"--output", "a", "--output", "b"}, "The option --output is given twice."}}) {
        EXPECT_EQ(parseArguments(c.args, counts, {"quiet"}, {"vcf"}).error, c.error);
    }
}
