// An exclusive lock on a file that more than one process may rewrite: a lock file beside it
// ("NAME.lock", QLockFile) held for the whole read-modify-write, so a process re-reads what
// another one wrote before it writes in turn, and nothing written in between is lost.
//
//     platform::FileLock lock(path);
//     if (!lock.lock())
//         return fail(lock.error()); // "... is being changed by another program ..."
//     ... read path again, change, write ...
//
// Every program that rewrites a file it read takes this lock around the change; readers that
// only look need not. A lock left behind by a process that has ended (a crash, a kill) is
// taken over at once; a live holder is waited for, but only for a bounded time, so a hung
// program never makes another one hang too.
#pragma once

#include <QLockFile>
#include <QString>
#include <chrono>

namespace platform {

class FileLock {
public:
    // How long lock() waits by default: far longer than any save takes, short enough that a
    // command line user is not left guessing.
    static constexpr std::chrono::milliseconds kDefaultWait{10000};

    // Prepares the lock of path; nothing is locked until lock().
    explicit FileLock(const QString& path);
    ~FileLock(); // lets go of a lock it holds
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock, waiting at most wait while another live process holds it. False when it
    // could not be had; error() then says why, fit to show the user.
    bool lock(std::chrono::milliseconds wait = kDefaultWait);
    void unlock();
    bool isLocked() const { return lock_.isLocked(); }
    const QString& error() const { return error_; }

    const QString& path() const { return path_; }
    QString lockFilePath() const { return lock_.fileName(); }

private:
    QString holderDescription() const;

    QString path_;
    QLockFile lock_;
    QString error_;
};

} // namespace platform
