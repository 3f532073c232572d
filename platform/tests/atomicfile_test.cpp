/*
 * Tests the atomic file helpers from the outside. Each write either replaces the whole file, or
 * keeps the old one with an error of the form Could not write "path": reason, and leaves no
 * temporary file beside it. Failures come from real conditions made by the fault helpers: a folder
 * without write rights, a file size limit, a full disk and devices. Special files, links,
 * permissions, copies, bounded reads, mapped files and the path helpers each get their own test.
 */
#include "platform/atomicfile.h"
#include "platform/fakes/faults.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// These overloads make gtest print QString and QByteArray values as quoted text in failed
// expectations.
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << '"' << b.toStdString() << '"';
}

namespace {

// Every entry of a folder, hidden ones too: a failed write must leave no temporary file.
QStringList entries(const QString& folder) {
    // Hidden and system entries are listed so that a leftover dot-file would show. . and .. are
    // left out and names are sorted, so lists compare exactly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

mode_t modeOf(const QString& path) {
    // st starts zeroed, so a path that cannot be stat'ed reports mode 0, which matches no file
    // type.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode;
}

} // namespace

TEST(AtomicFile, ReplacesWholeOrNotAtAll) {
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.bin");
    ASSERT_TRUE(platform::writeFileAtomically(path, "first"));
    ASSERT_TRUE(platform::writeFileAtomically(path, "second"));
    auto r = platform::readFile(path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.data, "second");
    EXPECT_EQ(entries(dir.path()), QStringList{"doc.bin"});

    // A folder that cannot be written: the write fails with a reason and the old file stays. Root
    // writes anywhere, so the write is made with an ordinary user's rights.
    QDir(dir.path()).mkdir("locked");
    const QString locked = dir.filePath("locked/doc.bin");
    ASSERT_TRUE(platform::writeFileAtomically(locked, "kept"));
    // The outer folder stays reachable by other users, while locked loses every write bit, so only
    // root could still create a file in it.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
    QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                      QFileDevice::ReadOther | QFileDevice::ExeOther);
    const platform::fakes::ChildAnswer w = platform::fakes::runAsOrdinaryUser(
        [&] { return platform::writeFileAtomically(locked, "lost").error.toUtf8(); });
    // Write rights come back before any assertion can stop the test, so the temporary folder can
    // still be removed.
    QFile::setPermissions(dir.filePath("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(w.ran) << w.why.toStdString();
    EXPECT_EQ(w.answer, QByteArray("Could not write \"" + locked.toUtf8() + "\": Permission denied"));
    EXPECT_EQ(platform::readFile(locked).data, "kept");
    // The refused write left nothing behind in the locked folder.
    EXPECT_EQ(entries(dir.filePath("locked")), QStringList{"doc.bin"});

    // Missing parent folders are not created; the error ends with the system's text for the
    // missing path.
    auto missing = platform::writeFileAtomically(dir.filePath("no/such/folder/x"), "x");
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.endsWith("No such file or directory")) << missing.error.toStdString();

    auto folder = platform::writeFileAtomically(dir.filePath("locked"), "x");
    EXPECT_FALSE(folder.ok);
    EXPECT_TRUE(folder.error.endsWith("Is a directory")) << folder.error.toStdString();
}

TEST(AtomicFile, AFileSizeLimitKeepsTheOldFileAndSaysWhy) {
    // A limit binds root as well. A save smaller than any write buffer is the case that used to
    // leave an empty file behind and report success.
    struct Case {
        const char* what;
        qsizetype size;
    };
    // Both sizes exceed the 1024-byte limit, and each case gets a fresh folder.
    for (const Case c : {Case{"a small save", 3000}, Case{"a large save", 3 * 1024 * 1024}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("doc.bin");
        ASSERT_TRUE(platform::writeFileAtomically(path, "the old contents"));
        platform::WriteResult w;
        {
            platform::fakes::FileSizeLimit limit(1024);
            ASSERT_TRUE(limit.ok());
            w = platform::writeFileAtomically(path, QByteArray(c.size, 'n'));
        }
        EXPECT_FALSE(w.ok);
        EXPECT_EQ(w.error, "Could not write \"" + path + "\": File too large");
        EXPECT_EQ(platform::readFile(path).data, "the old contents");
        EXPECT_EQ(entries(dir.path()), QStringList{"doc.bin"});
    }
}

TEST(AtomicFile, AFullDiskKeepsTheOldFileAndSaysWhy) {
    QTemporaryDir dir;
    // The first function writes the old file while there is still room. The second runs on the
    // full disk and returns both errors, the kept contents and the folder's entries, one per line.
    const platform::fakes::ChildAnswer run = platform::fakes::runOnFullDisk(
        dir.path(),
        [](const QString& folder) { platform::writeFileAtomically(folder + "/doc.bin", "the old contents"); },
        [](const QString& folder) {
            const platform::WriteResult small = platform::writeFileAtomically(folder + "/doc.bin", "new");
            const platform::WriteResult fresh = platform::writeFileAtomically(folder + "/new.bin", "new");
            return small.error.toUtf8() + "\n" + fresh.error.toUtf8() + "\n" +
                   platform::readFile(folder + "/doc.bin").data + "\n" + entries(folder).join(' ').toUtf8();
        });
    // When no small disk can be made the test is skipped, but only for a user other than root.
    if (!run.ran) {
        // Root can always mount one; an ordinary user needs user namespaces.
        ASSERT_NE(::geteuid(), 0u) << run.why.toStdString();
        GTEST_SKIP() << "no tmpfs can be mounted here: " << run.why.toStdString();
    }
    const QString folder = dir.path();
    // A replacement and a new file fail with the same reason. Besides .filler only doc.bin exists,
    // so the failed new file left nothing.
    EXPECT_EQ(QString::fromUtf8(run.answer), "Could not write \"" + folder +
                                                 "/doc.bin\": No space left on device\n"
                                                 "Could not write \"" +
                                                 folder +
                                                 "/new.bin\": No space left on device\n"
                                                 "the old contents\n"
                                                 ".filler doc.bin");
}

TEST(AtomicFile, SpecialFilesAreWrittenThrough) {
    QTemporaryDir dir;

    // A device stays a device, and a device that refuses the data says why.
    const platform::fakes::ChildAnswer devices =
        platform::fakes::runWithDevices(dir.path(), [](const QString& null, const QString& full) {
            const platform::WriteResult toNull = platform::writeFileAtomically(null, "gone");
            const platform::WriteResult toFull = platform::writeFileAtomically(full, "x");
            return QByteArray(toNull.ok ? "ok" : "failed") +
                   (S_ISCHR(modeOf(null)) ? " device\n" : " file\n") +
                   toFull.error.toUtf8().replace(full.toUtf8(), "FULL") +
                   (S_ISCHR(modeOf(full)) ? " device" : " file");
        });
    ASSERT_TRUE(devices.ran) << devices.why.toStdString();
    // Writing to the null device succeeds, and both remain character devices rather than becoming
    // regular files.
    EXPECT_EQ(devices.answer, "ok device\nCould not write \"FULL\": No space left on device device");

    // A FIFO stays a FIFO and its reader gets the data.
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    // Opening a FIFO for writing waits for a reader, so the reader runs on its own thread. It
    // reads until end of file, which comes once the writer closes.
    std::thread reader([&] {
        QFile f(fifo);
        if (f.open(QIODevice::ReadOnly))
            received = f.readAll();
    });
    const platform::WriteResult viaFifo = platform::writeFileAtomically(fifo, "through the fifo");
    reader.join();
    EXPECT_TRUE(viaFifo.ok) << viaFifo.error.toStdString();
    EXPECT_EQ(received, "through the fifo");
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));

