// The pieces every document program shares: recent documents, what opens at start, and the
// check for a newer version.
#include "platform/fakes/fakes.h"
#include "platform/launchoption.h"
#include "platform/preferences.h"
#include "platform/recentdocuments.h"
#include "platform/services.h"
#include "platform/versionlist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Builds a property list whose dict maps the program name to the build, and the program name
// followed by "*" to the version name.
QByteArray versionList(const char* build, const char* name = "2.0", const char* program = "Tallymere") {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>") +
           program + "</key><string>" + build + "</string><key>" + program + "*</key><string>" + name +
           "</string></dict></plist>";
}

// Makes an empty file; the test only needs the path to exist.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(RecentDocuments, NewestFirstOnceEachWithinTheLimit) {
    auto store = PreferencesStore::inMemory();
    RecentDocuments recent(*store, QStringLiteral("RecentDocuments"), 3);
    EXPECT_TRUE(recent.paths().isEmpty());
    for (const char* p : {"/a.doc", "/b.doc", "/a.doc", "/c.doc", "/d.doc"})
        recent.note(QString::fromLatin1(p));
    // With a limit of 3, the notes a, b, a, c, d leave d, c, a. The second a moved to the front
    // instead of appearing twice, and b fell off the end.
    EXPECT_EQ(recent.paths(), (QStringList{"/d.doc", "/c.doc", "/a.doc"}));
    // Another window's view of the same store sees the same list.
    EXPECT_EQ(RecentDocuments(*store, QStringLiteral("RecentDocuments"), 3).paths(), recent.paths());
    recent.note(QStringLiteral("relative.doc"));
    // A relative path is stored made absolute against the current folder.
    EXPECT_EQ(recent.paths().first(), QDir::current().absoluteFilePath(QStringLiteral("relative.doc")));
    recent.clear();
    EXPECT_TRUE(recent.paths().isEmpty());
    // Clearing removes the key from the store, not just its entries.
    EXPECT_FALSE(store->contains(QStringLiteral("RecentDocuments")));

    // A damaged list in the settings file: only its texts count, each once.
    store->setArray(QStringLiteral("RecentDocuments"),
                    {QStringLiteral("/x"), 7, QStringLiteral("/x"), QString()});
    EXPECT_EQ(recent.paths(), QStringList{"/x"});
}

TEST(LaunchOption, TextsRowsAndWhatOpens) {
    fakes::ScopedFakes fakes;
    struct Case {
        const char* text;
        int row;
        LaunchOption option;
    };
    // Texts outside the three options, even the empty one, fall back to Open new and row 0.
    for (const Case& c :
         {Case{"Open new", 0, LaunchOption::OpenNew}, Case{"Open last", 1, LaunchOption::OpenLast},
          Case{"Don't open", 2, LaunchOption::DontOpen}, Case{"Open later", 0, LaunchOption::OpenNew},
          Case{"", 0, LaunchOption::OpenNew}}) {
        EXPECT_EQ(launchOptionFromText(QString::fromUtf8(c.text)), c.option) << c.text;
        EXPECT_EQ(rowForLaunchOption(QString::fromUtf8(c.text)), c.row) << c.text;
    }
    EXPECT_EQ(launchOptionForRow(1), "Open last");
    EXPECT_EQ(launchOptionForRow(2), "Don't open");
    EXPECT_TRUE(fakes.log.lines.isEmpty());
    // Row 3 lies outside the three rows. It answers "Open new" and writes one line to the log,
    // which was empty until now.
    EXPECT_EQ(launchOptionForRow(3), "Open new");
    EXPECT_EQ(fakes.log.lines, QStringList{"Error in preferences when selecting document to open."});

    // gone is never created and older is. The recent list names gone first, as the newest.
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("gone.doc"));
    const QString older = dir.filePath(QStringLiteral("older.doc"));
    touch(older);
    const QStringList recent{gone, older};

    LaunchPlan plan = planLaunch(QStringLiteral("Open new"), recent);
    EXPECT_TRUE(plan.openUntitled);
    EXPECT_TRUE(plan.document.isEmpty());
    plan = planLaunch(QStringLiteral("Open last"), recent);
    EXPECT_FALSE(plan.openUntitled);
    EXPECT_EQ(plan.document, older); // the newest that still exists
    // A folder does not count as a document. With only a missing file and the folder listed,
    // nothing opens and no untitled document is made either.
    plan = planLaunch(QStringLiteral("Open last"), {gone, dir.path()});
    EXPECT_FALSE(plan.openUntitled);
    EXPECT_TRUE(plan.document.isEmpty());
    plan = planLaunch(QStringLiteral("Don't open"), recent);
    EXPECT_FALSE(plan.openUntitled);
    EXPECT_TRUE(plan.document.isEmpty());
    // An unknown option text plans an untitled document.
    EXPECT_TRUE(planLaunch(QStringLiteral("whatever"), recent).openUntitled);
}

