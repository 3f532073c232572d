// Faults for tests that must hold when they run as root, as CI runs them: a limit on the size of
// files, a full file system, and the rights of an ordinary user. Root writes into read-only
// folders and reads files without permissions, but a file size limit binds root too, a full
// tmpfs is full for everyone, and a child process can give up root's rights.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::fakes {

// Lowers the limit on the size of the files this process writes (RLIMIT_FSIZE) and ignores
// SIGXFSZ, so a write past the limit fails with EFBIG ("File too large") rather than ending the
// process. Both are restored when the object goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit lower = m_old;
        lower.rlim_cur = bytes;
        m_ok = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return m_ok; }

private:
    struct rlimit m_old {};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_ok = false;
};

// What a child process answered: ran is false when it could not be set up (why says why).
struct ChildAnswer {
    bool ran = false;
    QByteArray answer;
    QString why;
};

namespace detail {

inline bool writeAllTo(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Runs prepare and then body in a forked child and hands back body's answer. prepare answers
// an empty text when all is ready, else the reason it is not (the child then ends with 3).
inline ChildAnswer runInChild(const std::function<QByteArray()>& prepare,
                              const std::function<QByteArray()>& body) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {false, {}, QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return {false, {}, QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))};
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray notReady = prepare();
        if (!notReady.isEmpty()) {
            writeAllTo(fds[1], notReady);
            ::_exit(3);
        }
        writeAllTo(fds[1], body());
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {true, answer, {}};
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        return {false, {}, QString::fromUtf8(answer)};
    return {false, {}, QStringLiteral("the child process ended abnormally (status %1)").arg(status)};
}

inline QByteArray errnoText(const char* what) {
    return QByteArray(what) + ": " + std::strerror(errno);
}

inline bool writeProcFile(const char* path, const QByteArray& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = writeAllTo(fd, text);
    ::close(fd);
    return ok;
}

} // namespace detail

// Runs body in a child process in which folder is a small tmpfs that is full: setup(folder) runs
// first, then the file system is filled to its last byte, then body(folder) runs and its answer
// comes back. Root mounts the tmpfs in a private mount namespace, an ordinary user inside a user
// namespace of its own; nothing is mounted outside the child. ran is false when neither can be
// made on this machine.
inline ChildAnswer runOnFullDisk(const QString& folder, const std::function<void(const QString&)>& setup,
                                 const std::function<QByteArray(const QString&)>& body) {
    const QByteArray where = QFile::encodeName(folder);
    auto prepare = [&]() -> QByteArray {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (uid != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return detail::errnoText("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
            if (!detail::writeProcFile("/proc/self/setgroups", "deny") ||
                !detail::writeProcFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
                !detail::writeProcFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
                return detail::errnoText("writing the user namespace's maps");
        } else if (::unshare(CLONE_NEWNS) != 0) {
            return detail::errnoText("unshare(CLONE_NEWNS)");
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return detail::errnoText("making the mounts private");
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0777") != 0)
            return detail::errnoText("mounting a tmpfs");
        setup(folder);
        const int fill =
            ::open((where + "/.filler").constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fill < 0)
            return detail::errnoText("creating the filler");
        // Whole pages first, then single bytes, until the file system refuses any more.
        const QByteArray page(4096, 'f');
        while (::write(fill, page.constData(), size_t(page.size())) > 0) {
        }
        while (::write(fill, "f", 1) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fill);
        if (!full)
            return detail::errnoText("filling the tmpfs");
        return {};
    };
    return detail::runInChild(prepare, [&] { return body(folder); });
}

// Runs body with two character devices, a null device and a full one (every write fails with
// ENOSPC), and hands back its answer. As root the devices are made afresh (mknod) on a tmpfs
// mounted over folder in a child process's private mount namespace, so a write that wrongly
// replaced a device cannot touch the machine's /dev. An ordinary user, who cannot replace
// anything in /dev, gets /dev/null and /dev/full, in this process.
inline ChildAnswer
runWithDevices(const QString& folder,
               const std::function<QByteArray(const QString& null, const QString& full)>& body) {
    if (::geteuid() != 0)
        return {true, body(QStringLiteral("/dev/null"), QStringLiteral("/dev/full")), {}};
    const QByteArray where = QFile::encodeName(folder);
    auto prepare = [&]() -> QByteArray {
        if (::unshare(CLONE_NEWNS) != 0)
            return detail::errnoText("unshare(CLONE_NEWNS)");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return detail::errnoText("making the mounts private");
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID, "size=64k,mode=0755") != 0)
            return detail::errnoText("mounting a tmpfs");
        if (::mknod((where + "/null").constData(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
            ::mknod((where + "/full").constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
            return detail::errnoText("making the devices");
        return {};
    };
    return detail::runInChild(
        prepare, [&] { return body(folder + QStringLiteral("/null"), folder + QStringLiteral("/full")); });
}

// Runs body with the rights of an ordinary user and hands back its answer: as root, in a child
// process that has become the user "nobody" (uid and gid 65534); as any other user, in this
// process. Whatever the body touches must be reachable by that user.
inline ChildAnswer runAsOrdinaryUser(const std::function<QByteArray()>& body) {
    if (::geteuid() != 0)
        return {true, body(), {}};
    auto prepare = []() -> QByteArray {
        constexpr uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            return detail::errnoText("becoming the user nobody");
        return {};
    };
    return detail::runInChild(prepare, body);
}

} // namespace platform::fakes
