#include "platform/atomicfile.h"

#include "platform/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

WriteResult writeFailure(const QString& path, int error) {
    return {false, QStringLiteral("Could not write \"%1\": %2").arg(path, reason(error))};
}

// Writes all of data to fd; 0 or the errno of the failure.
int writeAll(int fd, QByteArrayView data) {
    const char* p = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(std::min<qsizetype>(left, qsizetype(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        p += n;
        left -= n;
    }
    return 0;
}

// The descriptor a path names when it is one of the process's own open descriptors.
std::optional<int> descriptorNamed(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (clean == QLatin1String("/dev/stdout"))
        return STDOUT_FILENO;
    if (clean == QLatin1String("/dev/stderr"))
        return STDERR_FILENO;
    static const QRegularExpression fdPath(QStringLiteral("^/(?:dev/fd|proc/self/fd)/(\\d{1,9})$"));
    const QRegularExpressionMatch m = fdPath.match(clean);
    if (m.hasMatch())
        return m.captured(1).toInt();
    return std::nullopt;
}

// Follows symbolic links to the file they name, which need not exist yet. Relative targets are
// taken from the link's folder. nullopt with errno ELOOP for a loop.
std::optional<QByteArray> followLinks(QByteArray path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 255) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size())
            return path; // changed under us: take the path as it is
        target.truncate(n);
        if (!target.startsWith('/')) {
            const qsizetype slash = path.lastIndexOf('/');
            target.prepend(slash >= 0 ? path.left(slash + 1) : QByteArray());
        }
        path = target;
    }
    errno = ELOOP;
    return std::nullopt;
}

// Writes the new contents to a descriptor: 0, or the errno of the failure.
using Filler = std::function<int(int fd)>;

WriteResult writeThrough(const QString& path, int fd, const Filler& fill) {
    // What this process printed through C's streams goes first.
    if (fd == STDOUT_FILENO)
        std::fflush(stdout);
    else if (fd == STDERR_FILENO)
        std::fflush(stderr);
    if (const int e = fill(fd))
        return writeFailure(path, e);
    return {};
}

WriteResult writeSpecialFile(const QString& path, const QByteArray& target, const Filler& fill) {
    const int fd = ::open(target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return writeFailure(path, errno);
    const WriteResult r = writeThrough(path, fd, fill);
    if (::close(fd) != 0 && r.ok && errno != EINTR)
        return writeFailure(path, errno);
    return r;
}

// Creates a new temporary file beside target: O_EXCL under a name nobody else uses.
int createTemporary(const QByteArray& folder, const QByteArray& name, mode_t mode, QByteArray& tempPath) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Keep the name within the file system's limit of 255 bytes.
    const QByteArray stem = "." + name.left(200) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray suffix(8, Qt::Uninitialized);
        for (char& c : suffix)
            c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        tempPath = folder + stem + suffix + ".tmp";
        const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

WriteResult replaceRegularFile(const QString& path, const QByteArray& target, const struct stat* existing,
                               const Filler& fill) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? target.left(slash + 1) : QByteArray("./");
    const QByteArray name = target.sliced(slash + 1);
    if (name.isEmpty())
        return writeFailure(path, EISDIR);

    // A new file is made with 0666 and the kernel takes the umask (and a default ACL of the
    // folder) off, as for any file an editor makes. A replacement starts owner-only and gets the
    // old file's permissions once its owner is set.
    QByteArray tempPath;
    const int fd = createTemporary(folder, name, existing ? S_IRUSR | S_IWUSR : 0666, tempPath);
    if (fd < 0)
        return writeFailure(path, errno);
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(tempPath.constData());
        return writeFailure(path, error);
    };
    if (existing) {
        // Only root or a member of the group may hand the file back; the permissions stay either way.
        if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid())
            (void)!::fchown(fd, existing->st_uid, existing->st_gid);
        if (::fchmod(fd, existing->st_mode & 07777) != 0)
            return fail(errno);
    }
    if (const int e = fill(fd))
        return fail(e);
    // A file system may only find out at the flush that the disk is full (delayed allocation,
    // network file systems): the rename waits for the data to be on the disk.
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(tempPath.constData());
        return writeFailure(path, e);
    }
    if (::rename(tempPath.constData(), target.constData()) != 0) {
        const int e = errno;
        ::unlink(tempPath.constData());
        return writeFailure(path, e);
    }
    // The rename itself reaches the disk with the folder; a failure here loses nothing.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return {};
}

WriteResult writeFile(const QString& path, const Filler& fill) {
    if (path.isEmpty())
        return writeFailure(path, ENOENT);
    if (const std::optional<int> fd = descriptorNamed(path))
        return writeThrough(path, *fd, fill);
    const std::optional<QByteArray> target = followLinks(encodeFileName(path));
    if (!target)
        return writeFailure(path, errno);
    struct stat st {};
    if (::stat(target->constData(), &st) != 0) {
        if (errno != ENOENT)
            return writeFailure(path, errno);
        return replaceRegularFile(path, *target, nullptr, fill);
    }
    if (S_ISDIR(st.st_mode))
        return writeFailure(path, EISDIR);
    if (!S_ISREG(st.st_mode))
        return writeSpecialFile(path, *target, fill);
    return replaceRegularFile(path, *target, &st, fill);
}

} // namespace

