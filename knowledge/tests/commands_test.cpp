/*
 * Tests the command-line commands by calling their functions directly, with an in-memory
 * preferences store, a faked clock and output captured as text. Each run adds a --data-folder that
 * points at a temporary folder, so the knowledge base lands in Lorestash/ there. The cases cover
 * adding, listing, showing and removing; exit code 2 for usage errors and 1 for refusals; a save
 * that fails; a damaged file that stops every command; and recovery from a cut file or from
 * backups.
 */
#include "knowledge/commands.h"
#include "knowledge/core/lorpost.h"
#include "knowledge/core/tests/testutil.h"

#include "platform/fakes/fakes.h"
#include "platform/preferences.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lorestash;

namespace {

struct Outcome {
    int code;
    QString out;
    QString err;
};

class CommandsTest : public ::testing::Test {
protected:
    // The --data-folder option goes after the caller's arguments, so every command works inside
    // the temporary folder.
    Outcome run(int (*command)(const QStringList&, CommandContext&), QStringList args) {
        args << QStringLiteral("--data-folder") << dir.path();
        QByteArray out, err;
        platform::CommandIO io(&out, &err);
        CommandContext c{*prefs, io.out, io.err};
        const int code = command(args, c);
        return {code, QString::fromUtf8(out), QString::fromUtf8(err)};
    }
    platform::fakes::ScopedFakes fakes;
    std::unique_ptr<platform::PreferencesStore> prefs = platform::PreferencesStore::inMemory();
    QTemporaryDir dir;
};

} // namespace

