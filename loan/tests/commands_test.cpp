// The loan document's subcommands, run as the user runs them.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

#include "platform/fakes/commands.h"

namespace {

// A saturation above zero separates a coloured pixel from white, black and grey ones, such as the
// background and the frame.
int qSaturation(QRgb c) {
    return QColor(c).hsvSaturation();
}

using Outcome = platform::fakes::CommandRun;

// Runs the built executable as its own process. LANG is forced and LC_ALL and LC_MONETARY are
// removed, so number and currency formatting follow only lang. The default is C.UTF-8; a test that
// expects "$644.30" asks for en_US.UTF-8.
Outcome quillo(const QStringList& args, const QString& lang = QStringLiteral("C.UTF-8")) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), lang);
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MONETARY"));
    return platform::fakes::runProgramProcess(QStringLiteral(QUILLO_EXE), args, env);
}

// A loan document from the test data folder, read by several tests below.
const QString foreign = QStringLiteral(QUILLO_DOCUMENT_TEST_DATA "/foreign_loan.plist");

// Each test gets a fresh temporary folder, removed with the fixture; path() names a file inside
// it.
class CliTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(CliTest, SolveSaveAndSchedule) {
    const QString file = path("loan.quillo");
    const Outcome solved = quillo(
        {QStringLiteral("solve"), QStringLiteral("--principal"), QStringLiteral("100000"),
         QStringLiteral("--period"), QStringLiteral("25"), QStringLiteral("--ppy"), QStringLiteral("12"),
         QStringLiteral("--rate"), QStringLiteral("6"), QStringLiteral("--tpyic"), QStringLiteral("12"),
         QStringLiteral("--start"), QStringLiteral("2024-02-01"), QStringLiteral("--save"), file},
        QStringLiteral("en_US.UTF-8"));
    // ASSERT rather than EXPECT, because every later command in this test reads the file this run
    // saves.
    ASSERT_EQ(solved.code, 0) << solved.err.toStdString();
    EXPECT_TRUE(solved.out.startsWith(QStringLiteral("Solving for Payments:\n\n")));
    EXPECT_TRUE(solved.out.contains(QStringLiteral("Payment:\t\t $644.30\n")));
    EXPECT_TRUE(solved.out.endsWith(QStringLiteral("\n\n---------------o-----O-----o---------------\n\n")));

    const Outcome csv = quillo({QStringLiteral("schedule"), file});
    ASSERT_EQ(csv.code, 0) << csv.err.toStdString();
    const QStringList rows = csv.out.split(QStringLiteral("\r\n"));
    // 25 years at 12 payments a year gives 300 rows. Splitting on "\r\n" yields exactly 300
    // pieces, so no separator follows the last row.
    ASSERT_EQ(rows.size(), 300);
    const QStringList first = rows.front().split(QLatin1Char(','));
    ASSERT_EQ(first.size(), 9);
    EXPECT_EQ(first[1], QStringLiteral("Feb 2024"));
    // Column 5 holds the first month's interest: 100000 × 6% / 12 = 500. Column 4 holds the
    // principal part: 644.3014 − 500 = 144.3014.
    EXPECT_NEAR(first[5].toDouble(), 500, 1e-9);
    EXPECT_TRUE(first[4].startsWith(QStringLiteral("144.3014"))) << first[4].toStdString();

