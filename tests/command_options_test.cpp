// Every subcommand of every program takes its options as "--name value" and as "--name=value"
// alike: each invocation below runs in both spellings, in two folders set up the same way, and
// must succeed with the same output.
#include "assets/commands.h"
#include "assets/core/assetdocument.h"
#include "assets/core/assetnode.h"
#include "assets/core/pictures.h"
#include "assets/core/values.h"
#include "contacts/commands.h"
#include "knowledge/commands.h"
#include "loan/commands.h"
#include "platform/fakes/commands.h"
#include "platform/fakes/fakes.h"
#include "platform/filenames.h"
#include "platform/preferences.h"
#include "prayer/commands.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Group = QStringList; // one argument, or an option with its values
// program keys into programs(); args[0][0] is the subcommand name used for the coverage check.
struct Invocation {
    const char* program;
    std::vector<Group> args;
};

// The function-local static is built on the first call; both run() and the coverage check read the
// same subcommand tables from it.
const std::map<QString, std::vector<platform::Subcommand>>& programs() {
    static const std::map<QString, std::vector<platform::Subcommand>> all{
        {"quillo", quillo::subcommands()},     {"tallymere", tallymere::subcommands()},
        {"salatrix", salatrix::subcommands()}, {"lorestash", lorestash::subcommands()},
        {"carddrop", carddrop::subcommands()},
    };
    return all;
}

// "--name value [more]" as given, or as "--name=value [more]".
QStringList spelled(const std::vector<Group>& groups, bool joined, const QString& dir) {
    // Example: the group {"--period", "25"} joined gives "--period=25"; {"--text", "TSV (Dos)",
    // "{dir}/out.txt"} gives "--text=TSV (Dos)" followed by "{dir}/out.txt"; {"London"} and
    // {"--balloon"} pass through unchanged.
    QStringList args;
    // A kept knowledge base is named by the moment it was kept.
    const QStringList backups = QDir(dir + "/Lorestash/backups").entryList(QDir::Files, QDir::Name);
    // g is a copy, so the placeholders are filled in for this folder while the table stays intact
    // for the second spelling.
    for (Group g : groups) {
        for (QString& a : g) {
            // Backups are sorted by name and the first is used; value(0) gives an empty string
            // when the folder holds none.
            a.replace(QLatin1String("{backup}"), dir + "/Lorestash/backups/" + backups.value(0));
            a.replace(QLatin1String("{dir}"), dir);
        }
        // Only a group that starts with "--" and carries at least one value is joined; a lone flag
        // has nothing to attach.
        if (joined && g.size() > 1 && g[0].startsWith(QLatin1String("--")))
            args << g[0] + QLatin1Char('=') + g[1] << g.mid(2);
        else
            args << g;
    }
    return args;
}