    // The names of open descriptors write to the descriptor, at its offset, also where it is a
    // regular file (a shell's "> file") that must not be replaced.
    struct Case {
        const char* path;
        int fd;
    };
    for (const Case c : {Case{"/dev/stdout", 1}, Case{"/dev/stderr", 2}}) {
        SCOPED_TRACE(c.path);
        const QString captured = dir.filePath("captured");
        QFile::remove(captured);
        // The captured file already holds "before;" and the descriptor's offset sits after it. So
        // "before;after" shows the write went through the descriptor at its offset instead of
        // replacing the file.
        const int file = ::open(QFile::encodeName(captured).constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, "before;", 7), 7);
        // stdio buffers are flushed before the redirect so no pending output lands in the captured
        // file.
        std::fflush(nullptr);
        // The real descriptor is saved and put back right after the write, before any expectation
        // can fail.
        const int saved = ::dup(c.fd);
        ::dup2(file, c.fd);
        const platform::WriteResult w = platform::writeFileAtomically(c.path, "after");
        ::dup2(saved, c.fd);
        ::close(saved);
        ::close(file);
        EXPECT_TRUE(w.ok) << w.error.toStdString();
        EXPECT_EQ(platform::readFile(captured).data, "before;after");
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const QString fdPath = QStringLiteral("/dev/fd/%1").arg(fds[1]);
    // The /dev/fd name of a pipe's write end is written through too; the 5 bytes "piped" arrive at
    // the read end.
    EXPECT_TRUE(platform::writeFileAtomically(fdPath, "piped"));
    ::close(fds[1]);
    // The zeroed buffer keeps the bytes read terminated for EXPECT_STREQ.
    char buffer[16] = {};
    EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "piped");
    ::close(fds[0]);
}

