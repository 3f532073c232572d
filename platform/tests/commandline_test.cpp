/*
 * These tests check parseArguments against OptionSpec tables: options taking a fixed number of
 * values or one-or-more values, flags, repeatable options, and passing unknown options through.
 * They also check the exact error text for each misuse. runSubcommand and CommandIO write UTF-8
 * text and raw bytes, and a failed write is reported on the error stream and turns a success code
 * into 1. decodeFileName and encodeFileName carry every byte of a name through a QString, and
 * argumentsOf, openFile, fileStatus and folderEntries work with names decoded that way.
 */
#include "platform/commandline.h"
#include "platform/filenames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::parseArguments;

namespace {

// "output" takes exactly one value and "range" exactly two. "vcf" takes values until the next
// option and may be given more than once. "quiet" is a flag.
const platform::OptionSpec accepted{.values = {{"output", 1}, {"range", 2}, {"vcf", platform::oneOrMore}},
                                    .flags = {"quiet"},
                                    .repeatable = {"vcf"}};

} // namespace

TEST(CommandLine, OptionsFlagsAndPositionals) {
    // "in.file" comes before any option and is positional. The second "--vcf" takes both "b" and
    // "c", so all three paths collect under one name.
    auto p = parseArguments(
        {"in.file", "--output", "out", "--range", "1", "9", "--quiet", "--vcf", "a", "--vcf", "b", "c"},
        accepted);
    EXPECT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    EXPECT_EQ(p.positional, QStringList{"in.file"});
    EXPECT_EQ(p.value("output"), "out");
    EXPECT_EQ(p.all("range"), (QStringList{"1", "9"}));
    EXPECT_EQ(p.all("vcf"), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(p.has("quiet"));
    EXPECT_FALSE(p.has("verbose"));
    // value returns the given default for an option that was never given.
    EXPECT_EQ(p.value("missing", "x"), "x");

    struct Case {
        QStringList args;
        const char* error;
    };
    // "--bogus=1" reports only the option name. A joined "--range=1" counts as a single value.
    // "--vcf" followed by another option has no value. A non-repeatable option given twice is
    // refused, even when the two spellings differ.
    for (const Case& c :
         {Case{{"--bogus"}, "Unknown option --bogus."}, Case{{"--bogus=1"}, "Unknown option --bogus."},
          Case{{"--output"}, "The option --output needs a value."},
          Case{{"--range", "1"}, "The option --range needs 2 values."},
          Case{{"--range=1"}, "The option --range needs 2 values."},
          Case{{"--vcf", "--quiet"}, "The option --vcf needs a value."},
          Case{{"--quiet=yes"}, "The option --quiet takes no value."},
          Case{{"--output", "a", "--output=b"}, "The option --output is given twice."}}) {
        EXPECT_EQ(parseArguments(c.args, accepted).error, c.error) << c.args.join(' ').toStdString();
    }
}

TEST(CommandLine, BothSpellingsOfAnOptionMeanTheSame) {
    struct Case {
        QStringList spaced;
        QStringList joined;
    };
    // A joined value splits at the first '=' only, may be empty, and may begin with '-'.
    // "--range=1" then takes "9" from the next argument as its second value.
    for (const Case& c :
         {Case{{"--output", "x.csv"}, {"--output=x.csv"}}, Case{{"--output", "a=b"}, {"--output=a=b"}},
          Case{{"--output", ""}, {"--output="}}, Case{{"--output", "-3"}, {"--output=-3"}},
          Case{{"--range", "1", "9"}, {"--range=1", "9"}}, Case{{"--vcf", "a"}, {"--vcf=a"}}}) {
        // Both spellings must parse without error and give equal values and positionals.
        const auto a = parseArguments(c.spaced, accepted);
        const auto b = parseArguments(c.joined, accepted);
        EXPECT_TRUE(a.error.isEmpty() && b.error.isEmpty()) << c.joined.join(' ').toStdString();
        EXPECT_EQ(a.values, b.values) << c.joined.join(' ').toStdString();
        EXPECT_EQ(a.positional, b.positional);
    }
    // "--vcf=a" names one path: what follows is positional.
    EXPECT_EQ(parseArguments({"--vcf=a", "b"}, accepted).positional, QStringList{"b"});
}

TEST(CommandLine, RepeatedPassedThroughAndEndOfOptions) {
    // With passThrough set, unknown options are collected instead of refused.
    const platform::OptionSpec calc{.values = {{"choice", 1}, {"loan", 1}},
                                    .flags = {"example"},
                                    .repeatable = {"choice", "loan"},
                                    .passThrough = true};
    // Unknown options keep their order and their single value, whether spaced or joined.
    // Repeatable options may be interleaved with them.
    auto p = parseArguments({"--l1_Principal", "1", "--choice", "A", "--loan=2", "--l1_Rate=6", "--choice=B",
                             "--example", "--loan", "3"},
                            calc);
    EXPECT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    EXPECT_EQ(p.all("choice"), (QStringList{"A", "B"}));
    // For a repeatable option, value gives the last one given, while all gives every one.
    EXPECT_EQ(p.value("loan"), "3"); // the last one given
    EXPECT_EQ(p.passed, (std::vector<std::pair<QString, QString>>{{"l1_Principal", "1"}, {"l1_Rate", "6"}}));
    // A passed-through option still needs a value, and a known flag still refuses one.
    EXPECT_EQ(parseArguments({"--l1_Principal"}, calc).error, "The option --l1_Principal needs a value.");
    EXPECT_EQ(parseArguments({"--example=1"}, calc).error, "The option --example takes no value.");

    // After "--" everything is positional: a file may be named like an option.
    p = parseArguments({"--quiet", "--", "--output", "-", "--"}, accepted);
    // Options before "--" still apply: the flag is accepted, yet the "--output" after "--" sets
    // nothing.
    EXPECT_TRUE(p.error.isEmpty());
    EXPECT_EQ(p.positional, (QStringList{"--output", "-", "--"}));
    EXPECT_FALSE(p.has("output"));
}

TEST(CommandOutput, AFailedWriteIsReportedAndTurnsSuccessIntoFailure) {
    // /dev/full takes no byte: the error shows at the latest when the buffer is flushed.
    struct Case {
        int code;     // what the command answers
        int expected; // what the program exits with
    };
    // A command that answers 0 exits with 1 once the write fails, while failure codes 1 and 2 are
    // kept.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}}) {
        std::FILE* full = std::fopen("/dev/full", "w");
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(full && err);
        platform::CommandIO io(full, err);
        // The lambda captures the case, so each run answers that case's code.
        const platform::Subcommand command{"print", "", "", [&](const QStringList&, platform::CommandIO& io) {
                                               io.out << "a line\n";
                                               return c.code;
                                           }};
        // The error message begins with the second program name and the subcommand name, as in
        // "test print:".
        EXPECT_EQ(platform::runSubcommand({"Test", "test", ""}, command, {}, io), c.expected);
        EXPECT_TRUE(io.out.failed());
        // The temporary error file is read back from its start to check the message.
        std::rewind(err);
        // The buffer is zeroed and fread is given one byte less than its size, so the text stays
        // terminated for EXPECT_STREQ.
        char text[200] = {};
        EXPECT_GT(std::fread(text, 1, sizeof text - 1, err), 0u);
        EXPECT_STREQ(text, "test print: the output could not be written: No space left on device\n");
        std::fclose(full);
        std::fclose(err);
    }
}

