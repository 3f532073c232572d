// The lorestash program itself, run as users run it: several at once on one data folder.
#include "knowledge/core/lorpostcollection.h"
#include "knowledge/core/tests/testutil.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

std::unique_ptr<QProcess> start(const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    // LORESTASH_PROGRAM is the macro naming the program's path; start does not wait for the
    // process, so runs overlap.
    p->start(QStringLiteral(LORESTASH_PROGRAM), args);
    return p;
}

} // namespace

TEST(LorestashProgram, ParallelAddsKeepEveryPostAndItsOwnAttachment) {
    QTemporaryDir dir;
    constexpr int kRuns = 8;
    std::vector<std::unique_ptr<QProcess>> runs;
    // All eight processes are started before any is waited for, so their adds race on one data
    // folder.
    for (int i = 0; i < kRuns; ++i) {
        const QString attachment = dir.filePath(QStringLiteral("attachment-%1.txt").arg(i));
        ASSERT_TRUE(
            lorestash::test::writeBytes(attachment, QByteArray("contents of ") + QByteArray::number(i)));
        runs.push_back(start({QStringLiteral("add"), QStringLiteral("--category"), QStringLiteral("C"),
                              QStringLiteral("--topic"), QStringLiteral("post %1").arg(i),
                              QStringLiteral("--body"), QStringLiteral("b"), QStringLiteral("--file"),
                              attachment, QStringLiteral("--data-folder"), dir.path()}));
    }
    std::set<QString> ids;
    std::map<int, QString> idOfRun;
    for (int i = 0; i < kRuns; ++i) {
        QProcess& p = *runs[size_t(i)];
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QString id = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}$")).match(id).hasMatch()) << id.toStdString();
        ids.insert(id);
        idOfRun[i] = id;
    }
    // Eight different identifiers: no two runs shared one.
    EXPECT_EQ(ids.size(), size_t(kRuns));

    lorestash::LorpostCollection saved;
    ASSERT_TRUE(saved.loadDataFromFile(dir.filePath(QStringLiteral("Lorestash/Lorestash.xml"))).ok);
    ASSERT_EQ(saved.getCollectionSize(), kRuns);
    for (const auto& post : saved) {
        // Topics are "post N", so mid(5) gives back N, the run that added the post.
        const int run = post->getTopic().mid(5).toInt();
        EXPECT_EQ(post->identifier(), idOfRun[run]);
        EXPECT_EQ(post->getFile(), QStringLiteral("attachment-%1.txt").arg(run));
        // Every post has its own file, not another run's.
        EXPECT_EQ(
            lorestash::test::fileBytes(dir.filePath(QStringLiteral("Lorestash/files/")) + post->identifier()),
            QByteArray("contents of ") + QByteArray::number(run));
    }
    // After every run has finished, no lock file is left next to the knowledge base.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Lorestash/Lorestash.xml.lock"))));
}
