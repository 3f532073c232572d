/*
 * Checks the core rules against fixed examples: blank detection, which workflows refuse a post's
 * fields, addresses for opening and searching, bookmark names, opening applications by ending,
 * print and information text, preference paths, the download session's progress and publish steps,
 * private temporary copies of attachments, and which browse controls stay enabled while other
 * windows are open. Most tests are tables: each row pairs an input with its expected result, and
 * the loop names the row or input on failure. The file-based test writes and reads bytes through
 * the testutil.h helpers; no other state is shared between tests.
 */
#include "knowledge/core/attachments.h"
#include "knowledge/core/rules.h"
#include "knowledge/core/tests/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace lorestash;

// The boundary lies between three and four spaces: zero to three spaces are blank, while four
// spaces, a tab, a line break or any visible character are not.
TEST(Rules, BlankIsUpToThreeBlanks) {
    for (const char* s : {"", " ", "  ", "   "})
        EXPECT_TRUE(isBlank(QString::fromLatin1(s))) << '"' << s << '"';
    for (const char* s : {"    ", "\t", "\n", " a", "x"})
        EXPECT_FALSE(isBlank(QString::fromLatin1(s))) << '"' << s << '"';
}

TEST(Rules, RefusedInput) {
    // A complete post with category, topic and body; version, URL and file are empty (the field
    // order is the one setFields uses in PrintText).
    const PostFields ok{"Tools", "Topic", "", "", "", "Body"};
    // Copies the complete post and applies one change, so each row differs from it in exactly one
    // field.
    const auto with = [&](auto change) {
        PostFields f = ok;
        change(f);
        return f;
    };
    struct Case {
        const char* name;
        PostFields fields;
        // Each flag says whether that workflow accepts the fields, that is, refusalReason gives no
        // reason.
        bool publish, update, bookmark, download; // accepted?
    };
    // The table shows that category "all" in any letter case is refused, but not with a trailing
    // blank. A topic or body counts as empty only when blank by isBlank. Bookmark needs a URL that
    // is not empty. A URL of one blank is refused by every workflow, two or three blanks are
    // refused only by Update, and four blanks count as a real URL.
    const std::vector<Case> cases = {
        {"complete, no URL", ok, true, true, false, true},
        {"category ALL", with([](PostFields& f) { f.category = "ALL"; }), false, false, false, false},
        {"category aLl", with([](PostFields& f) { f.category = "aLl"; }), false, false, false, false},
        {"category all with blank", with([](PostFields& f) { f.category = "all "; }), true, true, false,
         true},
        {"topic of three blanks", with([](PostFields& f) { f.topic = "   "; }), false, false, false, false},
        {"topic of four blanks", with([](PostFields& f) { f.topic = "    "; }), true, true, false, true},
        {"blank category", with([](PostFields& f) { f.category = " "; }), false, false, false, false},
        {"blank body", with([](PostFields& f) { f.entry = "  "; }), false, false, false, false},
        {"body a line break", with([](PostFields& f) { f.entry = "\n"; }), true, true, false, true},
        {"URL one blank", with([](PostFields& f) { f.url = " "; }), false, false, false, false},
        {"URL two blanks", with([](PostFields& f) { f.url = "  "; }), true, false, true, true},
        {"URL three blanks", with([](PostFields& f) { f.url = "   "; }), true, false, true, true},
        {"URL four blanks", with([](PostFields& f) { f.url = "    "; }), true, true, true, true},
        {"URL given", with([](PostFields& f) { f.url = "x.org"; }), true, true, true, true},
    };
    for (const Case& c : cases) {
        // Attaches the row's name to every failure raised in this loop body.
        SCOPED_TRACE(c.name);
        // An empty result from refusalReason means the workflow accepts the fields, so negating it
        // gives the accepted flag to compare.
        EXPECT_EQ(!refusalReason(c.fields, Workflow::Publish), c.publish);
        EXPECT_EQ(!refusalReason(c.fields, Workflow::Update), c.update);
        EXPECT_EQ(!refusalReason(c.fields, Workflow::Bookmark), c.bookmark);
        EXPECT_EQ(!refusalReason(c.fields, Workflow::Download), c.download);
    }
    // When refused, the reason is a sentence naming the field.
    EXPECT_EQ(refusalReason(with([](PostFields& f) { f.topic = ""; }), Workflow::Publish),
              QStringLiteral("The topic is blank."));
}

