/*
 * Tests the people sources. vCard paths are read in the order given, and each folder in the name
 * order of its files; any bad path fails the whole load with its reason. The desktop address books
 * are tested with the session bus missing or silent. The helpers write files along with their
 * folders, build a minimal vCard 3.0 card, gather every address of a result in order, and point an
 * environment variable elsewhere for the length of one test.
 */
#include "contacts/core/sources.h"
#include "platform/fakes/faults.h"
#include "platform/filenames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace carddrop;

namespace {

// Creates any missing parent folders first, so one call can lay out a nested tree. ASSERT_TRUE
// inside a void helper returns only from this helper, not from the test that calls it.
void write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Uses CR LF line ends. fn and email go in unescaped, so callers pass plain text without commas or
// semicolons.
QByteArray card(const char* fn, const char* email) {
    return QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:") + fn + "\r\nEMAIL:" + email + "\r\nEND:VCARD\r\n";
}

// Flattens every person's addresses in result order, so one comparison checks which cards were
// read and in what order.
QStringList emailsOf(const LoadResult& r) {
    QStringList all;
    for (const Person& p : r.people)
        all += p.allValues();
    return all;
}

// Sets an environment variable for the life of the object.
struct ScopedEnv {
    QByteArray name, old;
    bool had;
    // Records whether the variable was set at all, which is not the same as set to empty, so the
    // destructor can unset it rather than leave an empty value behind.
    ScopedEnv(const char* n, const QByteArray& value)
        : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {
        qputenv(n, value);
    }
    ~ScopedEnv() {
        if (had)
            qputenv(name.constData(), old);
        else
            qunsetenv(name.constData());
    }
};

} // namespace

// Checks the extension without regard to case (a.VCF), skips notes.txt even though it holds a
// card, still reads hidden folders, and accepts a named file with no text at all.
TEST(VCardSource, FilesAndFoldersInNameOrder) {
    QTemporaryDir dir;
    // A vdir as CardDAV sync tools write it: one card per file, a folder per collection.
    write(dir.filePath("book/work/b.vcf"), card("B", "b@x.org"));
    write(dir.filePath("book/work/a.VCF"), card("A", "a@x.org"));
    write(dir.filePath("book/home/c.vcard"), card("C", "c@x.org"));
    write(dir.filePath("book/home/notes.txt"), "BEGIN:VCARD\nFN:No\nEMAIL:no@x.org\nEND:VCARD\n");
    write(dir.filePath("book/.hidden/d.vcf"), card("D", "d@x.org"));
    write(dir.filePath("two.vcf"), card("E", "e@x.org") + card("F", "f@x.org"));
    write(dir.filePath("empty.vcf"), "");

    // The expected order is two.vcf's cards as named first, then the book's files sorted by path
    // bytes: ".hidden" sorts before "home", which sorts before "work", so the addresses run d, c,
    // a, b.
    const LoadResult r =
        loadVCardPaths({dir.filePath("two.vcf"), dir.filePath("book"), dir.filePath("empty.vcf")});
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_EQ(emailsOf(r), QStringList({"e@x.org", "f@x.org", "d@x.org", "c@x.org", "a@x.org", "b@x.org"}));
    const Summary s = summarize(r.people);
    EXPECT_EQ(s.people, 6);
    EXPECT_EQ(s.addresses, 6);

    // A folder with no vCard files loads with no people. Only a file named on its own that holds
    // text but no card fails.
    write(dir.filePath("nothing/readme.txt"), "no cards here");
    const LoadResult none = loadVCardPaths({dir.filePath("nothing")});
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.people.empty());
}

