#include "platform/guardedfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using platform::FileFingerprint;
using platform::OnChange;

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

void rewrite(const QString& path, const QByteArray& bytes) {
    // Far enough apart that a file system with coarse times still tells the writes apart.
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(platform::writeFileAtomically(path, bytes));
}

// What another program does to the file between this program's write and its next save, and
// whether each kind of fingerprint counts that as a change.
struct Meddling {
    const char* name;
    void (*act)(const QString& path);
    bool changedByContents;
    bool changedByStamp;
};

const Meddling meddlings[] = {
    {"nothing", [](const QString&) {}, false, false},
    {"writes the same bytes again", [](const QString& p) { rewrite(p, "mine"); }, false, true},
    {"writes other bytes", [](const QString& p) { rewrite(p, "theirs"); }, true, true},
    {"removes the file", [](const QString& p) { QFile::remove(p); }, false, false},
};

} // namespace

TEST(GuardedFile, EachFingerprintTellsAChangeByAnotherProgram) {
    for (const FileFingerprint kind : {FileFingerprint::Contents, FileFingerprint::Stamp})
        for (const Meddling& m : meddlings) {
            SCOPED_TRACE(std::string(m.name) + (kind == FileFingerprint::Stamp ? " (stamp)" : " (contents)"));
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("doc"));
            platform::FileVersion known;
            ASSERT_TRUE(platform::writeGuarded(path, "mine", known, kind, OnChange::Keep));
            EXPECT_EQ(known.path, platform::canonicalPath(path));
            const platform::FileVersion written = known;
            m.act(path);
            const QByteArray before = contents(path);

            const bool changed = kind == FileFingerprint::Stamp ? m.changedByStamp : m.changedByContents;
            const platform::GuardedWriteResult r =
                platform::writeGuarded(path, "mine, later", known, kind, OnChange::Keep);
            EXPECT_EQ(r.ok, !changed);
            EXPECT_EQ(r.changedElsewhere, changed);
            if (changed) {
                // Refused: the file and the version known are both left as they were.
                EXPECT_FALSE(r.error.isEmpty());
                EXPECT_EQ(contents(path), before);
                EXPECT_EQ(known.fingerprint, written.fingerprint);
                // Told to, it overwrites, and from then on its own saves go through again.
                ASSERT_TRUE(platform::writeGuarded(path, "mine, later", known, kind, OnChange::Overwrite));
            }
            EXPECT_EQ(contents(path), "mine, later");
            EXPECT_TRUE(platform::writeGuarded(path, "mine, last", known, kind, OnChange::Keep));
        }
}

TEST(GuardedFile, AVersionOfOneFileDoesNotGuardAnother) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    ASSERT_TRUE(platform::writeFileAtomically(b, "someone else's"));
    platform::FileVersion known;
    ASSERT_TRUE(platform::writeGuarded(a, "mine", known, FileFingerprint::Contents, OnChange::Keep));
    // "Save As" over another file replaces it, and the version known follows to the new file.
    ASSERT_TRUE(platform::writeGuarded(b, "mine", known, FileFingerprint::Contents, OnChange::Keep));
    EXPECT_EQ(contents(b), "mine");
    EXPECT_EQ(known.path, platform::canonicalPath(b));
    // A file read before: the version taken from its bytes guards it like one written.
    known = platform::FileVersion::ofContents(a, "mine");
    rewrite(a, "theirs");
    EXPECT_TRUE(
        platform::writeGuarded(a, "x", known, FileFingerprint::Contents, OnChange::Keep).changedElsewhere);
}

TEST(GuardedFile, AFileTooLargeToCompareCountsAsChanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc"));
    platform::FileVersion known;
    ASSERT_TRUE(platform::writeGuarded(path, "mine", known, FileFingerprint::Contents, OnChange::Keep));
    rewrite(path, QByteArray(64, 'x'));
    const auto r = platform::writeGuarded(path, "mine", known, FileFingerprint::Contents, OnChange::Keep,
                                          platform::FileLock::kDefaultWait, 16);
    EXPECT_TRUE(r.changedElsewhere);
    EXPECT_EQ(contents(path), QByteArray(64, 'x'));
}

TEST(GuardedFile, ALockHeldElsewhereStopsTheWriteWithItsReason) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc"));
    platform::FileVersion known;
    ASSERT_TRUE(platform::writeGuarded(path, "mine", known, FileFingerprint::Stamp, OnChange::Keep));
    const platform::FileVersion before = known;
    platform::FileLock held(path);
    ASSERT_TRUE(held.lock());
    const auto r =
        platform::writeGuarded(path, "later", known, FileFingerprint::Stamp, OnChange::Overwrite, 50ms);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.changedElsewhere);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(contents(path), "mine");
    EXPECT_EQ(known.fingerprint, before.fingerprint);
}