TEST(CommandOutput, TextIsUtf8AndFileNamesKeepTheirBytes) {
    QByteArray out, err;
    platform::CommandIO io(&out, &err);
    // The QString is written as UTF-8, a char string passes its bytes as they are, the int is
    // written in decimal, and the decoded file name gives back its original 0xe9 byte.
    io.out << QStringLiteral("Zoë ") << "\xce\xa9" << ' ' << 42 << ' '
           << platform::decodeFileName("caf\xe9.vcf");
    // write passes raw bytes unchanged, even bytes that are not valid UTF-8.
    io.out.write(QByteArray("\xff", 1));
    EXPECT_EQ(out, QByteArray("Zo\xc3\xab \xce\xa9 42 caf\xe9.vcf\xff"));
    EXPECT_TRUE(io.out.flush());
    EXPECT_FALSE(io.out.failed());
}

TEST(FileNames, EveryByteSurvivesTheRoundTrip) {
    // Besides valid names, the cases cover a lone Latin-1 byte, 0xff 0xfe, an encoded surrogate,
    // an overlong form, a cut four-byte sequence and a trailing lead byte.
    for (const QByteArray& bytes :
         {QByteArray("plain.quillo"), QByteArray("Zo\xc3\xab.vcf"), QByteArray("caf\xe9.vcf"),
          QByteArray("n\xff\xfe.quillo"), QByteArray("\xed\xa0\x80 surrogate"),
          QByteArray("\xc0\xaf overlong"), QByteArray("\xf0\x9f\x98\x80 emoji"),
          QByteArray("\xf0\x9f\x98 cut"), QByteArray("end\xc3")}) {
        const QString name = platform::decodeFileName(bytes);
        EXPECT_EQ(platform::encodeFileName(name), bytes) << bytes.toHex().constData();
    }
    // A valid name decodes as Qt decodes it.
    EXPECT_EQ(platform::decodeFileName("Zo\xc3\xab \xf0\x9f\x98\x80"),
              QString::fromUtf8("Zo\xc3\xab \xf0\x9f\x98\x80"));
    // An escaped byte is one character, not U+FFFD.
    EXPECT_EQ(platform::decodeFileName("caf\xe9").size(), 4);
    // The escaped byte must not be shown as the replacement character.
    EXPECT_FALSE(platform::decodeFileName("caf\xe9").contains(QChar::ReplacementCharacter));

    char a0[] = "prog", a1[] = "n\xff\xfe.quillo", a2[] = "--x=\xe9";
    char* argv[] = {a0, a1, a2, nullptr};
    // argumentsOf leaves out argv[0] and decodes each argument as decodeFileName does, so both
    // arguments re-encode to their exact bytes.
    const QStringList args = platform::argumentsOf(3, argv);
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(platform::encodeFileName(args[0]), QByteArray(a1));
    EXPECT_EQ(platform::encodeFileName(args[1]), QByteArray(a2));
}