TEST(AtomicFile, ALinkStaysALinkAndItsFileIsReplaced) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("real");
    const QString target = dir.filePath("real/doc.bin");
    ASSERT_TRUE(platform::writeFileAtomically(target, "old"));
    // Relative link targets resolve from the link's own folder: link-to-link.bin leads to
    // link.bin, which leads to real/doc.bin.
    ASSERT_TRUE(QFile::link("real/doc.bin", dir.filePath("link.bin")));
    ASSERT_TRUE(QFile::link("link.bin", dir.filePath("link-to-link.bin")));

    ASSERT_TRUE(platform::writeFileAtomically(dir.filePath("link-to-link.bin"), "new"));
    EXPECT_TRUE(QFileInfo(dir.filePath("link.bin")).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath("link-to-link.bin")).isSymLink());
    EXPECT_EQ(platform::readFile(target).data, "new");
    EXPECT_EQ(entries(dir.filePath("real")), QStringList{"doc.bin"});

    // A link to a file not yet made makes the file it names.
    ASSERT_TRUE(QFile::link("real/later.bin", dir.filePath("dangling.bin")));
    ASSERT_TRUE(platform::writeFileAtomically(dir.filePath("dangling.bin"), "made"));
    EXPECT_EQ(platform::readFile(dir.filePath("real/later.bin")).data, "made");
    EXPECT_TRUE(QFileInfo(dir.filePath("dangling.bin")).isSymLink());

    // Two links naming each other make a loop; the write fails with the system's text for too many
    // levels of links.
    ASSERT_TRUE(QFile::link("loop-b", dir.filePath("loop-a")));
    ASSERT_TRUE(QFile::link("loop-a", dir.filePath("loop-b")));
    const platform::WriteResult loop = platform::writeFileAtomically(dir.filePath("loop-a"), "x");
    EXPECT_EQ(loop.error,
              "Could not write \"" + dir.filePath("loop-a") + "\": Too many levels of symbolic links");
}

TEST(AtomicFile, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirPermissions) {
    QTemporaryDir dir;
    struct Case {
        mode_t umask;
        mode_t created;
    };
    // A new file gets 0666 without the umask's bits: 022 gives 0644, 077 gives 0600, 002 gives
    // 0664 and 027 gives 0640.
    for (const Case c : {Case{022, 0644}, Case{077, 0600}, Case{002, 0664}, Case{027, 0640}}) {
        SCOPED_TRACE(c.umask);
        // The name carries the umask as three octal digits, such as new-022, so each case writes a
        // file of its own.
        const QString path = dir.filePath(QStringLiteral("new-%1").arg(c.umask, 3, 8, QLatin1Char('0')));
        const mode_t old = ::umask(c.umask);
        // The result is checked only after the old umask is back, so a failing case cannot change
        // the umask for later tests.
        const bool written = platform::writeFileAtomically(path, "x").ok;
        ::umask(old);
        ASSERT_TRUE(written);
        EXPECT_EQ(modeOf(path) & 07777, c.created);
    }
    const QString kept = dir.filePath("kept");
    ASSERT_TRUE(platform::writeFileAtomically(kept, "x"));
    // A file at 0640 keeps that mode when replaced under umask 077, which alone would give 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    const mode_t old = ::umask(077);
    EXPECT_TRUE(platform::writeFileAtomically(kept, "y"));
    ::umask(old);
    EXPECT_EQ(modeOf(kept) & 07777, 0640u);
}

