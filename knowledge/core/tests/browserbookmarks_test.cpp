/*
 * Tests for finding the user's browser profiles in a made-up home folder, reading their bookmarks
 * from Firefox's SQLite places file and Chromium's JSON file, the errors returned for files that
 * are not bookmarks, and KQBookDataSource, which lists either a post collection or a bookmark list
 * narrowed by a search text. The profile fixtures come from browserfixtures.h and are written into
 * temporary folders, so no real profile is read.
 */
#include "knowledge/core/browserbookmarks.h"
#include "knowledge/core/lorpostcollection.h"
#include "knowledge/core/tests/browserfixtures.h"
#include "knowledge/core/tests/testutil.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lorestash;

TEST(BrowserBookmarks, FirefoxAndChromiumOfTheDefaultProfiles) {
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral(".config"));
    ASSERT_TRUE(test::makeBrowserProfiles(home.path(), config));

    // Firefox comes first, and its file is the profile named by the installation section, not the
    // older profile marked Default=1.
    const std::vector<BrowserSource> sources = findBrowserSources(home.path(), config);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].name, QStringLiteral("Firefox"));
    EXPECT_TRUE(sources[0].file.endsWith(QStringLiteral("abcd.default-release/places.sqlite")));
    EXPECT_EQ(sources[1].name, QStringLiteral("Chromium"));

    QString error;
    const auto firefoxBookmarks = readBrowserBookmarks(sources[0], &error);
    ASSERT_TRUE(firefoxBookmarks) << error.toStdString();
    // The menu bookmark without a title takes its page's title, the toolbar one keeps its own
    // title over the page's, and the place: query, both folders and the page that was only visited
    // are left out.
    EXPECT_EQ(*firefoxBookmarks,
              (std::vector<WebBookmark>{{"Debian -- The Universal OS", "https://www.debian.org/"},
                                        {"Kernel", "https://kernel.org/"},
                                        {"Qt docs", "https://doc.qt.io/"}}));
    const auto chromium = readBrowserBookmarks(sources[1], &error);
    ASSERT_TRUE(chromium) << error.toStdString();
    // The bookmark bar's nested folder is flattened into the list, and the empty mobile folder
    // adds nothing.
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
    // A root that is not a folder object is skipped and gives an empty list, not a failure; no
    // error string is passed here.
    EXPECT_TRUE(parseChromiumBookmarks("{\"roots\": {\"other\": 5}}")->empty());
    QString error;
    const QString garbage = dir.filePath(QStringLiteral("places.sqlite"));
    ASSERT_TRUE(test::writeBytes(garbage, "this is not a database"));
    EXPECT_FALSE(readFirefoxBookmarks(garbage, &error));
    EXPECT_TRUE(error.contains(garbage)) << error.toStdString();
    EXPECT_FALSE(readChromiumBookmarks(dir.filePath(QStringLiteral("none")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("does not exist"))) << error.toStdString();
    // A folder with no profile in it yields no sources.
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
    EXPECT_EQ(model.rowCount(), 3); // posts without an address are listed too
    EXPECT_EQ(model.objectValue(QStringLiteral("Bookmark"), 0), QVariant(QStringLiteral("Qt notes")));
    EXPECT_EQ(model.objectValue(QStringLiteral("Address"), 2),
              QVariant(QStringLiteral("https://debian.org/QT")));
    EXPECT_EQ(model.objectValue(QStringLiteral("x"), 0), QVariant(QStringLiteral("Unknown Identifier!")));
    // The search ignores case: "qT" matches the first topic and the third URL, so the middle post
    // drops out.
    model.setSearchString(QStringLiteral("qT"));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.entry(1).title, QStringLiteral("Debian"));
    // Swapping in bookmarks keeps the "qT" search, which "GNU" does not match.
    model.setBookmarks({{"GNU", "https://gnu.org"}});
    EXPECT_EQ(model.rowCount(), 0); // the search stays
    model.setSearchString({});
    EXPECT_EQ(model.rowCount(), 1);
}