platform::fakes::CommandRun run(const char* program, const QStringList& args) {
    // std::map::at throws std::out_of_range for a program name that is not in the table.
    return platform::fakes::runCommand(programs().at(QString::fromLatin1(program)), args);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // An ASSERT inside a void helper returns only from the helper, so setUp goes on after a failed
    // open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The documents and files the invocations use, the same in every folder.
void setUp(const QString& dir) {
    // The saved loan that the schedule, report, totals and info invocations open as
    // {dir}/loan.quillo.
    auto r = run("quillo", {"solve", "--principal", "100000", "--period", "25", "--ppy", "12", "--rate", "6",
                            "--tpyic", "12", "--start", "2024-02-01", "--save", dir + "/loan.quillo"});
    // r.err is streamed so that a failed setup shows the command's own message.
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    using namespace tallymere;
    // The asset and group get fixed node IDs, so "--asset 20050301120000000" finds the asset and
    // both folders produce identical documents.
    auto asset = createBlankAssetNode(imageValue(builtinImage(QStringLiteral("Clear100"))),
                                      platform::CalendarDate::fromLocal(2024, 1, 15));
    asset->setNodeID("20050301120000000");
    asset->setObject(Value("Press"), key::itemName);
    asset->setObject(floatValue(1000), key::assetInitialValue);
    auto shop = createBlankGroupNode();
    shop->setNodeID("20050301110000000");
    shop->setObject(Value("Shop"), key::itemName);
    shop->insertChildren({asset}, 0);
    // The document reads its settings from a store in memory, so nothing outside the folder is
    // touched.
    auto store = platform::PreferencesStore::inMemory();
    AssetDocument doc(*store);
    doc.rootNode()->insertChildren({shop}, 0);
    ASSERT_TRUE(doc.saveToFile(dir + "/shop.tallymere"));

    // Two adds give the lorestash "backups" and "restore" invocations a kept base to list and
    // restore; "show" and "remove" name a fixed identifier that depends on the fakes' clock
    // standing still.
    for (const char* topic : {"grep", "sed"}) { // the second keeps the first knowledge base
        r = run("lorestash",
                {"add", "--category", "Tools", "--topic", topic, "--body", "b", "--data-folder", dir});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    writeFile(dir + "/attachment.txt", "notes");
    // One contact for both carddrop export invocations.
    writeFile(dir + "/book.vcf", "BEGIN:VCARD\nVERSION:3.0\nN:Doe;Jane\nEMAIL:jane@x.org\nEND:VCARD\n");
}

// Every invocation runs in folders freshly set up, so one that removes or rewrites data cannot
// affect the next; each subcommand of each program must appear here or the final coverage loop
// fails.
const Invocation invocations[] = {
    {"quillo",
     {{"solve"},
      {"--principal", "100000"},
      {"--period", "25"},
      {"--ppy", "12"},
      {"--rate", "6"},
      {"--tpyic", "12"},
      {"--extra", "10"},
      {"--start", "2024-02-01"},
      {"--buy-price", "150000"},
      {"--appreciation", "3"},
      {"--appreciation-mode", "over-loan"},
      {"--save", "{dir}/solved.quillo"}}},
    {"quillo",
     {{"solve"},
      {"--principal", "100000"},
      {"--period", "10"},
      {"--ppy", "12"},
      {"--payment", "1200"},
      {"--tpyic", "12"},
      {"--balloon"},
      {"--balloon-period", "5"}}},
    {"quillo", {{"schedule"}, {"{dir}/loan.quillo"}, {"--format", "csv-cr"}}},
    {"quillo", {{"schedule"}, {"{dir}/loan.quillo"}, {"--format", "xml"}, {"--output", "{dir}/rows.xml"}}},
    {"quillo", {{"report"}, {"{dir}/loan.quillo"}, {"--today", "2024-06-01"}, {"--charts", "{dir}/charts"}}},
    {"quillo", {{"totals"}, {"{dir}/loan.quillo"}}},
    {"quillo", {{"info"}, {"{dir}/loan.quillo"}}},
    {"quillo",
     {{"calc"},
      {"compare"},
      {"--loan", "2"},
      {"--l2_Principal", "100000"},
      {"--l2_Period", "25"},
      {"--l2_Ppy", "12"},
      {"--l2_Interest", "6"},
      {"--l2_Tpyic", "12"}}},
    {"quillo",
     {{"calc"},
      {"rate"},
      {"--interestRateField", "6"},
      {"--tpyicField", "12"},
      {"--choice", "Published Annual Rate"},
      {"--choice", "Effective Period Rate"}}},
    {"quillo", {{"calc"}, {"rent-vs-own"}, {"--example"}, {"--choice", "2 - Canadian"}}},
    {"quillo", {{"calc"}, {"desk"}, {"--keys", "1+2*4="}}},
    {"tallymere", {{"info"}, {"{dir}/shop.tallymere"}}},
    {"tallymere", {{"export"}, {"{dir}/shop.tallymere"}, {"--sql", "{dir}/out.sql"}, {"--no-comments"}}},
    {"tallymere", {{"export"}, {"{dir}/shop.tallymere"}, {"--text", "TSV (Dos)", "{dir}/out.txt"}}},
    {"tallymere", {{"export"}, {"{dir}/shop.tallymere"}, {"--xml", "{dir}/out.xml"}}},
    {"tallymere", {{"export"}, {"{dir}/shop.tallymere"}, {"--html", "{dir}"}}},
    {"tallymere", {{"report"}, {"{dir}/shop.tallymere"}, {"--group", "Shop"}, {"--text"}}},
    {"tallymere",
     {{"report"}, {"{dir}/shop.tallymere"}, {"--asset", "20050301120000000"}, {"--pdf", "{dir}/r.pdf"}}},
    {"tallymere", {{"schedule"}, {"{dir}/shop.tallymere"}, {"--asset", "20050301120000000"}}},
    {"salatrix",
     {{"times"},
      {"London"},
      {"--country", "United Kingdom"},
      {"--date", "2026-07-01"},
      {"--fajr-isha", "18"},
      {"--asr", "2"},
      {"--high-lat", "3"},
      {"--shift", "1"}}},
    {"salatrix",
     {{"times"},
      {"--lat", "44.65"},
      {"--lon", "-63.57"},
      {"--gmt-offset", "-4"},
      {"--dst-start", "M3.2.0"},
      {"--dst-end", "M11.1.0"},
      {"--date", "2026-07-01"}}},
    {"salatrix", {{"month"}, {"Mecca"}, {"2024-02"}, {"--country", "Saudi"}, {"--output", "{dir}/feb.txt"}}},
    {"salatrix", {{"qibla"}, {"Sydney"}, {"--country", "Australia"}, {"--unit", "nm"}}},
    {"salatrix", {{"find"}, {"new z"}, {"--by", "country"}}},
    {"salatrix", {{"hijri"}, {"2024-03-15"}, {"--shift", "0"}}},
    {"salatrix", {{"gregorian"}, {"1445-09-05"}, {"--shift", "0"}}},
    {"lorestash", {{"list"}, {"--category", "Tools"}, {"--search", "GREP"}, {"--data-folder", "{dir}"}}},
    {"lorestash", {{"show"}, {"20240115120000"}, {"--data-folder", "{dir}"}}},
    {"lorestash",
     {{"add"},
      {"--category", "Notes"},
      {"--topic", "t"},
      {"--body", "b"},
      {"--version", "1"},
      {"--url", "example.org"},
      {"--file", "{dir}/attachment.txt"},
      {"--data-folder", "{dir}"}}},
    {"lorestash", {{"remove"}, {"20240115120000"}, {"--data-folder", "{dir}"}}},
    {"lorestash", {{"backups"}, {"--data-folder", "{dir}"}}},
    {"lorestash", {{"restore"}, {"{backup}"}, {"--data-folder", "{dir}"}}},
    {"lorestash", {{"recover"}, {"--data-folder", "{dir}"}}},
    {"carddrop",
     {{"export"},
      {"--vcf", "{dir}/book.vcf"},
      {"--encoding", "utf8"},
      {"--last-first"},
      {"--output", "{dir}/c.csv"}}},
    {"carddrop", {{"export"}, {"--vcf", "{dir}/book.vcf"}}},
};

} // namespace

// Each invocation is run once per spelling, each time in a new folder, and the normalized outputs
// of the two runs are compared.
TEST(CommandOptions, EveryCommandTakesBothSpellings) {
    // The fakes last for the whole test, so the identifiers produced by setUp repeat across
    // folders.
    platform::fakes::ScopedFakes fakes; // the clock stands still: identifiers repeat in each folder
    std::set<QString> covered;
    for (const Invocation& c : invocations) {
        std::vector<platform::fakes::CommandRun> runs;
        for (bool joined : {false, true}) {
            // A new folder per spelling, so side effects of the first run, such as a removed
            // entry, cannot reach the second.
            QTemporaryDir dir;
            setUp(dir.path());
            const QStringList args = spelled(c.args, joined, dir.path());
            runs.push_back(run(c.program, args));
            // The trace covers the rest of this loop body, so a failing exit code is reported
            // together with the full command line of that spelling.
            SCOPED_TRACE(
                QStringLiteral("%1 %2").arg(QString::fromLatin1(c.program), args.join(' ')).toStdString());
            EXPECT_EQ(runs.back().code, 0) << runs.back().err.toStdString();
            // The two folders have different paths, so each path is replaced by "{dir}" before the
            // outputs are compared; names of kept bases carry a stamp and are normalized as well.
            runs.back().out.replace(dir.path(), QLatin1String("{dir}"));
            runs.back().out.replace(QRegularExpression(QStringLiteral("Lorestash-[0-9-]+\\.xml")),
                                    QStringLiteral("Lorestash-{kept}.xml"));
        }
        // Checked after both runs; the message names the program and its subcommand.
        EXPECT_EQ(runs[0].out.toStdString(), runs[1].out.toStdString())
            << c.program << ' ' << c.args[0][0].toStdString();
        // Two identical empty outputs with an error message would pass the comparison above, so
        // that case fails here.
        EXPECT_FALSE(runs[0].out.isEmpty() && runs[1].out.isEmpty() && !runs[0].err.isEmpty());
        // Key "program subcommand", for example "quillo calc", matched against programs() below.
        covered.insert(QString::fromLatin1(c.program) + QLatin1Char(' ') + c.args[0][0]);
    }
    // Every subcommand of every program is among them.
    for (const auto& [program, commands] : programs())
        for (const platform::Subcommand& s : commands)
            EXPECT_TRUE(covered.count(program + QLatin1Char(' ') + s.name))
                << program.toStdString() << ' ' << s.name.toStdString();
}

// Every write to /dev/full fails with ENOSPC, so each subcommand that prints must return 1 and end
// its error stream with that reason.
TEST(CommandOutput, OutputLostToAFullDiskIsAFailure) {
    platform::fakes::ScopedFakes fakes;
    QTemporaryDir dir;
    setUp(dir.path());
    // One printing invocation per program; none of them writes files, so they share one folder.
    const Invocation printing[] = {
        {"quillo", {{"schedule"}, {"{dir}/loan.quillo"}}},
        {"tallymere", {{"info"}, {"{dir}/shop.tallymere"}}},
        {"salatrix", {{"hijri"}, {"2024-03-15"}}},
        {"lorestash", {{"list"}, {"--data-folder", "{dir}"}}},
        {"carddrop", {{"export"}, {"--vcf", "{dir}/book.vcf"}}},
    };
    for (const Invocation& c : printing) {
        const QStringList args = spelled(c.args, false, dir.path());
        // Both streams are opened per iteration and closed at the end of it.
        std::FILE* full = std::fopen("/dev/full", "w");
        // An anonymous temporary file captures the error stream so it can be read back.
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(full && err);
        platform::CommandIO io(full, err);
        const platform::Subcommand* command =
            platform::findSubcommand(programs().at(QString::fromLatin1(c.program)), args[0]);
        ASSERT_TRUE(command);
        const QString name = QString::fromLatin1(c.program);
        // args[0] picked the subcommand, so only the remaining arguments are passed to it.
        EXPECT_EQ(platform::runSubcommand({name, name, {}}, *command, args.mid(1), io), 1) << c.program;
        // Rewound so that reading starts from the first byte written.
        std::rewind(err);
        QFile errors;
        // QFile opened on a FILE* does not close it by default, hence the fclose calls below.
        ASSERT_TRUE(errors.open(err, QIODevice::ReadOnly));
        EXPECT_TRUE(errors.readAll().endsWith(": the output could not be written: No space left on device\n"))
            << c.program;
        errors.close();
        std::fclose(full);
        std::fclose(err);
    }
}

// The programs' files in a folder of their own, with the folder's name as bytes.
class FileNames : public ::testing::Test {
protected:
    // gtest builds the members (fakes, then dir) before SetUp runs; folder keeps the path as
    // encoded bytes so raw non-UTF-8 name parts can be appended to it.
    void SetUp() override {
        setUp(dir.path());
        folder = QFile::encodeName(dir.path());
    }
    platform::fakes::ScopedFakes fakes;
    QTemporaryDir dir;
    QByteArray folder;
};

// Each document is renamed to a non-UTF-8 name; the program gets that name decoded, as from its
// command line, and must open the document by it.
TEST_F(FileNames, ADocumentWhoseNameIsNotUtf8Opens) {
    struct Case {
        const char* program;
        const char* document;
        const char* bytes; // its new name
    };
    // Neither "\xff\xfe" nor a lone "\xe9" is valid UTF-8.
    for (const Case& c : {Case{"quillo", "/loan.quillo", "/n\xff\xfe.quillo"},
                          Case{"tallymere", "/shop.tallymere", "/caf\xe9.tallymere"}}) {
        // POSIX rename takes the raw bytes, so the name on disk is exactly c.bytes.
        ASSERT_EQ(::rename(folder + c.document, folder + c.bytes), 0);
        // As the program's arguments hand it over.
        const QString name = platform::decodeFileName(folder + c.bytes);
        const auto r = run(c.program, {"info", name});
        EXPECT_EQ(r.code, 0) << c.program << ": " << r.err.toStdString();
        EXPECT_FALSE(r.out.isEmpty());
        // An error names the file by its own bytes.
        ASSERT_EQ(::rename(folder + c.bytes, folder + c.document), 0);
        const auto missing = run(c.program, {"info", name});
        EXPECT_EQ(missing.code, 1);
        // errBytes is searched, not err, because the name's raw bytes must appear unchanged in the
        // error output.
        EXPECT_TRUE(missing.errBytes.contains(c.bytes)) << missing.err.toStdString();
    }
}

// Names relative to the current folder, as typed in a shell: an attached file and a folder to
// export into.
TEST_F(FileNames, RelativeNamesKeepTheirBytes) {
    // The attachment gets a non-UTF-8 name, and a folder with one is created for the export.
    ASSERT_EQ(::rename(folder + "/attachment.txt", folder + "/caf\xe9.txt"), 0);
    ASSERT_EQ(::mkdir(folder + "/h\xe9", 0700), 0);
    const QString before = QDir::currentPath();
    // Relative names are resolved against the current folder; it is restored before the test ends.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    const auto added =
        run("lorestash", {"add", "--category", "Tools", "--topic", "awk", "--body", "b", "--file",
                          platform::decodeFileName("caf\xe9.txt"), "--data-folder", dir.path()});
    EXPECT_EQ(added.code, 0) << added.err.toStdString();
    // The add prints the name under which the attachment was stored in the files folder; its
    // content must still be the "notes" written by setUp.
    QFile stored(dir.path() + "/Lorestash/files/" + added.out.trimmed());
    EXPECT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), "notes");

    const auto exported =
        run("tallymere", {"export", "shop.tallymere", "--html", platform::decodeFileName("h\xe9")});
    EXPECT_EQ(exported.code, 0) << exported.err.toStdString();
    // The HTML export creates its "Tallymere Export" folder inside the folder named on the command
    // line.
    EXPECT_TRUE(platform::fileStatus(platform::decodeFileName(folder + "/h\xe9/Tallymere Export")).isFolder);

    QDir::setCurrent(before);
    // Removed by byte path before QTemporaryDir's destructor runs.
    std::filesystem::remove_all(folder.toStdString());
}