TEST(FileNames, FilesAndFoldersByTheirBytes) {
    // The temporary folder and everything created in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    // The name contains byte 0xe9, which is not valid UTF-8, so it reaches the file system only
    // through the decoded form.
    const QString odd = platform::decodeFileName(folder + "/caf\xe9.vcf");
    QFile out;
    ASSERT_TRUE(platform::openFile(out, odd, QIODevice::WriteOnly));
    out.write("BEGIN:VCARD");
    out.close();
    QFile plain(dir.filePath("plain.vcf"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QDir(dir.path()).mkdir("sub");

    const platform::FileStatus s = platform::fileStatus(odd);
    EXPECT_TRUE(s.exists && s.isFile && !s.isFolder);
    // "BEGIN:VCARD" is 11 bytes.
    EXPECT_EQ(s.size, 11);
    EXPECT_TRUE(platform::fileStatus(dir.path() + "/sub").isFolder);
    EXPECT_FALSE(platform::fileStatus(dir.path() + "/none").exists);

    const platform::FolderEntries entries = platform::folderEntries(dir.path());
    ASSERT_TRUE(entries.ok) << entries.error.toStdString();
    // Exactly the two files and the subfolder are listed, in the order checked below.
    ASSERT_EQ(entries.names.size(), 3);
    EXPECT_EQ(platform::encodeFileName(entries.names[0]), QByteArray("caf\xe9.vcf"));
    EXPECT_EQ(entries.names[1], "plain.vcf");
    EXPECT_EQ(entries.names[2], "sub");

    QFile in;
    ASSERT_TRUE(platform::openFile(in, odd, QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), "BEGIN:VCARD");
    QFile missing;
    QString error;
    EXPECT_FALSE(platform::openFile(missing, dir.path() + "/none", QIODevice::ReadOnly, &error));
    // The error text is the system's message for a missing file, and folderEntries reports the
    // same text.
    EXPECT_EQ(error, "No such file or directory");
    const platform::FolderEntries none = platform::folderEntries(dir.path() + "/none");
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, "No such file or directory");
}
