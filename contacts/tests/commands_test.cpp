// "carddrop export" end to end: the program is run as a user would run it.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/fakes/commands.h"

namespace {

// The file is Latin-1 or UTF-8: its bytes, not a decoded text.
struct CommandRun {
    int code = -1;
    QByteArray out, err;
};

// Runs the built program at CARDDROP_BIN with "export" put before the given arguments, as a user
// would type "carddrop export ...", and hands back its exit code and raw output bytes.
CommandRun carddrop(const QStringList& args) {
    const platform::fakes::CommandRun r =
        platform::fakes::runProgramProcess(QStringLiteral(CARDDROP_BIN), QStringList{"export"} + args);
    return {r.code, r.outBytes, r.errBytes};
}

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as a marker text, so a missing output shows up in the failure
// message instead of passing as empty bytes.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// One card for each case the export must get right: an escaped comma in a family name, a family
// name alone, a company with quotes in its name, a company with neither name nor organization,
// names outside Latin-1, the literal text "(null)", and a card without e-mail that gives no line.
const QByteArray kBook =
    "BEGIN:VCARD\nVERSION:3.0\nN:Doe;Jane\nFN:Jane Doe\nEMAIL:jane@x.org\nEMAIL:jd@x.org\n"
    "END:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nN:Lastname\\, with comma;Zoë\nEMAIL:zoe@x.org\nEND:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nN:Solo;\nEMAIL:solo@x.org\nEND:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nN:Boss;Ann\nORG:\"Quote\" & Co\nX-ABShowAs:COMPANY\n"
    "EMAIL:co@x.org\nEND:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nX-ABShowAs:COMPANY\nEMAIL:anon@x.org\nEND:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nN:Ωmega;Ἀλέξανδρος\nEMAIL:a@x.gr\nEND:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nN:(null);(null)\nEMAIL:(null)@x.org\nEND:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nFN:No Mail\nEND:VCARD\n";

} // namespace

TEST(ExportCommand, WritesTheFileToStdout) {
    QTemporaryDir dir;
    write(dir.filePath("book.vcf"), kBook);
    const CommandRun r = carddrop({"--vcf", dir.filePath("book.vcf")});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    // With the defaults the output is Latin-1 with first name first: ë becomes the byte 0xEB and
    // each Greek letter a '?', a field with a comma or quote is quoted with its quotes doubled,
    // the company shows its organization instead of Ann Boss, the nameless company gets an empty
    // name, and two addresses give two lines.
    EXPECT_EQ(r.out, QByteArray("Name,E-mail Address\n"
                                "Jane Doe,jane@x.org\n"
                                "Jane Doe,jd@x.org\n"
                                "\"Zo\xEB Lastname, with comma\",zoe@x.org\n"
                                "Solo,solo@x.org\n"
                                "\"\"\"Quote\"\" & Co\",co@x.org\n"
                                ",anon@x.org\n"
                                "?????????? ?mega,a@x.gr\n"
                                "(null) (null),(null)@x.org\n"));
}

TEST(ExportCommand, OptionsForFileEncodingAndOrdering) {
    QTemporaryDir dir;
    write(dir.filePath("book.vcf"), kBook);
    const QString out = dir.filePath("contacts.csv");
    // The "--vcf=path" form works like the separate argument; with --output nothing goes to
    // stdout, and --last-first turns "Jane Doe" into "Doe Jane".
    const CommandRun r = carddrop(
        {"--vcf=" + dir.filePath("book.vcf"), "--output", out, "--encoding", "utf8", "--last-first"});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty());
    const QByteArray file = read(out);
    EXPECT_TRUE(file.startsWith("Name,E-mail Address\nDoe Jane,jane@x.org\nDoe Jane,jd@x.org\n"
                                "\"Lastname, with comma Zoë\",zoe@x.org\n"))
        << file.constData();
    EXPECT_TRUE(file.contains("\nΩmega Ἀλέξανδρος,a@x.gr\n")) << file.constData();

    // Several sources, files and folders, in the order given.
    write(dir.filePath("one.vcf"), "BEGIN:VCARD\nFN:One\nEMAIL:1@x.org\nEND:VCARD\n");
    QDir(dir.path()).mkdir("folder");
    write(dir.filePath("folder/two.vcf"), "BEGIN:VCARD\nFN:Two\nEMAIL:2@x.org\nEND:VCARD\n");
    const CommandRun both = carddrop({"--vcf", dir.filePath("one.vcf"), dir.filePath("folder")});
    // A single header line comes before the cards of both sources.
    EXPECT_EQ(both.out, QByteArray("Name,E-mail Address\nOne,1@x.org\nTwo,2@x.org\n"));
}

TEST(ExportCommand, FailuresAreReportedWithTheirExitCode) {
    QTemporaryDir dir;
    write(dir.filePath("book.vcf"), kBook);

    // A source that cannot be read exits with 1, names the file on stderr and writes nothing to
    // stdout.
    CommandRun r = carddrop({"--vcf", dir.filePath("missing.vcf")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("missing.vcf")) << r.err.constData();

    // Usage errors exit with 2 and print the usage, unlike failures while running: an unknown
    // encoding, an option without its value, an unknown option and --output given twice.
    for (const QStringList& bad :
         {QStringList{"--encoding", "ebcdic"}, QStringList{"--vcf"}, QStringList{"--bogus"},
          QStringList{"--output"}, QStringList{"--output", "a", "--output", "b"}}) {
        r = carddrop(bad);
        EXPECT_EQ(r.code, 2) << bad.join(' ').toUtf8().constData();
        EXPECT_TRUE(r.err.contains("usage: carddrop export")) << r.err.constData();
    }

    // A file that cannot be written: the reason is given and the old file stays whole.
    const QString target = dir.filePath("no-such-folder/contacts.csv");
    r = carddrop({"--vcf", dir.filePath("book.vcf"), "--output", target});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
}

TEST(ExportCommand, TheDesktopBooksWithoutAServiceFailCleanly) {
    // Without --vcf the export reads the desktop's address books; pointing the session bus at a
    // path that does not exist makes them unreachable, which must end with 1, an empty stdout and
    // the message.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/carddrop-test-bus");
    const auto r = platform::fakes::runProgramProcess(QStringLiteral(CARDDROP_BIN), {"export"}, env);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.outBytes.isEmpty());
    EXPECT_TRUE(r.err.contains("address books cannot be read"));
}