// Each case writes its output to a non-UTF-8 name and checks that a nonempty file exists under
// exactly those bytes.
TEST_F(FileNames, OutputGoesToTheNameAsGiven) {
    struct Case {
        const char* program;
        QStringList args; // "{out}" is the output's name
        const char* bytes;
    };
    for (const Case& c :
         {Case{"tallymere", {"export", "{dir}/shop.tallymere", "--sql", "{out}"}, "/\xff.sql"},
          Case{"quillo",
               {"solve", "--principal=1000", "--period=1", "--ppy=12", "--rate=6", "--tpyic=12", "--save",
                "{out}"},
               "/caf\xe9.quillo"},
          Case{"quillo", {"schedule", "{dir}/loan.quillo", "--output={out}"}, "/\xfe.csv"},
          Case{"salatrix", {"month", "Mecca", "2024-02", "--output", "{out}"}, "/f\xe9v.txt"},
          Case{"carddrop", {"export", "--vcf", "{dir}/book.vcf", "--output", "{out}"}, "/\xe9.csv"},
          Case{"quillo", {"report", "{dir}/loan.quillo", "--charts", "{out}"}, "/charts\xff/pieA.png"},
          Case{"tallymere", {"report", "{dir}/shop.tallymere", "--pdf", "{out}"}, "/r\xff.pdf"}}) {
        // out is what the program is given; checked is the file that must exist afterwards.
        QString out = platform::decodeFileName(folder + c.bytes);
        // A folder of charts: the folder is named, one of its files checked.
        const QString checked = out;
        // Example: "/charts\xff/pieA.png" leaves out naming the folder "charts\xff", while checked
        // still names pieA.png inside it.
        if (out.endsWith(QLatin1String("/pieA.png")))
            out.chop(int(qstrlen("/pieA.png")));
        QStringList args = c.args;
        for (QString& a : args)
            a.replace(QLatin1String("{out}"), out).replace(QLatin1String("{dir}"), dir.path());
        const auto r = run(c.program, args);
        EXPECT_EQ(r.code, 0) << c.program << ": " << r.err.toStdString();
        // The file must exist as a regular file and must not be empty.
        const platform::FileStatus written = platform::fileStatus(checked);
        EXPECT_TRUE(written.isFile && written.size > 0) << c.program << ' ' << c.bytes;
        // Nothing went to a name Qt would have made of it.
        const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        // The listing covers every entry in the folder, including the outputs of earlier cases and
        // the files from setUp.
        EXPECT_EQ(names.filter(QString(QChar::ReplacementCharacter)).size(), 0)
            << names.join(' ').toStdString();
        // filter matches substrings, so any name containing "?" counts.
        EXPECT_EQ(names.filter(QStringLiteral("?")).size(), 0);
    }
    // QTemporaryDir cannot remove names Qt cannot decode.
    std::filesystem::remove_all(folder.toStdString());
}

// The Qt application is created before gtest parses the arguments and stays alive for all tests.
int main(int argc, char** argv) {
    // The report subcommands draw (charts, PDF): a GUI application without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