WriteResult writeFileAtomically(const QString& path, const QByteArray& data) {
    return writeFile(path, [&](int fd) { return writeAll(fd, data); });
}

WriteResult writeFileAtomically(const QString& path,
                                const std::function<bool(const PieceWriter& write)>& produce) {
    return writeFile(path, [&](int fd) {
        int error = 0;
        const bool made = produce([&](QByteArrayView piece) {
            if (error == 0)
                error = writeAll(fd, piece);
            return error == 0;
        });
        return error != 0 ? error : made ? 0 : EIO;
    });
}

WriteResult copyFileAtomically(const QString& from, const QString& to) {
    const int source = ::open(encodeFileName(from).constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (source < 0)
        return {false, QStringLiteral("Could not read \"%1\": %2").arg(from, reason(errno))};
    int readError = 0;
    const WriteResult written = writeFile(to, [&](int fd) {
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::read(source, buffer.data(), size_t(buffer.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                readError = errno;
                return readError;
            }
            if (n == 0)
                return 0;
            if (const int e = writeAll(fd, QByteArrayView(buffer.constData(), n)))
                return e;
        }
    });
    ::close(source);
    if (readError)
        return {false, QStringLiteral("Could not read \"%1\": %2").arg(from, reason(readError))};
    return written;
}

ReadResult readFile(const QString& path, qint64 maxBytes) {
    ReadResult r;
    // Opened by the name's bytes, so a name that is not UTF-8 is found.
    QFile file;
    QString why;
    if (!openFile(file, path, QIODevice::ReadOnly, &why)) {
        r.error = QStringLiteral("Could not read \"%1\": %2").arg(path, why);
        return r;
    }
    const qint64 size = file.size();
    if (size > maxBytes) {
        r.error = QStringLiteral("Could not read \"%1\": the file is larger than %2 MB")
                      .arg(path)
                      .arg(maxBytes / (1024 * 1024));
        return r;
    }
    // Read with a bound rather than trusting size() (pipes and special files report 0), in
    // pieces, so a generous bound costs nothing for a small file.
    const qint64 chunk = 1 << 20;
    // Read straight into room for the size the file reports, so that a large file is neither
    // copied as it grows nor passed through a buffer of its own per piece.
    r.data.reserve(std::min(size, maxBytes) + 1);
    while (r.data.size() <= maxBytes) {
        const qsizetype at = r.data.size();
        const qint64 want = std::min(chunk, maxBytes + 1 - at);
        r.data.resize(at + want);
        const qint64 got = file.read(r.data.data() + at, want);
        r.data.resize(at + std::max<qint64>(got, 0));
        if (got <= 0)
            break;
    }
    if (r.data.size() > maxBytes) {
        r.data.clear();
        r.error = QStringLiteral("Could not read \"%1\": the file is larger than %2 MB")
                      .arg(path)
                      .arg(maxBytes / (1024 * 1024));
        return r;
    }
    if (file.error() != QFile::NoError) {
        r.data.clear();
        r.error = QStringLiteral("Could not read \"%1\": %2").arg(path, file.errorString());
        return r;
    }
    r.ok = true;
    return r;
}

MappedFile::MappedFile(MappedFile&& other) noexcept {
    *this = std::move(other);
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        release();
        m_ok = other.m_ok;
        m_error = std::move(other.m_error);
        m_map = std::exchange(other.m_map, nullptr);
        m_mapSize = std::exchange(other.m_mapSize, 0);
        const bool buffered = other.m_view.data() == other.m_buffer.constData();
        m_buffer = std::move(other.m_buffer);
        m_view = buffered ? QByteArrayView(m_buffer) : other.m_view;
        other.m_view = {};
        other.m_ok = false;
    }
    return *this;
}

MappedFile::~MappedFile() {
    release();
}

void MappedFile::release() {
    if (m_map)
        ::munmap(m_map, size_t(m_mapSize));
    m_map = nullptr;
    m_mapSize = 0;
    m_view = {};
}

MappedFile MappedFile::open(const QString& path, qint64 maxBytes) {
    MappedFile f;
    const int fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (st.st_size > maxBytes) {
            ::close(fd);
            f.m_error = QStringLiteral("Could not read \"%1\": the file is larger than %2 MB")
                            .arg(path)
                            .arg(maxBytes / (1024 * 1024));
            return f;
        }
        if (st.st_size == 0) {
            ::close(fd);
            f.m_ok = true;
            return f;
        }
        // The reader goes through the whole file once, front to back: map it with its pages in.
        void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ::close(fd);
        if (map != MAP_FAILED) {
            f.m_map = map;
            f.m_mapSize = qsizetype(st.st_size);
            f.m_view = QByteArrayView(static_cast<const char*>(map), f.m_mapSize);
            f.m_ok = true;
            return f;
        }
    } else if (fd >= 0) {
        ::close(fd);
    }
    // Not a regular file, or one that cannot be mapped (or opened: readFile gives the reason).
    ReadResult r = readFile(path, maxBytes);
    f.m_ok = r.ok;
    f.m_error = std::move(r.error);
    f.m_buffer = std::move(r.data);
    f.m_view = QByteArrayView(f.m_buffer);
    return f;
}

} // namespace platform