TEST_F(CommandsTest, AddListShowRemove) {
    // The fake clock fixes the identifier: 14:30:05 on 2005-03-12 gives "20050312143005". The
    // second add, under the same frozen time, is expected to get ...143006.
    fakes.clock.time = QDateTime(QDate(2005, 3, 12), QTime(14, 30, 5));
    const QString attachment = dir.filePath(QStringLiteral("manual.pdf"));
    ASSERT_TRUE(test::writeBytes(attachment, "%PDF"));
    // The tab in the topic comes back as a space in list output, but is kept as it is in show
    // output.
    Outcome r = run(runAdd, {"--category", "Tools", "--topic", "grep\tflags", "--body", "Line 1\nLine 2",
                             "--version", "3.7", "--url", "gnu.org", "--file", attachment});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("20050312143005\n"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Lorestash/files/20050312143005"))));
    // Options are accepted as "--name=value" as well as "--name value".
    ASSERT_EQ(run(runAdd, {"--category=Notes", "--topic=Other", "--body=x"}).code, 0);

    r = run(runList, {});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("2 of 2 Posts  -  2 Categories  -  1 File  -  1 URL\n"
                                    "20050312143005\tTools\tgrep flags\n"
                                    "20050312143006\tNotes\tOther\n"));
    r = run(runList, {"--category", "Tools", "--search", "LINE 2"});
    EXPECT_EQ(r.out, QStringLiteral("1 of 2 Posts  -  2 Categories  -  1 File  -  1 URL\n"
                                    "20050312143005\tTools\tgrep flags\n"));
    r = run(runList, {"--search", "nothing"});
    EXPECT_EQ(r.out, QStringLiteral("0 of 2 Posts  -  2 Categories  -  1 File  -  1 URL\n"));

    r = run(runShow, {"20050312143005"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              QStringLiteral("Category: Tools\nTopic: grep\tflags\nFile: manual.pdf\nURL: gnu.org\n"
                             "Version: 3.7\nDate: Saturday, March 12, 2005 @ 14:30:05\n\nLine 1\nLine 2\n"));

    // Removing a post also deletes its attachment under files/; showing or removing it again then
    // exits with 1.
    EXPECT_EQ(run(runRemove, {"20050312143005"}).code, 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Lorestash/files/20050312143005"))));
    r = run(runShow, {"20050312143005"});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_EQ(run(runRemove, {"20050312143005"}).code, 1);
}

TEST_F(CommandsTest, RefusalsAndUsage) {
    struct Case {
        QStringList args;
        int code;
    };
    // Code 1 covers refused content: ALL as a category, a blank topic, a missing body, a blank URL
    // or a missing file. Code 2 covers usage: an unknown option, an option without its value, or
    // an extra argument.
    const std::vector<Case> adds = {
        {{"--category", "ALL", "--topic", "t", "--body", "b"}, 1},
        {{"--category", "C", "--topic", "   ", "--body", "b"}, 1},
        {{"--category", "C", "--topic", "t"}, 1},
        {{"--category", "C", "--topic", "t", "--body", "b", "--url", " "}, 1},
        {{"--category", "C", "--topic", "t", "--body", "b", "--file", "/no/such/file"}, 1},
        {{"--category", "C", "--topic", "t", "--body", "b", "--colour", "red"}, 2},
        {{"--category", "C", "--topic", "t", "--body"}, 2},
        {{"--category", "C", "--topic", "t", "--body", "b", "extra"}, 2},
    };
    for (const Case& c : adds) {
        const Outcome r = run(runAdd, c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(r.out.isEmpty());
    }
    // No refused add wrote a knowledge base.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Lorestash/Lorestash.xml"))));
    EXPECT_EQ(run(runShow, {}).code, 2);
    EXPECT_EQ(run(runRemove, {"a", "b"}).code, 2);
    EXPECT_EQ(run(runList, {"--bogus", "x"}).code, 2);
}

TEST_F(CommandsTest, FailedSaveExitsWithTheReason) {
    QByteArray out, err;
    platform::CommandIO io(&out, &err);
    CommandContext c{*prefs, io.out, io.err};
    // The data folder's parent, missing, does not exist, so saving fails and the command reports
    // why.
    const int code = runAdd({"--category", "C", "--topic", "t", "--body", "b", "--data-folder",
                             dir.filePath(QStringLiteral("missing/deeper"))},
                            c);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(err.contains("does not exist")) << err.toStdString();
}

TEST_F(CommandsTest, ADamagedKnowledgeBaseStopsEveryCommand) {
    ASSERT_EQ(run(runAdd, {"--category", "C", "--topic", "t", "--body", "b"}).code, 0);
    const QString file = dir.filePath(QStringLiteral("Lorestash/Lorestash.xml"));
    QByteArray bytes = test::fileBytes(file);
    // Dropping the last 40 bytes leaves a file that is cut short.
    bytes.chop(40);
    ASSERT_TRUE(test::writeBytes(file, bytes));
    const std::vector<std::pair<int (*)(const QStringList&, CommandContext&), QStringList>> commands = {
        {runList, {}},
        {runShow, {"20240115120000"}},
        {runAdd, {"--category", "C", "--topic", "t2", "--body", "b"}},
        {runRemove, {"20240115120000"}},
    };
    // Every command stops with 1 and writes nothing to out, even the ones that would change the
    // knowledge base; the file's bytes stay as they were.
    for (const auto& [command, args] : commands) {
        const Outcome r = run(command, args);
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("can not be read: it is cut short")))
            << r.err.toStdString();
    }
    EXPECT_EQ(test::fileBytes(file), bytes);
}

TEST_F(CommandsTest, RecoverRestoreAndBackups) {
    for (const char* topic : {"one", "two", "three"})
        ASSERT_EQ(run(runAdd, {"--category", "C", "--topic", topic, "--body", "b"}).code, 0);
    // Three saves leave two backups, listed one per line.
    Outcome r = run(runBackups, {});
    EXPECT_EQ(r.code, 0);
    const QStringList backups = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(backups.size(), 2);
    EXPECT_EQ(run(runRecover, {}).out,
              QStringLiteral("Nothing to recover: the knowledge base and the templates can be read.\n"));

    const QString file = dir.filePath(QStringLiteral("Lorestash/Lorestash.xml"));
    QByteArray bytes = test::fileBytes(file);
    bytes.chop(40);
    ASSERT_TRUE(test::writeBytes(file, bytes));
    r = run(runRecover, {});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Of the three records only the first two survive the cut, so recovery keeps 2 posts and list
    // then shows 2 of 2.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("2 posts of"))) << r.out.toStdString();
    EXPECT_TRUE(run(runList, {}).out.startsWith(QStringLiteral("2 of 2 Posts")));

    // The last backup listed holds a single post, and restoring it replaces the knowledge base
    // with that one post.
    r = run(runRestore, {backups.last()});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("1 of 1 Post "))) << r.out.toStdString();
    EXPECT_EQ(run(runRestore, {dir.filePath(QStringLiteral("none.xml"))}).code, 1);
    // A missing backup is a refusal (1), and no argument at all is a usage error (2).
    EXPECT_EQ(run(runRestore, {}).code, 2);
}
