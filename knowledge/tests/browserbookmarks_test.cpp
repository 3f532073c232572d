/*
 * Tests the browser bookmark readers against fixtures made in a temporary folder: a Firefox
 * places.sqlite built with SQL, and a Chromium Bookmarks JSON text placed where findBrowserSources
 * looks under a fake home and config folder. Other cases check that broken or foreign files are
 * refused with a reason, and that KQBookDataSource lists either posts or bookmarks, filtered by a
 * case-insensitive search that survives switching between the two.
 */
#include "core/browserbookmarks.h"
#include "core/lorpostcollection.h"
#include "testutil.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lorestash;

namespace {

// A Firefox profile's places.sqlite with the tables and columns the reader uses: two
// bookmarks in the menu, one in the toolbar, a folder, a smart query and a visited page that is
// not bookmarked.
void makeFirefoxPlaces(const QString& file) {
    {
        // A named connection, so removeDatabase can drop it afterwards. The inner block ends db
        // and q first, as a connection should not be removed while objects still use it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // Type 2 rows are the menu and toolbar folders; type 1 rows are bookmarks whose fk is a
        // moz_places id. Row 4 has a NULL title, so the expected title comes from moz_places
        // instead. Row 6 points at a place: query and place 5 has no bookmark row; the expected
        // list has neither of them.
        for (const char* sql : {
                 "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR)",
                 "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent INTEGER, "
                 "position INTEGER, title LONGVARCHAR)",
                 "INSERT INTO moz_places VALUES (1, 'https://www.debian.org/', 'Debian -- The Universal OS')",
                 "INSERT INTO moz_places VALUES (2, 'https://doc.qt.io/', 'Qt Documentation')",
                 "INSERT INTO moz_places VALUES (3, 'https://kernel.org/', 'The Linux Kernel Archives')",
                 "INSERT INTO moz_places VALUES (4, 'place:sort=8', 'Most Visited')",
                 "INSERT INTO moz_places VALUES (5, 'https://example.org/', 'Visited only')",
                 "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, 'menu')",
                 "INSERT INTO moz_bookmarks VALUES (2, 2, NULL, 0, 1, 'toolbar')",
                 "INSERT INTO moz_bookmarks VALUES (3, 1, 2, 2, 1, 'Qt docs')",
                 "INSERT INTO moz_bookmarks VALUES (4, 1, 1, 1, 0, NULL)",
                 "INSERT INTO moz_bookmarks VALUES (5, 1, 3, 1, 1, 'Kernel')",
                 "INSERT INTO moz_bookmarks VALUES (6, 1, 4, 2, 0, 'Most Visited')",
             })
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

// Nested folders such as Work are walked too, and the empty synced root adds nothing; the expected
// order is the bar, its Work folder, then other.
const char* const kChromiumBookmarks = R"({
  "checksum": "0",
  "roots": {
    "bookmark_bar": {"children": [
      {"name": "Debian", "type": "url", "url": "https://www.debian.org/"},
      {"name": "Work", "type": "folder", "children": [
        {"name": "Qt", "type": "url", "url": "https://www.qt.io/"}]}],
      "name": "Bookmarks bar", "type": "folder"},
    "other": {"children": [{"name": "GNU", "type": "url", "url": "https://www.gnu.org/"}],
      "name": "Other bookmarks", "type": "folder"},
    "synced": {"children": [], "name": "Mobile bookmarks", "type": "folder"}
  },
  "version": 1
})";

} // namespace