TEST(VersionList, ReadingAndVerdict) {
    const auto list = readVersionList(versionList("57", "2.1"), QStringLiteral("Tallymere"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->build, "57");
    EXPECT_EQ(list->versionName, "2.1");
    // Refused: no bytes, text that is not a property list, a list keyed for another program, an
    // array at the root, and one byte over maxVersionListBytes.
    for (const QByteArray& bad :
         {QByteArray(), QByteArray("not a property list"), versionList("57", "2", "Quillo"),
          QByteArray("<plist version=\"1.0\"><array><string>57</string></array></plist>"),
          QByteArray(maxVersionListBytes + 1, ' ')})
        EXPECT_FALSE(readVersionList(bad, QStringLiteral("Tallymere"))) << bad.left(60).constData();

    struct Case {
        const char* own;
        const char* listed;
        VersionVerdict verdict;
    };
    // Builds compare as numbers, so 9 against 10 is a newer release. 56 against 056 is equal as a
    // number but not as text, which gives no verdict. An empty own build loses to any listed
    // build.
    for (const Case& c :
         {Case{"56", "56", VersionVerdict::UpToDate}, Case{"56", "57", VersionVerdict::NewerRelease},
          Case{"56", "55", VersionVerdict::NewerOwnBuild}, Case{"56", "056", VersionVerdict::NoVerdict},
          Case{"9", "10", VersionVerdict::NewerRelease}, Case{"", "1", VersionVerdict::NewerRelease}})
        EXPECT_EQ(versionVerdict(QString::fromLatin1(c.own), QString::fromLatin1(c.listed)), c.verdict)
            << c.own << " against " << c.listed;
}

TEST(VersionList, Addresses) {
    // The list lies at software/versionlist.xml below the configured address. Spaces around the
    // address and a trailing slash change nothing.
    EXPECT_EQ(versionListAddress(QStringLiteral("https://example.org")),
              QUrl(QStringLiteral("https://example.org/software/versionlist.xml")));
    EXPECT_EQ(versionListAddress(QStringLiteral(" https://example.org/zelvox/ ")),
              QUrl(QStringLiteral("https://example.org/zelvox/software/versionlist.xml")));
    // Blank text, or anything but an http or https address with a host, gives no address, so
    // isConfigured is false for it.
    for (const char* off : {"", "   ", "file:///etc/passwd", "ftp://example.org", "example.org"})
        EXPECT_FALSE(versionListAddress(QString::fromLatin1(off))) << off;

    // The download is the folder address followed by the program, a dash, the version name and
    // ".dmg".
    EXPECT_EQ(downloadAddress(QStringLiteral("https://example.org/dl/"), QStringLiteral("Tallymere"),
                              QStringLiteral("2.1")),
              QUrl(QStringLiteral("https://example.org/dl/Tallymere-2.1.dmg")));
    // The version name comes from the network: it cannot leave the download folder.
    EXPECT_EQ(downloadAddress(QStringLiteral("https://example.org/dl/"), QStringLiteral("Tallymere"),
                              QStringLiteral("../../x?y#z")),
              QUrl(QStringLiteral("https://example.org/dl/Tallymere-xyz.dmg")));
    // A blank folder address, or one that is not a web address, gives no download.
    EXPECT_FALSE(downloadAddress(QString(), QStringLiteral("Tallymere"), QStringLiteral("2.1")));
    EXPECT_FALSE(
        downloadAddress(QStringLiteral("javascript:"), QStringLiteral("Tallymere"), QStringLiteral("2")));
}

TEST(VersionList, TheAlertsOfEachVerdict) {
    fakes::ScopedFakes fakes;
    // The request carries the program, own build 56, the download folder and askedByUser, which
    // starts false as at a start-up check.
    VersionCheckRequest request{QStringLiteral("Tallymere"), QStringLiteral("56"),
                                QStringLiteral("https://example.org/dl/"), false};
    // The same build: quiet at start, up-to-date when asked.
    EXPECT_EQ(answerVersionList(versionList("56"), request), -1);
    EXPECT_TRUE(fakes.alerts.shown.empty());
    request.askedByUser = true;
    EXPECT_EQ(answerVersionList(versionList("56"), request), 0);
    ASSERT_EQ(fakes.alerts.shown.size(), 1u);
    EXPECT_EQ(fakes.alerts.shown.back().title, "Your Software is up-to-date");
    EXPECT_EQ(fakes.alerts.shown.back().message, "You have the most recent version of Tallymere.");

    // An own build newer than the listed one is reported even when the user did not ask.
    request.askedByUser = false;
    answerVersionList(versionList("55"), request);
    EXPECT_EQ(fakes.alerts.shown.back().title, "You have a newer version.");
    EXPECT_EQ(fakes.alerts.shown.back().message, "You appear to have a newer version than the latest build.");

    // A newer release: "Cancel" opens nothing, "OK" the download in the browser.
    fakes.alerts.answers = {1, 0};
    // The fake answers its alerts from the queue {1, 0}. This alert gets 1, Cancel, so the answer
    // is 1 and nothing opens.
    EXPECT_EQ(answerVersionList(versionList("57", "2.1"), request), 1);
    EXPECT_EQ(fakes.alerts.shown.back().title, "A New Version is Available");
    EXPECT_EQ(
        fakes.alerts.shown.back().message,
        "A new version of Tallymere is available version 2.1 (build 57). Would you like to download the "
        "new version now?");
    EXPECT_EQ(fakes.alerts.shown.back().buttons, (QStringList{"OK", "Cancel"}));
    EXPECT_TRUE(fakes.workspace.openedUrls.isEmpty());
    // The next alert takes 0, OK, which opens the download address built from the download folder.
    EXPECT_EQ(answerVersionList(versionList("57", "2.1"), request), 0);
    EXPECT_EQ(fakes.workspace.openedUrls,
              QList<QUrl>{QUrl(QStringLiteral("https://example.org/dl/Tallymere-2.1.dmg"))});

    // Nothing to say: a list that cannot be read, or builds equal only as numbers.
    const size_t shown = fakes.alerts.shown.size();
    // With askedByUser true, an up-to-date list would show an alert, so the unchanged count proves
    // neither list was answered.
    request.askedByUser = true;
    EXPECT_EQ(answerVersionList("<html>404</html>", request), -1);
    EXPECT_EQ(answerVersionList(versionList("056"), request), -1);
    EXPECT_EQ(fakes.alerts.shown.size(), shown);
}

TEST(WebAddresses, OnlyWebPagesReachTheBrowser) {
    fakes::ScopedFakes fakes;
    for (const char* refused : {"", "  ", "file:///home/u/.ssh/id_rsa", "javascript:alert(1)",
                                "mailto:a@b.org", "example.org/page", "https://"})
        EXPECT_FALSE(openWebAddress(QString::fromLatin1(refused))) << refused;
    // None of the refused texts reached the workspace; the accepted one is opened trimmed.
    EXPECT_TRUE(fakes.workspace.openedUrls.isEmpty());
    EXPECT_TRUE(openWebAddress(QStringLiteral(" https://example.org/support ")));
    EXPECT_EQ(fakes.workspace.openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/support"))});
}