TEST(AtomicFile, CopiesKeepTheOldFileOnFailure) {
    QTemporaryDir dir;
    const QString source = dir.filePath("source.bin");
    const QByteArray big(3 * 1024 * 1024 + 17, 's'); // more than one piece
    ASSERT_TRUE(platform::writeFileAtomically(source, big));
    const QString copy = dir.filePath("copy.bin");
    ASSERT_TRUE(platform::copyFileAtomically(source, copy));
    EXPECT_EQ(platform::readFile(copy).data, big);

    // copy is given small contents so the failed copy below can be shown to leave it alone.
    ASSERT_TRUE(platform::writeFileAtomically(copy, "the old copy"));
    platform::WriteResult w;
    {
        // 4096 bytes is far below the source's size, so the copy cannot fit.
        platform::fakes::FileSizeLimit limit(4096);
        w = platform::copyFileAtomically(source, copy);
    }
    EXPECT_EQ(w.error, "Could not write \"" + copy + "\": File too large");
    EXPECT_EQ(platform::readFile(copy).data, "the old copy");
    EXPECT_EQ(entries(dir.path()), QStringList({"copy.bin", "source.bin"}));

    // Source errors read Could not read with the source path, and the target keeps its contents.
    const platform::WriteResult missing = platform::copyFileAtomically(dir.filePath("absent"), copy);
    EXPECT_EQ(missing.error, "Could not read \"" + dir.filePath("absent") + "\": No such file or directory");
    const platform::WriteResult folder = platform::copyFileAtomically(dir.path(), copy);
    EXPECT_EQ(folder.error, "Could not read \"" + dir.path() + "\": Is a directory");
    EXPECT_EQ(platform::readFile(copy).data, "the old copy");
}

TEST(AtomicFile, ReadingIsBounded) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big");
    ASSERT_TRUE(platform::writeFileAtomically(path, QByteArray(2048, 'a')));
    // A file over the limit fails as a whole: no first 1024 bytes are returned.
    auto r = platform::readFile(path, 1024);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.data.isEmpty());
    EXPECT_FALSE(platform::readFile(dir.filePath("absent")).ok);
}

TEST(MappedFile, MapsRegularFilesAndReadsTheRest) {
    QTemporaryDir dir;
    const QString path = dir.filePath("book");
    ASSERT_TRUE(platform::writeFileAtomically(path, "mapped bytes"));
    platform::MappedFile mapped = platform::MappedFile::open(path);
    ASSERT_TRUE(mapped.ok()) << mapped.error().toStdString();
    EXPECT_EQ(mapped.bytes(), "mapped bytes");
    // Moving hands the mapping to moved and leaves mapped with no bytes.
    platform::MappedFile moved = std::move(mapped);
    EXPECT_EQ(moved.bytes(), "mapped bytes");
    EXPECT_TRUE(mapped.bytes().isEmpty());

    ASSERT_TRUE(platform::writeFileAtomically(dir.filePath("empty"), ""));
    const platform::MappedFile empty = platform::MappedFile::open(dir.filePath("empty"));
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.bytes().isEmpty());

    // A pipe has no size to map: it is read.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "from a pipe", 11), 11);
    ::close(fds[1]);
    // The write end was closed, so reading stops after the 11 bytes. Closing the read end once
    // open returns shows the MappedFile already holds them.
    const platform::MappedFile piped = platform::MappedFile::open(QStringLiteral("/dev/fd/%1").arg(fds[0]));
    ::close(fds[0]);
    ASSERT_TRUE(piped.ok()) << piped.error().toStdString();
    EXPECT_EQ(piped.bytes(), "from a pipe");

    // A 4-byte limit against the 12-byte file fails with a "larger than" error.
    const platform::MappedFile big = platform::MappedFile::open(path, 4);
    EXPECT_FALSE(big.ok());
    EXPECT_TRUE(big.error().contains("larger than")) << big.error().toStdString();
    const platform::MappedFile absent = platform::MappedFile::open(dir.filePath("absent"));
    EXPECT_FALSE(absent.ok());
    EXPECT_TRUE(absent.error().contains("absent")) << absent.error().toStdString();
}

TEST(Paths, PrivateFoldersAndTilde) {
    const QString data = platform::dataFolder("ZelvoxTest");
    EXPECT_TRUE(data.endsWith("/ZelvoxTest"));
    EXPECT_TRUE(QDir(data).exists());
    // The data folder must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(data) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(platform::expandTilde("~"), QDir::homePath());
    EXPECT_EQ(platform::expandTilde("~/Documents"), QDir::homePath() + "/Documents");
    // Only a leading ~, alone or followed by a slash, expands. A tilde inside a path, or ~
    // followed by a user name, is left as it is.
    EXPECT_EQ(platform::expandTilde("/tmp/~x"), "/tmp/~x");
    EXPECT_EQ(platform::expandTilde("~other/x"), "~other/x");
}