TEST(BrowserBookmarks, FirefoxAndChromiumOfTheDefaultProfiles) {
    QTemporaryDir home;
    const QString firefox = home.filePath(QStringLiteral(".mozilla/firefox"));
    // profiles.ini marks old.default with Default=1, but its Install section names
    // abcd.default-release, and the test expects the latter profile's file to be the one found.
    ASSERT_TRUE(QDir().mkpath(firefox + QStringLiteral("/abcd.default-release")));
    ASSERT_TRUE(QDir().mkpath(firefox + QStringLiteral("/old.default")));
    ASSERT_TRUE(test::writeBytes(firefox + QStringLiteral("/profiles.ini"),
                                 "[Profile1]\nName=old\nIsRelative=1\nPath=old.default\nDefault=1\n\n"
                                 "[Profile0]\nName=default-release\nIsRelative=1\nPath=abcd.default-release\n\n"
                                 "[Install4F96D1932A9F858E]\nDefault=abcd.default-release\nLocked=1\n"));
    makeFirefoxPlaces(firefox + QStringLiteral("/abcd.default-release/places.sqlite"));
    const QString config = home.filePath(QStringLiteral(".config"));
    ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/chromium/Default")));
    ASSERT_TRUE(test::writeBytes(config + QStringLiteral("/chromium/Default/Bookmarks"), kChromiumBookmarks));

    // Firefox is expected before Chromium; both are found from the home folder and the config
    // folder passed in.
    const std::vector<BrowserSource> sources = findBrowserSources(home.path(), config);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].name, QStringLiteral("Firefox"));
    EXPECT_TRUE(sources[0].file.endsWith(QStringLiteral("abcd.default-release/places.sqlite")));
    EXPECT_EQ(sources[1].name, QStringLiteral("Chromium"));

    QString error;
    const auto firefoxBookmarks = readBrowserBookmarks(sources[0], &error);
    ASSERT_TRUE(firefoxBookmarks) << error.toStdString();
    // Menu bookmarks by position come first (Debian at 0, Kernel at 1), then the toolbar's Qt
    // docs.
    EXPECT_EQ(*firefoxBookmarks, (std::vector<WebBookmark>{{"Debian -- The Universal OS", "https://www.debian.org/"},
                                                            {"Kernel", "https://kernel.org/"},
                                                            {"Qt docs", "https://doc.qt.io/"}}));
    const auto chromium = readBrowserBookmarks(sources[1], &error);
    ASSERT_TRUE(chromium) << error.toStdString();
    EXPECT_EQ(*chromium, (std::vector<WebBookmark>{{"Debian", "https://www.debian.org/"},
                                                   {"Qt", "https://www.qt.io/"},
                                                   {"GNU", "https://www.gnu.org/"}}));
}

TEST(BrowserBookmarks, FilesThatAreNotBookmarksSayWhy) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
    } chromium[] = {{"not json", "{\"roots\": "}, {"an array", "[1, 2]"}};
    for (const auto& c : chromium) {
        QString error;
        EXPECT_FALSE(parseChromiumBookmarks(c.bytes, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    // A root that is not an object is skipped rather than refused: parsing succeeds and yields no
    // bookmarks.
    EXPECT_TRUE(parseChromiumBookmarks("{\"roots\": {\"other\": 5}}")->empty());
    QString error;
    const QString garbage = dir.filePath(QStringLiteral("places.sqlite"));
    ASSERT_TRUE(test::writeBytes(garbage, "this is not a database"));
    // A file SQLite can not read as a database is refused, and the message names the file.
    EXPECT_FALSE(readFirefoxBookmarks(garbage, &error));
    EXPECT_TRUE(error.contains(garbage)) << error.toStdString();
    EXPECT_FALSE(readChromiumBookmarks(dir.filePath(QStringLiteral("none")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("does not exist"))) << error.toStdString();
    // With neither a .mozilla nor a chromium folder, no source is found.
    EXPECT_TRUE(findBrowserSources(dir.path(), dir.path()).empty());
}

TEST(KQBookDataSource, PostsOrBookmarksFilteredByTheSearchText) {
    KQBookDataSource model;
    QAbstractItemModelTester tester(&model);
    LorpostCollection posts;
    for (const auto& [topic, url] : std::vector<std::pair<const char*, const char*>>{
             {"Qt notes", "https://doc.qt.io"}, {"no address", ""}, {"Debian", "https://debian.org/QT"}}) {
        Lorpost p;
        p.setTopic(QString::fromUtf8(topic));
        p.setURL(QString::fromUtf8(url));
        posts.addLorpost(std::move(p));
    }
    model.setPosts(posts);
    // Rows follow the order in which the posts were added, so row 2 is the Debian post.
    EXPECT_EQ(model.rowCount(), 3); // posts without an address are listed too
    EXPECT_EQ(model.objectValue(QStringLiteral("Bookmark"), 0), QVariant(QStringLiteral("Qt notes")));
    EXPECT_EQ(model.objectValue(QStringLiteral("Address"), 2), QVariant(QStringLiteral("https://debian.org/QT")));
    EXPECT_EQ(model.objectValue(QStringLiteral("x"), 0), QVariant(QStringLiteral("Unknown Identifier!")));
    model.setSearchString(QStringLiteral("qT"));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.entry(1).title, QStringLiteral("Debian"));
    // Switching to bookmarks keeps the search "qT", which the GNU entry does not match; clearing
    // the search shows it.
    model.setBookmarks({{"GNU", "https://gnu.org"}});
    EXPECT_EQ(model.rowCount(), 0); // the search stays
    model.setSearchString({});
    EXPECT_EQ(model.rowCount(), 1);
}
