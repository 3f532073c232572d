/*
 * End-to-end tests of the command-line subcommands, each run as a child process of the built
 * executable. The fixture saves a small inventory to a temporary folder before every test: group
 * Shop holding asset Press and group Shelf, with asset Jar inside Shelf. The tests then check
 * `info`, `schedule`, `export` and `report` against that file, as printed text, written files and
 * exit codes. In these tests the code is 0 on success, 1 when a named file, asset, group or text
 * format is not found, and 2 when a required argument is missing. A hand-built version-1 archive
 * checks that old documents still open.
 */
#include "assets/core/assetdocument.h"
#include "assets/core/tests/fixture.h"
#include "assets/core/tests/v1writer.h"
#include "platform/fakes/commands.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tallymere::test {
namespace {

using Outcome = platform::fakes::CommandRun;

// Runs the real program, whose path the build supplies as TALLYMERE_EXE, and collects its exit
// code, standard output and standard error.
Outcome tallymere(const QStringList& args) {
    return platform::fakes::runProgramProcess(QStringLiteral(TALLYMERE_EXE), args);
}

class CommandLine : public InventoryTest {
protected:
    CommandLine() {
        // Press gets a fixed node ID so that tests can name it with --asset and find the files the
        // HTML export names after it; Jar keeps a generated one.
        press = asset("Press", 1000, 887.5f);
        press->setNodeID("20050301120000000");
        press->setObject(dateValue(day(2005, 3, 1)), key::assetCommencementDate);
        press->setObject(floatValue(100), key::assetSalvageValue);
        press->setObject(Value("Straight Line"), key::assetDepreciationMethod);
        press->setObject(Value("Mid Year"), key::assetDepreciationConvention);
        addField(press, "Serial", Value("P-1"), "STRING");
        AssetDocument doc(*store);
        // Shelf sits inside Shop, which gives `info` three levels of indentation to check.
        doc.rootNode()->insertChildren({group("Shop", {press, group("Shelf", {asset("Jar", 2, 2)})})}, 0);
        path = dir.filePath(QStringLiteral("shop.tallymere"));
        EXPECT_TRUE(doc.saveToFile(path));
    }
    // A failed open is recorded as a test failure but still returns the empty text, so the
    // caller's later checks fail instead of crashing.
    QString read(const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return QString::fromUtf8(f.readAll());
    }
    QTemporaryDir dir;
    QString path;
    NodePtr press;
};

TEST_F(CommandLine, InfoPrintsTheIndentedTree) {
    const Outcome r = tallymere({QStringLiteral("info"), path});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Shop");
    // Two spaces of indent per tree level, the ID in brackets, the method, and both values with
    // two decimals.
    EXPECT_EQ(lines[1], "  Press  [20050301120000000]  Straight Line  initial 1000.00  current 887.50");
    EXPECT_EQ(lines[2], "  Shelf");
    // Only the prefix is checked, because Jar's generated ID differs from run to run.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("    Jar  [")));
    EXPECT_EQ(tallymere({QStringLiteral("info"), dir.filePath(QStringLiteral("missing"))}).code, 1);
    EXPECT_EQ(tallymere({QStringLiteral("info")}).code, 2);
}

TEST_F(CommandLine, ScheduleOfAnAsset) {
    const Outcome r = tallymere(
        {QStringLiteral("schedule"), path, QStringLiteral("--asset"), QStringLiteral("20050301120000000")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7);
    // Rows start at index 2, after two header lines. The first year takes 112.50 from the initial
    // 1000, which leaves the 887.50 set as Press's current value.
    EXPECT_EQ(lines[2], "2005           112.50      12.50         887.50");
    // Five year rows, 2005 to 2009. The last row ends exactly on the salvage value of 100.
    EXPECT_EQ(lines[6], "2009           112.50      12.50         100.00");
    EXPECT_EQ(
        tallymere({QStringLiteral("schedule"), path, QStringLiteral("--asset"), QStringLiteral("1")}).code,
        1);
}

TEST_F(CommandLine, Exports) {
    const QString sql = dir.filePath(QStringLiteral("out.sql"));
    ASSERT_EQ(tallymere({QStringLiteral("export"), path, QStringLiteral("--sql"), sql,
                         QStringLiteral("--no-comments")})
                  .code,
              0);
    // The user-defined STRING field Serial becomes a quoted text column in the table.
    EXPECT_TRUE(read(sql).contains(QStringLiteral("\t\"Serial\" text,\n")));
    // With --no-comments the output holds no line that starts with "--".
    EXPECT_FALSE(read(sql).contains(QStringLiteral("\n--")));
    ASSERT_EQ(tallymere({QStringLiteral("export"), path, QStringLiteral("--sql"), sql}).code, 0);
    // Without that flag, each asset gets a comment line carrying its ID and name.
    EXPECT_TRUE(read(sql).contains(QStringLiteral(" : 20050301120000000 : Press\n")));

    const QString csv = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_EQ(tallymere({QStringLiteral("export"), path, QStringLiteral("--text"),
                         QStringLiteral("TSV (Dos)"), csv})
                  .code,
              0);
    // Numbers appear in plain form (1000, 887.5) and the date as yyyyMMdd.
    EXPECT_TRUE(read(csv).contains(
        QStringLiteral("20050301120000000\tPress\t1000\t887.5\t20050301\t4\tStraight Line\t"
                       "Mid Year\t0\t")));
    // A format name the program does not offer is an error, exit code 1.
    EXPECT_EQ(tallymere({QStringLiteral("export"), path, QStringLiteral("--text"),
                         QStringLiteral("CSV (Amiga)"), csv})
                  .code,
              1);

    const QString xml = dir.filePath(QStringLiteral("out.xml"));
    ASSERT_EQ(tallymere({QStringLiteral("export"), path, QStringLiteral("--xml"), xml}).code, 0);
    EXPECT_TRUE(read(xml).contains(QStringLiteral("<key>Serial</key>")));

    ASSERT_EQ(tallymere({QStringLiteral("export"), path, QStringLiteral("--html"), dir.path()}).code, 0);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Tallymere Export/20050301120000000.html"))));
    EXPECT_TRUE(
        QFile::exists(dir.filePath(QStringLiteral("Tallymere Export/images/a-20050301120000000.tif"))));
    EXPECT_EQ(tallymere({QStringLiteral("export"), path}).code, 2);
}

TEST_F(CommandLine, Reports) {
    Outcome r = tallymere({QStringLiteral("report"), path, QStringLiteral("--text")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Summary of Assets\n")));
    // The summary's total line ends with the asset count: 2, for Press and Jar.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Assets:") + QString(38, QLatin1Char(' ')) +
                               QString(29, QLatin1Char(' ')) + "2\n"));
    r = tallymere({QStringLiteral("report"), path, QStringLiteral("--asset"),
                   QStringLiteral("20050301120000000"), QStringLiteral("--text")});
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Depreciation Schedule")));
    r = tallymere({QStringLiteral("report"), path, QStringLiteral("--group"), QStringLiteral("Shelf"),
                   QStringLiteral("--text")});
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Shelf\n")));
    EXPECT_EQ(tallymere({QStringLiteral("report"), path, QStringLiteral("--group"), QStringLiteral("Nope"),
                         QStringLiteral("--text")})
                  .code,
              1);
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    ASSERT_EQ(tallymere({QStringLiteral("report"), path, QStringLiteral("--pdf"), pdf}).code, 0);
    // Only the PDF header is checked, not the layout.
    EXPECT_TRUE(read(pdf).startsWith(QStringLiteral("%PDF")));
    EXPECT_EQ(tallymere({QStringLiteral("report"), path}).code, 2);
}

TEST_F(CommandLine, VersionOneFileOpens) {
    V1Writer w;
    // A version-1 archive: asset 7, "Lamp", in group 1, "Hall", with values 30 and 20.
    w.top("Assets", w.array({w.asset(7, "Lamp", "Hall", 30, 20, false)}));
    w.top("Groups", w.array({w.group(1, "Hall")}));
    const QString v1 = dir.filePath(QStringLiteral("old.tallymere"));
    QFile f(v1);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(w.finish()));
    f.close();
    const Outcome r = tallymere({QStringLiteral("info"), v1});
    ASSERT_EQ(r.code, 0);
    // After conversion the method reads "None", and the old asset ID becomes the node ID.
    EXPECT_EQ(r.out, "Hall\n  Lamp  [7]  None  initial 30.00  current 20.00\n");
    // The conversion is reported on standard error, so standard output holds just the tree.
    EXPECT_TRUE(r.err.contains(QStringLiteral("version 1")));
}

} // namespace
} // namespace tallymere::test