TEST(Rules, UrlToOpenAddsHttpOnlyWithoutScheme) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"www.example.org", "http://www.example.org"},
        {"http://example.org", "http://example.org"},
        {"https://example.org/a?b=c", "https://example.org/a?b=c"},
        {"HTTPS://EXAMPLE.ORG", "HTTPS://EXAMPLE.ORG"},
        {"ftp://files.example.org", "ftp://files.example.org"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"file:///home/u/notes.txt", "file:///home/u/notes.txt"},
        {"localhost:8080/page", "http://localhost:8080/page"},
        {"example.org:80", "http://example.org:80"},
        {"1.2.3.4/x", "http://1.2.3.4/x"},
        {"", "http://"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(urlToOpen(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

// Quote, ampersand, hash, plus and space are all percent-encoded, so the query can not end the q
// parameter early. é becomes its two UTF-8 bytes %C3%A9, and the encoding parameters follow.
TEST(Rules, WebSearchEncodesTheWholeQuery) {
    const QString base = QStringLiteral("https://search.example");
    EXPECT_EQ(webSearchAddress(QStringLiteral("a b"), base),
              QStringLiteral("https://search.example/search?q=a%20b&ie=UTF-8&oe=UTF-8"));
    EXPECT_EQ(
        webSearchAddress(QStringLiteral("\"x\" & y#z+é"), base),
        QStringLiteral("https://search.example/search?q=%22x%22%20%26%20y%23z%2B%C3%A9&ie=UTF-8&oe=UTF-8"));
}

TEST(Rules, BookmarkNames) {
    // Slash, colon and space each become one underscore: "A/B: C" gives A_B__C plus ".pdf". An
    // empty name still yields ".pdf".
    EXPECT_EQ(bookmarkFileName(QStringLiteral("A/B: C")), QStringLiteral("A_B__C.pdf"));
    EXPECT_EQ(bookmarkFileName(QString()), QStringLiteral(".pdf"));
    // ".pdf" is added only when the name does not already end in it, compared without regard to
    // case. An empty name stays empty.
    EXPECT_EQ(bookmarkAttachmentName(QStringLiteral("page")), QStringLiteral("page.pdf"));
    EXPECT_EQ(bookmarkAttachmentName(QStringLiteral("Page.PDF")), QStringLiteral("Page.PDF"));
    EXPECT_EQ(bookmarkAttachmentName(QString()), QString());
}

// The application is chosen by the ending after the last dot, in any letter case. Unknown endings
// (txt, docx), a name with no dot such as "pdf", and an empty name give an empty string.
TEST(Rules, OpeningApplicationByEnding) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Photo.JPG", "Preview"},
        {"scan.jp2", "Preview"},
        {"doc.pdf", "Preview"},
        {"song.MP3", "QuickTime Player"},
        {"clip.3gpp", "QuickTime Player"},
        {"letter.rtf", "TextEdit"},
        {"report.doc", "Microsoft Word"},
        {"stream.ram", "RealOne Player"},
        {"notes.txt", ""},
        {"report.docx", ""},
        {"pdf", ""},
        {"", ""},
    };
    for (const auto& [name, app] : cases)
        EXPECT_EQ(openingApplication(QString::fromLatin1(name)), QString::fromLatin1(app)) << name;
    EXPECT_EQ(openOrGetMessage(QStringLiteral("Photo.JPG")),
              QStringLiteral("Do you want to open or get \"Photo.JPG\"?"));
}

TEST(Rules, PrintText) {
    Lorpost p;
    p.setFields({"Tools", "Grep", "3.7", "http://gnu.org", "grep.pdf", "Search text.\nFast."});
    // The identifier is read as year, month, day, hour, minute and second: 20050312143005 gives
    // Saturday, March 12, 2005 @ 14:30:05.
    p.setDateFromIdentifier(QStringLiteral("20050312143005"));
    // The header order is category, topic, file, URL, version, date, then one empty line and the
    // body unchanged.
    EXPECT_EQ(printText(p),
              QStringLiteral("Category: Tools\nTopic: Grep\nFile: grep.pdf\nURL: http://gnu.org\n"
                             "Version: 3.7\nDate: Saturday, March 12, 2005 @ 14:30:05\n\n"
                             "Search text.\nFast."));
    p.clearDate();
    // With no date the Date line is still written, just empty.
    EXPECT_TRUE(printText(p).contains(QStringLiteral("\nDate: \n\n")));
}

TEST(Rules, InformationLine) {
    // The arguments are shown, total, categories, files and URLs. Each noun is singular only for
    // exactly 1 (0 gives plural), parts are joined by "  -  ", and numbers get no thousands
    // separators.
    EXPECT_EQ(infoText(3, 12, 4, 1, 5),
              QStringLiteral("3 of 12 Posts  -  4 Categories  -  1 File  -  5 URLs"));
    EXPECT_EQ(infoText(1, 1, 1, 0, 0), QStringLiteral("1 of 1 Post  -  1 Category  -  0 Files  -  0 URLs"));
    EXPECT_EQ(infoText(0, 0, 0, 0, 1), QStringLiteral("0 of 0 Posts  -  0 Categories  -  0 Files  -  1 URL"));
    EXPECT_EQ(infoText(1000, 12345, 2, 2, 2),
              QStringLiteral("1000 of 12345 Posts  -  2 Categories  -  2 Files  -  2 URLs"));
}

TEST(Rules, PreferenceValue) {
    // A trailing "Lorestash/" folder is removed only when it ends the path with its slash; without
    // the slash, or with another folder name, the path stays as given.
    EXPECT_EQ(preferenceValueFor(QStringLiteral("~/Documents/Lorestash/")), QStringLiteral("~/Documents/"));
    EXPECT_EQ(preferenceValueFor(QStringLiteral("/data/Lorestash/")), QStringLiteral("/data/"));
    EXPECT_EQ(preferenceValueFor(QStringLiteral("/data/Lorestash")), QStringLiteral("/data/Lorestash"));
    EXPECT_EQ(preferenceValueFor(QStringLiteral("/data/notes")), QStringLiteral("/data/notes"));
    const QString home = QDir::homePath();
    EXPECT_EQ(abbreviateHome(home + QStringLiteral("/Documents/a.pdf")), QStringLiteral("~/Documents/a.pdf"));
    EXPECT_EQ(abbreviateHome(home), QStringLiteral("~"));
    // The home folder is replaced by ~ only at a path boundary: home followed by "er/x" is another
    // folder and stays whole.
    EXPECT_EQ(abbreviateHome(home + QStringLiteral("er/x")), home + QStringLiteral("er/x"));
    // Chosen folders are shown with ~ for home and always end with one slash.
    EXPECT_EQ(chosenFolderText(home + QStringLiteral("/Notes")), QStringLiteral("~/Notes/"));
    EXPECT_EQ(chosenFolderText(QStringLiteral("/srv/kb/")), QStringLiteral("/srv/kb/"));
    // The template is appended with no separator.
    EXPECT_EQ(insertTemplate(QStringLiteral("Intro"), QStringLiteral("Steps:")),
              QStringLiteral("IntroSteps:"));
}

TEST(DownloadSession, ProgressAndPublishing) {
    DownloadSession d;
    d.begin();
    EXPECT_TRUE(d.isDownloading());
    // Progress has no value until a response announces the length.
    EXPECT_FALSE(d.progress().has_value()); // no length announced yet
    d.response(200);
    EXPECT_EQ(d.progress(), 0.0);
    d.received(100);
    EXPECT_EQ(d.progress(), 50.0);
    d.received(33);
    // 133 of 200 bytes is 66.5 percent, truncated to 66.
    EXPECT_EQ(d.progress(), 66.0); // whole-number quotient
    // Asking to publish while it runs waits for the end, which then publishes.
    EXPECT_EQ(d.requestPublish(), DownloadSession::PublishStep::Wait);
    d.received(67);
    EXPECT_EQ(d.progress(), 100.0);
    // The publish request made while running is kept, so finishing answers Publish instead of only
    // announcing the end.
    EXPECT_EQ(d.finished(), DownloadSession::AfterFinish::Publish);
    EXPECT_FALSE(d.isDownloading());
    EXPECT_EQ(d.requestPublish(), DownloadSession::PublishStep::Publish);

    // begin starts a new session. Bytes beyond the announced length leave progress at 100, and
    // with no pending request finishing only announces the end.
    d.begin();
    d.response(10);
    d.received(1000); // more than announced
    EXPECT_EQ(d.progress(), 100.0);
    EXPECT_EQ(d.finished(), DownloadSession::AfterFinish::AnnounceEnd);

    d.begin();
    // With a length near the qint64 maximum, (max-1)/max must still give 99, so the percentage has
    // to be computed without multiplying the byte count by 100 first.
    d.response(std::numeric_limits<qint64>::max());
    d.received(std::numeric_limits<qint64>::max() - 1);
    EXPECT_EQ(d.progress(), 99.0);
    // A failure resets progress to 0 and ends the download.
    d.failed();
    EXPECT_EQ(d.progress(), 0.0);
    EXPECT_FALSE(d.isDownloading());
}

TEST(PrivateTempFolder, FreshPrivateCopies) {
    QTemporaryDir store;
    // The stored attachment has an identifier-like name; it is opened under a separate display
    // name.
    const QString attachment = store.filePath(QStringLiteral("20050312143005"));
    ASSERT_TRUE(test::writeBytes(attachment, "first"));

    PrivateTempFolder temp;
    ASSERT_TRUE(temp.isValid());
    // The private folder may not be readable by group or others, nor writable by others.
    EXPECT_EQ(QFileInfo(temp.path()).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(temp.downloadPath().startsWith(temp.path() + QLatin1Char('/')));

    // Each opening copies the stored file again under the display name.
    const auto one = temp.freshCopyForOpening(attachment, QStringLiteral("notes.txt"));
    ASSERT_TRUE(one);
    EXPECT_EQ(QFileInfo(*one).fileName(), QStringLiteral("notes.txt"));
    EXPECT_EQ(test::fileBytes(*one), QByteArray("first"));
    // The stored file changed: the next opening shows the new contents, not the old copy.
    ASSERT_TRUE(test::writeBytes(attachment, "second"));
    const auto two = temp.freshCopyForOpening(attachment, QStringLiteral("notes.txt"));
    ASSERT_TRUE(two);
    EXPECT_EQ(test::fileBytes(*two), QByteArray("second"));

    // A display name can not lead the copy out of the folder.
    for (const char* name : {"../../escape.txt", "/etc/passwd", "..", "a/b/", ""}) {
        const auto copy = temp.freshCopyForOpening(attachment, QString::fromLatin1(name));
        ASSERT_TRUE(copy) << name;
        EXPECT_TRUE(
            QFileInfo(*copy).canonicalFilePath().startsWith(QFileInfo(temp.path()).canonicalFilePath() + '/'))
            << name;
    }
    QString why;
    // A missing stored file gives no copy and fills in the reason.
    EXPECT_FALSE(
        temp.freshCopyForOpening(store.filePath(QStringLiteral("missing")), QStringLiteral("x"), &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST(Rules, BrowseControlsWhileOtherWindowsAreOpen) {
    using C = BrowseControls;
    // Starts from a default BrowseControls, in which every control is on (as the "nothing open"
    // row shows), and switches off each listed member through its member pointer.
    const auto with = [](std::initializer_list<bool C::*> off) {
        C c;
        for (bool C::*f : off)
            c.*f = false;
        return c;
    };
    // OpenWindows is filled with designated initializers, so each unnamed window is false.
    const struct {
        const char* name;
        OpenWindows open;
        BrowseControls expected;
    } cases[] = {
        {"nothing open", {}, C{}},
        {"entry", {.entry = true}, with({&C::add, &C::editor})},
        {"entry beside the web window",
         {.entry = true, .web = true},
         with({&C::remove, &C::view, &C::editor, &C::web, &C::search})},
        {"view", {.view = true}, with({&C::remove, &C::view, &C::search, &C::category, &C::editor})},
        {"remove question", {.removeQuestion = true}, with({&C::remove, &C::view, &C::editor, &C::add})},
        {"template editor", {.templateEditor = true}, with({&C::editor})},
        {"web", {.web = true}, with({&C::remove, &C::view, &C::editor, &C::web, &C::search})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(browseControls(c.open), c.expected) << c.name;
}
