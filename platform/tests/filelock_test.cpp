/*
 * Checks FileLock. A holder makes a sibling file named after the path plus .lock. A second locker
 * waits up to its timeout and then fails with an error naming the file and the holding process id.
 * Unlock removes the file, and a lock file left by a killed process is taken over. A forked child
 * holds the lock, so the holder is a separate process that can die without unlocking.
 */
#include "platform/filelock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A child process that takes the lock of path and holds it until it is killed. Answers its
// process id once it holds the lock, or -1.
pid_t holdInChild(const QString& path) {
    // The parent blocks on this pipe until the child says whether it got the lock, so the test
    // never races the child.
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        platform::FileLock lock(path);
        const char ok = lock.lock(0ms) ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        for (;;)
            ::pause(); // killed by the test, so the lock file stays behind
    }
    ::close(ready[1]);
    char ok = '0';
    // A failed fork, a child that exits before writing, or a '0' all make the answer -1.
    const bool got = pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
    ::close(ready[0]);
    return got ? pid : -1;
}

// SIGKILL cannot be caught, so the child never unlocks; waitpid reaps it so no zombie is left.
void killAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

} // namespace

TEST(FileLock, OneHolderAtATimeAndABoundedWait) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.xml"));
    platform::FileLock first(path);
    ASSERT_TRUE(first.lock()) << first.error().toStdString();
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".lock")));

    platform::FileLock second(path);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.lock(300ms));
    // The refusal must come only after the whole 300ms wait.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_TRUE(second.error().contains(QStringLiteral("\"notes.xml\" is being changed by another program")))
        << second.error().toStdString();
    // The holder is this test process itself, so its own pid is named.
    EXPECT_TRUE(second.error().contains(QStringLiteral("process %1").arg(::getpid())))
        << second.error().toStdString();

    first.unlock();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".lock")));
    EXPECT_TRUE(second.lock(0ms)) << second.error().toStdString();
    EXPECT_TRUE(second.error().isEmpty());
}

TEST(FileLock, ALiveProcessIsWaitedForAndADeadOnesLockTakenOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("atlas"));
    const pid_t holder = holdInChild(path);
    ASSERT_GT(holder, 0);

    platform::FileLock lock(path);
    EXPECT_FALSE(lock.lock(200ms));
    EXPECT_TRUE(lock.error().contains(QStringLiteral("process %1").arg(holder)))
        << lock.error().toStdString();

    // Killed while holding it: the lock file stays behind, and belongs to nobody.
    killAndReap(holder);
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral(".lock")));
    EXPECT_TRUE(lock.lock(0ms)) << lock.error().toStdString();
}

TEST(FileLock, AFolderThatIsNotThereIsNamed) {
    QTemporaryDir dir;
    platform::FileLock lock(dir.filePath(QStringLiteral("gone/doc.quillo")));
    EXPECT_FALSE(lock.lock(0ms));
    EXPECT_TRUE(lock.error().contains(QStringLiteral("\"doc.quillo\" can not be locked")))
        << lock.error().toStdString();
    EXPECT_TRUE(lock.error().contains(dir.filePath(QStringLiteral("gone")))) << lock.error().toStdString();
}
