/*
 * Bridges Qt strings and the byte names the system calls take. decodeFileName hands each stretch
 * of valid UTF-8 to Qt's decoder and turns every byte that starts no valid sequence into
 * escapeBase plus that byte. encodeFileName reverses this. Each wrapper here (open, stat, mkdir,
 * opendir) encodes its path the same way and gives back names decoded the same way, with failures
 * told by strerror.
 */
#include "platform/filenames.h"

#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Only bytes 0x80 to 0xFF are ever escaped, since any byte below 0x80 is valid alone, so escapes
// are U+DC80 to U+DCFF.
constexpr char16_t escapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at p (at most n bytes), 0 when there is none: no
// overlong forms, no surrogates, nothing beyond U+10FFFF, as the decoder must refuse.
qsizetype validSequence(const unsigned char* p, qsizetype n) {
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    qsizetype len = 0;
    // lo and hi bound only the second byte; E0 and F0 raise lo against overlong forms, ED lowers
    // hi against surrogates (ED A0 80 would be U+D800), F4 lowers hi against code points past
    // U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c == 0xE0)
        len = 3, lo = 0xA0;
    else if (c == 0xED)
        len = 3, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF)
        len = 3;
    else if (c == 0xF0)
        len = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3)
        len = 4;
    else if (c == 0xF4)
        len = 4, hi = 0x8F;
    else
        return 0;
    // A sequence cut off by the end of the name is invalid, so each of its bytes is escaped one by
    // one.
    if (n < len || p[1] < lo || p[1] > hi)
        return 0;
    // Past the second byte, any continuation byte 0x80 to 0xBF is allowed.
    for (qsizetype i = 2; i < len; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    return len;
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString decodeFileName(const QByteArray& bytes) {
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype run = i;
        // The longest stretch of valid UTF-8 goes through Qt's decoder in one piece.
        while (run < n) {
            const qsizetype len = validSequence(p + run, n - run);
            if (!len)
                break;
            run += len;
        }
        if (run > i)
            name += QString::fromUtf8(bytes.constData() + i, run - i);
        // One byte is escaped and the scan resumes right after it. For "caf\xe9", the run covers
        // "caf"; E9 needs three bytes but only one is left, so it becomes U+DCE9.
        if (run < n)
            name += QChar(char16_t(escapeBase + p[run++]));
        i = run;
    }
    return name;
}

QByteArray encodeFileName(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype start = 0;
    // The loop runs one step past the end so the text after the last escape is flushed too.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        const bool end = i == name.size();
        const char16_t u = end ? 0 : name.at(i).unicode();
        // U+DCE9 falls in range and becomes the byte E9 again.
        const bool escaped = !end && u >= escapeBase + 0x80 && u <= escapeBase + 0xFF;
        if (!end && !escaped)
            continue;
        // An escaped byte only stands alone: a lone low surrogate, not half of a pair.
        if (escaped && i > 0 && name.at(i - 1).isHighSurrogate())
            continue;
        bytes += QStringView(name).sliced(start, i - start).toUtf8();
        if (escaped)
            bytes += char(u - escapeBase);
        start = i + 1;
    }
    return bytes;
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << decodeFileName(QByteArray(argv[i]));
    return args;
}

bool openFile(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* error) {
    int flags = O_CLOEXEC | O_NOCTTY;
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags |= O_RDWR | O_CREAT;
    else if (mode & QIODevice::WriteOnly)
        flags |= O_WRONLY | O_CREAT;
    else
        flags |= O_RDONLY;
    // Writing truncates unless appending or ExistingOnly; with ReadWrite it truncates only when
    // Truncate is asked for.
    if ((mode & QIODevice::WriteOnly) && !(mode & (QIODevice::Append | QIODevice::ExistingOnly)) &&
        (!(mode & QIODevice::ReadOnly) || (mode & QIODevice::Truncate)))
        flags |= O_TRUNC;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    if (mode & QIODevice::NewOnly)
        flags |= O_EXCL;
    // Without O_CREAT, a missing file fails with ENOENT rather than being made.
    if (mode & QIODevice::ExistingOnly)
        flags &= ~O_CREAT;
    const int fd = ::open(encodeFileName(path).constData(), flags, 0666);
    if (fd < 0) {
        if (error)
            *error = systemReason(errno);
        return false;
    }
    // After a successful open the QFile owns the descriptor; when it refuses, the descriptor is
    // closed here.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

FileStatus fileStatus(const QString& path) {
    FileStatus s;
    const QByteArray name = encodeFileName(path);
    struct stat st {};
    // lstat tells whether path itself is a link; stat then follows it. A dangling link thus has
    // isLink true and exists false.
    if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        s.isLink = true;
    if (::stat(name.constData(), &st) != 0)
        return s;
    s.exists = true;
    s.isFolder = S_ISDIR(st.st_mode);
    s.isFile = S_ISREG(st.st_mode);
    s.size = st.st_size;
    return s;
}

bool makeFolders(const QString& path, QString* error) {
    const QByteArray bytes = encodeFileName(path);
    struct stat st {};
    // Each folder from the top down; one that exists already is fine, a file in the way is not.
    for (qsizetype end = bytes.indexOf('/', 1);; end = bytes.indexOf('/', end + 1)) {
        const QByteArray part = end < 0 ? bytes : bytes.left(end);
        if (!part.isEmpty() && ::mkdir(part.constData(), 0777) != 0 && errno != EEXIST) {
            if (error)
                *error = systemReason(errno);
            return false;
        }
        if (end < 0)
            break;
    }
    // mkdir also reports EEXIST for a file in the way, so only this final check tells a folder
    // from it.
    if (::stat(bytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error)
            *error = systemReason(ENOTDIR);
        return false;
    }
    return true;
}

FolderEntries folderEntries(const QString& folder) {
    FolderEntries r;
    DIR* dir = ::opendir(encodeFileName(folder).constData());
    if (!dir) {
        r.error = systemReason(errno);
        return r;
    }
    std::vector<QByteArray> names;
    // readdir returns null both at the end and on an error; errno, cleared before each call, is
    // the only way to tell them apart.
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error) {
        r.error = systemReason(error);
        return r;
    }
    // Names are sorted as bytes, before decoding, so escaped names keep their byte order.
    std::sort(names.begin(), names.end());
    for (const QByteArray& n : names)
        r.names << decodeFileName(n);
    r.ok = true;
    return r;
}

} // namespace platform