    const Outcome tabs = quillo({QStringLiteral("schedule"), file, QStringLiteral("--format"),
                                 QStringLiteral("tab-cr"), QStringLiteral("--output"), path("rows.txt")});
    ASSERT_EQ(tabs.code, 0);
    QFile out(path("rows.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // 300 rows joined by CR give 299 separators, again with none after the last row.
    EXPECT_EQ(out.readAll().count('\r'), 299);

    const Outcome xml =
        quillo({QStringLiteral("schedule"), file, QStringLiteral("--format"), QStringLiteral("xml")});
    ASSERT_EQ(xml.code, 0);
    EXPECT_TRUE(xml.out.contains(QStringLiteral("<key>Loan Details</key>")));
    EXPECT_EQ(xml.out.count(QStringLiteral("<key>Ending Balance</key>")), 300);

    const Outcome totals = quillo({QStringLiteral("totals"), file});
    ASSERT_EQ(totals.code, 0);
    const QStringList years = totals.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Payments from Feb 2024 through Jan 2049 span 26 calendar years. 2024 holds 11 payments (11 ×
    // 644.30 ≈ 7087.31), and 2049 holds a single one.
    ASSERT_EQ(years.size(), 26);
    EXPECT_TRUE(years.front().startsWith(QStringLiteral("2024\t7087.31\t")));
    EXPECT_TRUE(years.back().startsWith(QStringLiteral("2049\t644.30\t")));

    const Outcome report =
        quillo({QStringLiteral("report"), file, QStringLiteral("--today"), QStringLiteral("2024-01-01")});
    ASSERT_EQ(report.code, 0);
    EXPECT_TRUE(report.out.startsWith(QStringLiteral("ir_pairField\t6.00000 %\n")));
    EXPECT_TRUE(report.out.contains(QStringLiteral("\npaymentsText\t0 %\n")));
    EXPECT_TRUE(report.out.contains(QStringLiteral("\npr_B_PaymentField\t$322.15\n")));
    EXPECT_TRUE(report.out.contains(QStringLiteral("\npieC\tRemaining\t1.000000\n")));
    EXPECT_TRUE(report.out.contains(QStringLiteral("\npieA\tPrincipal\t")));

    const Outcome charts =
        quillo({QStringLiteral("report"), file, QStringLiteral("--charts"), path("charts")});
    ASSERT_EQ(charts.code, 0) << charts.err.toStdString();
    for (const char* name : {"charts/pieA.png", "charts/pieB.png", "charts/pieC.png"}) {
        const QImage image(path(name));
        EXPECT_EQ(image.size(), QSize(400, 300)) << name;
    }
    // Drawn, not blank: the payment breakdown has coloured wedges.
    const QImage pieA(path("charts/pieA.png"));
    // Samples every fifth pixel in both directions, 80 × 60 = 4800 points on the 400 × 300 image.
    // More than 200 opaque, saturated samples show that wedges were painted.
    int coloured = 0;
    for (int y = 0; y < pieA.height(); y += 5)
        for (int x = 0; x < pieA.width(); x += 5)
            coloured += qAlpha(pieA.pixel(x, y)) > 0 && qSaturation(pieA.pixel(x, y)) > 0 ? 1 : 0;
    EXPECT_GT(coloured, 200);
}

TEST_F(CliTest, AlertsAndUsageErrors) {
    // Every field is given, so there is nothing to solve. Unlike calc, solve prints nothing to
    // stdout when it alerts.
    const Outcome all =
        quillo({QStringLiteral("solve"), QStringLiteral("--principal"), QStringLiteral("1"),
                QStringLiteral("--period"), QStringLiteral("1"), QStringLiteral("--ppy"), QStringLiteral("1"),
                QStringLiteral("--payment"), QStringLiteral("1"), QStringLiteral("--rate"),
                QStringLiteral("1"), QStringLiteral("--tpyic"), QStringLiteral("1")});
    EXPECT_EQ(all.code, 1);
    EXPECT_EQ(all.err, QStringLiteral("Oops!: One field must be 0 or blank.\n"));
    EXPECT_TRUE(all.out.isEmpty());

    // No period is given, and the payment of 490 is below the first month's interest of 100000 ×
    // 6% / 12 = 500, so no period can repay the loan. The alert comes with status 1 and --save
    // must write no file.
    const Outcome unsolvable = quillo(
        {QStringLiteral("solve"), QStringLiteral("--principal"), QStringLiteral("100000"),
         QStringLiteral("--ppy"), QStringLiteral("12"), QStringLiteral("--payment"), QStringLiteral("490"),
         QStringLiteral("--rate"), QStringLiteral("6"), QStringLiteral("--tpyic"), QStringLiteral("12"),
         QStringLiteral("--save"), path("never.quillo")});
    EXPECT_EQ(unsolvable.code, 1);
    EXPECT_TRUE(unsolvable.err.startsWith(QStringLiteral("Unsolvable Values: You may be trying")));
    EXPECT_FALSE(QFile::exists(path("never.quillo")));

    // A rate that comes out undefined is refused the same way, and nothing is saved.
    const Outcome undefined = quillo(
        {QStringLiteral("solve"), QStringLiteral("--principal"), QStringLiteral("100000"),
         QStringLiteral("--period"), QStringLiteral("25"), QStringLiteral("--ppy"), QStringLiteral("12"),
         QStringLiteral("--payment"), QStringLiteral("1"), QStringLiteral("--tpyic"), QStringLiteral("12"),
         QStringLiteral("--save"), path("nan.quillo")});
    EXPECT_EQ(undefined.code, 1);
    EXPECT_TRUE(undefined.err.startsWith(QStringLiteral("Unsolvable Values: You may be trying")));
    EXPECT_FALSE(undefined.out.contains(QStringLiteral("nan")));
    EXPECT_FALSE(QFile::exists(path("nan.quillo")));

    // Status 2 covers a value that is not a number, an unknown option, a missing document argument
    // and an unknown --format.
    EXPECT_EQ(quillo({QStringLiteral("solve"), QStringLiteral("--principal"), QStringLiteral("lots")}).code,
              2);
    EXPECT_EQ(quillo({QStringLiteral("solve"), QStringLiteral("--colour"), QStringLiteral("red")}).code, 2);
    EXPECT_EQ(quillo({QStringLiteral("schedule")}).code, 2);
    EXPECT_EQ(
        quillo({QStringLiteral("schedule"), foreign, QStringLiteral("--format"), QStringLiteral("pdf")}).code,
        2);

    // A file that is not a loan document at all. Every command that reads a document must fail
    // with status 1 and the same message.
    QFile junk(path("junk.quillo"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a loan at all");
    junk.close();
    for (const char* command : {"info", "schedule", "report", "totals"}) {
        const Outcome r = quillo({QString::fromLatin1(command), path("junk.quillo")});
        EXPECT_EQ(r.code, 1) << command;
        EXPECT_TRUE(r.err.contains(QStringLiteral("not a Quillo loan document"))) << r.err.toStdString();
    }

    // A keyed archive that holds something else, such as an inventory.
    QFile other(path("inventory.tallymere"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // A well-formed keyed archive whose root is rootNode rather than a loan. The error must end
    // with "The file holds no loan." and nothing may reach stdout.
    other.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>$archiver</key><string>NSKeyedArchiver</string><key>$version</key><integer>100000</integer>"
        "<key>$top</key><dict><key>rootNode</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>"
        "<key>$objects</key><array><string>$null</string><string>a tree</string></array></dict></plist>");
    other.close();
    for (const char* command : {"info", "schedule", "report", "totals"}) {
        const Outcome r = quillo({QString::fromLatin1(command), path("inventory.tallymere")});
        EXPECT_EQ(r.code, 1) << command;
        EXPECT_TRUE(r.err.endsWith(QStringLiteral("The file holds no loan.\n"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(CliTest, ADocumentNameThatIsNotUtf8ReachesTheFileSystemAsItsBytes) {
    ASSERT_EQ(quillo({QStringLiteral("solve"), QStringLiteral("--principal=1000"),
                      QStringLiteral("--period=1"), QStringLiteral("--ppy=12"), QStringLiteral("--rate=6"),
                      QStringLiteral("--tpyic=12"), QStringLiteral("--save"), path("loan.quillo")})
                  .code,
              0);
    const QByteArray folder = QFile::encodeName(dir.path());
    // Renames through the POSIX call with the raw bytes 0xFF 0xFE, which are never valid UTF-8, so
    // the name cannot come from a QString.
    ASSERT_EQ(::rename(folder + "/loan.quillo", folder + "/n\xff\xfe.quillo"), 0);
    // The shell hands the program the name's bytes, as a terminal does.
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // The shell gets the executable as $0 and printf turns the octal escapes into those two bytes,
    // so the program's argv holds the raw name.
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec \"$0\" info \"$(printf 'n\\377\\376.quillo')\""),
             QStringLiteral(QUILLO_EXE)});
    // Allows the child process up to 60 seconds.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    // info prints key=value lines; "principal=1000" shows the renamed file was found and read.
    EXPECT_TRUE(p.readAllStandardOutput().contains("\nprincipal=1000\n"));
}

TEST_F(CliTest, OpensADocumentWrittenElsewhere) {
    const Outcome info = quillo({QStringLiteral("info"), foreign});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    const QStringList lines = info.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // info prints 72 key=value lines for this document, from an empty buyPrice first to rows=2
    // last.
    ASSERT_EQ(lines.size(), 72);
    EXPECT_EQ(lines[0], QStringLiteral("buyPrice="));
    EXPECT_TRUE(lines.contains(QStringLiteral("principal=100000")));
    EXPECT_TRUE(lines.contains(QStringLiteral("g_payment=12.5")));
    EXPECT_TRUE(lines.contains(QStringLiteral("g_rowPI=223")));
    // Amounts archived as decimal number objects, in either byte order.
    EXPECT_TRUE(lines.contains(QStringLiteral("deposit=1234.5")));
    EXPECT_TRUE(lines.contains(QStringLiteral("loanCosts=-98765432.1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ld_Lender=First Bank")));
    EXPECT_TRUE(lines.contains(QStringLiteral("history=Solving for Payments:\\n\\n")));
    EXPECT_EQ(lines.back(), QStringLiteral("rows=2"));

    const Outcome csv =
        quillo({QStringLiteral("schedule"), foreign, QStringLiteral("--format"), QStringLiteral("csv-cr")});
    ASSERT_EQ(csv.code, 0);
    // csv-cr separates rows with a bare CR. rows[1] is the second payment, whose balance is
    // checked as 100500.
    const QStringList rows = csv.out.split(QLatin1Char('\r'));
    EXPECT_GT(rows.size(), 290);
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("2,Mar 2024,100500,")));
    // The seventh column (index 6) of that row must read exactly 250.
    EXPECT_EQ(rows[1].split(QLatin1Char(','))[6], QStringLiteral("250"));
}

} // namespace
