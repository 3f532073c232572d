#include "platform/atomicfile.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(AtomicFile, ReplacesWholeOrNotAtAll) {
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.bin");
    ASSERT_TRUE(platform::writeFileAtomically(path, "first"));
    ASSERT_TRUE(platform::writeFileAtomically(path, "second"));
    auto r = platform::readFile(path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.data, "second");

    // A folder that cannot be written: the write fails with a reason and the old file stays.
    QDir(dir.path()).mkdir("locked");
    const QString locked = dir.filePath("locked/doc.bin");
    ASSERT_TRUE(platform::writeFileAtomically(locked, "kept"));
    QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    auto w = platform::writeFileAtomically(locked, "lost");
    QFile::setPermissions(dir.filePath("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_FALSE(w.ok);
        EXPECT_TRUE(w.error.contains("locked/doc.bin")) << w.error.toStdString();
        EXPECT_EQ(platform::readFile(locked).data, "kept");
    }

    auto missing = platform::writeFileAtomically(dir.filePath("no/such/folder/x"), "x");
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.isEmpty());
}

TEST(AtomicFile, ReadingIsBounded) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big");
    ASSERT_TRUE(platform::writeFileAtomically(path, QByteArray(2048, 'a')));
    auto r = platform::readFile(path, 1024);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.data.isEmpty());
    EXPECT_FALSE(platform::readFile(dir.filePath("absent")).ok);
}

TEST(Paths, PrivateFoldersAndTilde) {
    const QString data = platform::dataFolder("ZelvoxTest");
    EXPECT_TRUE(data.endsWith("/ZelvoxTest"));
    EXPECT_TRUE(QDir(data).exists());
    EXPECT_EQ(QFile::permissions(data) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(platform::expandTilde("~"), QDir::homePath());
    EXPECT_EQ(platform::expandTilde("~/Documents"), QDir::homePath() + "/Documents");
    EXPECT_EQ(platform::expandTilde("/tmp/~x"), "/tmp/~x");
    EXPECT_EQ(platform::expandTilde("~other/x"), "~other/x");
}