// One missing path fails the load and drops the people already read from good.vcf.
TEST(VCardSource, UnreadableSourcesFailWithTheirReason) {
    QTemporaryDir dir;
    write(dir.filePath("good.vcf"), card("G", "g@x.org"));
    write(dir.filePath("text.vcf"), "This is a letter, not an address book.\n");

    LoadResult r = loadVCardPaths({dir.filePath("good.vcf"), dir.filePath("missing.vcf")});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.people.empty());
    EXPECT_TRUE(r.error.contains("missing.vcf")) << qPrintable(r.error);

    // This file is named directly and holds text with no card, so it fails. Found inside a folder,
    // it would only add no people.
    r = loadVCardPaths({dir.filePath("text.vcf")});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("holds no vCard")) << qPrintable(r.error);

    // A file the user may not read. Root reads anything, so the load runs with an ordinary
    // user's rights; the folders on the way stay open to that user.
    write(dir.filePath("locked/secret.vcf"), card("S", "s@x.org"));
    // The owner may write the file but not read it.
    QFile::setPermissions(dir.filePath("locked/secret.vcf"), QFileDevice::WriteOwner);
    // The temporary folder and "locked" get read and search rights for others, so the ordinary
    // user reaches the file and is refused only at the file itself.
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther;
    QFile::setPermissions(dir.path(), open);
    QFile::setPermissions(dir.filePath("locked"), open);
    // The lambda reports the outcome and the error as text. The expected text shows that the error
    // from the file layer passes through, not the "cannot be read" fallback.
    const platform::fakes::ChildAnswer locked = platform::fakes::runAsOrdinaryUser([&] {
        const LoadResult l = loadVCardPaths({dir.filePath("locked")});
        return QByteArray(l.ok ? "loaded\n" : "refused\n") + l.error.toUtf8();
    });
    ASSERT_TRUE(locked.ran) << qPrintable(locked.why);
    EXPECT_EQ(locked.answer, "refused\nCould not read \"" + dir.filePath("locked/secret.vcf").toUtf8() +
                                 "\": Permission denied");
}

// The bus address names a socket that does not exist. Only the fixed prefix, plus some reason
// after it, is checked, because the reason's wording is not set by this code.
TEST(DesktopSource, NoServiceGivesAClearReason) {
    QTemporaryDir dir;
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus").toUtf8());
    const LoadResult r = loadDesktopAddressBooks(5000);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith("The desktop’s address books cannot be read: ")) << qPrintable(r.error);
    EXPECT_GT(r.error.size(), QString("The desktop’s address books cannot be read: ").size());
}

TEST(DesktopSource, ASilentBusTimesOut) {
    // A bus that takes the connection and never answers must not hang the program.
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("silent-bus").toUtf8();
    // The socket listens but never accepts. Clients connect into the backlog, and nothing is ever
    // read or written.
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less than leaves room for the terminating zero. address{} is zero-filled, so
    // copying the path without its terminator is enough.
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(server, 8), 0); // connections wait in the backlog and are never answered
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("silent-bus").toUtf8());
    QElapsedTimer timer;
    timer.start();
    const LoadResult r = loadDesktopAddressBooks(1000);
    // 15000 ms is well beyond the 1000 ms timeout and still catches a wait that never ends.
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("did not answer in time")) << qPrintable(r.error);
    close(server);
}

// The file names are built from raw bytes and written through the platform helpers, because a name
// that is not UTF-8 cannot be spelled as an ordinary QString path.
TEST(VCardSource, NamesThatAreNotUtf8AreReadAndLinksBackUpAreNotFollowed) {
    QTemporaryDir dir;
    // Takes the folder as bytes, so raw name bytes can be appended to it.
    const QByteArray folder = QFile::encodeName(dir.filePath("book"));
    QDir().mkpath(dir.filePath("book/sub"));
    // "café.vcf" written in Latin-1 by an old system: Qt's own listing skips it.
    for (const auto& [name, email] : {std::pair<QByteArray, const char*>{"/caf\xe9.vcf", "cafe@x.org"},
                                      {"/sub/\xff\xfe.vcf", "ff@x.org"},
                                      {"/plain.vcf", "plain@x.org"}}) {
        QFile f;
        ASSERT_TRUE(platform::openFile(f, platform::decodeFileName(folder + name), QIODevice::WriteOnly));
        f.write(card("P", email));
    }
    // sub/up points back at book. Following it would walk book again and read each card twice.
    ASSERT_EQ(::symlink("..", (folder + "/sub/up").constData()), 0);

    // The byte order puts "caf…" before "plain.vcf", and "sub/" after both. Each address appears
    // once, which shows that the link was not followed.
    LoadResult r = loadVCardPaths({dir.filePath("book")});
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_EQ(emailsOf(r), QStringList({"cafe@x.org", "plain@x.org", "ff@x.org"}));

    // Named directly, as the command line hands it over.
    r = loadVCardPaths({platform::decodeFileName(folder + "/caf\xe9.vcf")});
    ASSERT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_EQ(emailsOf(r), QStringList({"cafe@x.org"}));
}
