// The manual page and the completion made from a program's subcommand table: the usage lines
// taken apart as the programs write them, text safe for roff, and the build's command line.
#include "platform/qt/manual.h"
#include "platform/qt/program.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::parseUsage;

namespace {

struct UsageCase {
    const char* usage;
    QStringList positional;
    // "--name value value" per option, "..." last when it repeats.
    QStringList options;
};

QStringList described(const platform::Usage& u) {
    QStringList out;
    for (const auto& o : u.options)
        out << QStringList(
                   {o.name, o.values.join(QLatin1Char(' ')), o.repeats ? QStringLiteral("...") : QString()})
                   .join(QLatin1Char(' '))
                   .simplified();
    return out;
}

const std::vector<platform::Subcommand> kSubcommands{
    {"schedule", "FILE [--format csv-cr|xml] [--output OUT]", "write the schedule", {}},
    {"odd", "[--dash-name X]", ".starts with a dot, has a back\\slash and -dashes", {}},
};

} // namespace

TEST(Manual, TakesUsageLinesApart) {
    const std::vector<UsageCase> cases{
        {"FILE [--format csv-cr|csv-crlf] [--output OUT]",
         {"FILE"},
         {"--format csv-cr|csv-crlf", "--output OUT"}},
        // Alternatives, an option with two values, a switch among them.
        {"FILE --sql OUT | --text CHOICE OUT | --html DIR [--no-comments]",
         {"FILE"},
         {"--sql OUT", "--text CHOICE OUT", "--html DIR", "--no-comments"}},
        {"FILE [--group NAME | --asset ID] --pdf OUT | --text",
         {"FILE"},
         {"--group NAME", "--asset ID", "--pdf OUT", "--text"}},
        // A repeated value, and a switch right after it that must not become one of its values.
        {"[--vcf PATH ...] [--output FILE] [--last-first]",
         {},
         {"--vcf PATH ...", "--output FILE", "--last-first"}},
        // "--FIELD VALUE" stands for any option: no option of that name, and its value is not positional.
        {"NAME [--FIELD VALUE ...] [--example]", {"NAME"}, {"--example"}},
        // An option named twice keeps what its first mention gives.
        {"CITY [--lat DEG] [--lat]", {"CITY"}, {"--lat DEG"}},
        {"", {}, {}},
    };
    for (const UsageCase& c : cases) {
        const platform::Usage u = parseUsage(QString::fromUtf8(c.usage));
        EXPECT_EQ(u.positional, c.positional) << c.usage;
        EXPECT_EQ(described(u), c.options) << c.usage;
    }
}

TEST(Manual, PageHasEverySubcommandInRoffSafeText) {
    const platform::ProgramInfo info{"Test", "test", "A test program."};
    const QString page = platform::manualPage(info, kSubcommands, "2026-12-17",
                                              platform::parseManualFiles("~/.config/Test/Test.conf\n"
                                                                         "    The preferences,\n"
                                                                         "    in one file.\n"
                                                                         "\n"
                                                                         "/usr/share/test/\n"
                                                                         "    Its data.\n"));
    EXPECT_TRUE(page.startsWith(R"(.TH TEST 1 "2026-12-17" "Test 1.0.0" "User Commands")"))
        << qPrintable(page);
    EXPECT_TRUE(page.contains(R"(\fBtest schedule\fR \fIFILE\fR [\fB\-\-format\fR \fBcsv\-cr\fR|\fBxml\fR])"))
        << qPrintable(page);
    EXPECT_TRUE(page.contains("\nWrite the schedule.\n"));
    // Text that roff would read as a request or an escape is escaped.
    EXPECT_TRUE(page.contains(R"(\&.starts with a dot, has a back\eslash and \-dashes.)"))
        << qPrintable(page);
    EXPECT_FALSE(page.contains("\n.starts"));
    EXPECT_TRUE(page.contains(".SH EXIT STATUS\n"));
    EXPECT_TRUE(page.contains(".SH FILES\n.TP\n.I ~/.config/Test/Test.conf\nThe preferences, in one file.\n"
                              ".TP\n.I /usr/share/test/\nIts data.\n"))
        << qPrintable(page);
    EXPECT_FALSE(platform::manualPage(info, kSubcommands, "2026-12-17").contains(".SH FILES"));
}

TEST(Manual, CompletionKnowsEachOptionsValues) {
    const platform::ProgramInfo info{"Test", "test", "A test program."};
    const QString script = platform::bashCompletion(info, kSubcommands);
    EXPECT_TRUE(script.contains("compgen -W 'schedule odd'"));
    EXPECT_TRUE(script.contains("options=([--format]='csv-cr|xml' [--output]='@file')"))
        << qPrintable(script);
    EXPECT_TRUE(script.contains("positional='@file'"));
    EXPECT_TRUE(script.contains("complete -F _test test"));
}

TEST(Manual, BuildWritesThePageAndTheCompletion) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile files(dir.filePath("files"));
    ASSERT_TRUE(files.open(QIODevice::WriteOnly));
    files.write("~/.config/Test/Test.conf\n    The preferences.\n");
    files.close();
    const platform::ProgramInfo info{"Test", "test", "A test program."};
    const auto run = [&](std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        return platform::runProgram(static_cast<int>(args.size()), argv.data(), info, kSubcommands,
                                    [](QApplication&, const QStringList&) { return false; });
    };
    const std::string page = dir.filePath("test.1").toStdString();
    const std::string completion = dir.filePath("test").toStdString();
    EXPECT_EQ(run({"test", "--manual-page", "2026-12-17", files.fileName().toStdString(), page}), 0);
    EXPECT_EQ(run({"test", "--bash-completion", completion}), 0);
    QFile written(QString::fromStdString(page));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains(".SH FILES"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(completion)));
    // A list that cannot be read, or a page that cannot be written, fails the build's step.
    EXPECT_EQ(run({"test", "--manual-page", "2026-12-17", dir.filePath("missing").toStdString(), page}), 1);
    EXPECT_EQ(run({"test", "--bash-completion", dir.filePath("no/such/folder/test").toStdString()}), 1);
}
