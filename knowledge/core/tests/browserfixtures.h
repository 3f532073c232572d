// Bookmark files of the user's browsers, as Firefox and Chromium write them, made by tests.
#pragma once

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace lorestash::test {

// A Firefox profile's places.sqlite with the tables and columns the reader uses: two bookmarks
// in the menu, one in the toolbar, two folders, a smart query and a visited page that is not
// bookmarked. False when it could not be made.
inline bool makeFirefoxPlaces(const QString& file) {
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery q(db);
        for (const char* sql :
             {"CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR)",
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
              "INSERT INTO moz_bookmarks VALUES (6, 1, 4, 2, 0, 'Most Visited')"})
            ok = ok && q.exec(QString::fromLatin1(sql));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return ok;
}

inline const char* const kChromiumBookmarks = R"({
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

// A home folder with Firefox's default profile (named by an installation in profiles.ini, beside
// an older profile marked Default=1) and Chromium's default profile; configHome is where
// Chromium keeps its folder.
inline bool makeBrowserProfiles(const QString& home, const QString& configHome) {
    const QString firefox = home + QStringLiteral("/.mozilla/firefox");
    QFile ini(firefox + QStringLiteral("/profiles.ini"));
    QFile chromium(configHome + QStringLiteral("/chromium/Default/Bookmarks"));
    return QDir().mkpath(firefox + QStringLiteral("/abcd.default-release")) &&
           QDir().mkpath(firefox + QStringLiteral("/old.default")) && ini.open(QIODevice::WriteOnly) &&
           ini.write("[Profile1]\nName=old\nIsRelative=1\nPath=old.default\nDefault=1\n\n"
                     "[Profile0]\nName=default-release\nIsRelative=1\nPath=abcd.default-release\n\n"
                     "[Install4F96D1932A9F858E]\nDefault=abcd.default-release\nLocked=1\n") > 0 &&
           ini.flush() &&
           makeFirefoxPlaces(firefox + QStringLiteral("/abcd.default-release/places.sqlite")) &&
           QDir().mkpath(configHome + QStringLiteral("/chromium/Default")) &&
           chromium.open(QIODevice::WriteOnly) && chromium.write(kChromiumBookmarks) > 0 && chromium.flush();
}

} // namespace lorestash::test
