// The web window on a real web engine under a virtual display, against a small HTTP server of
// the test's own on localhost: bookmarking a page as a PDF post, downloading a file into a post,
// the web search address, a link that asks for a new window, and the bookmarks sheet's sources.
#include "knowledge/core/locations.h"
#include "knowledge/core/tests/browserfixtures.h"
#include "knowledge/ui/bookmarkssheet.h"
#include "knowledge/ui/bookmarkwindow.h"
#include "knowledge/ui/browsewindow.h"
#include "knowledge/ui/downloadwindow.h"
#include "knowledge/ui/lorpostcontroller.h"
#include "knowledge/ui/webcontroller.h"
#include "knowledge/ui/webwindow.h"
#include "platform/fakes/fakes.h"
#include "platform/preferences.h"
#include "ui_bookmarkssheet.h"
#include "ui_bookmarkwindow.h"
#include "ui_browsewindow.h"
#include "ui_downloadwindow.h"
#include "ui_webwindow.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using namespace lorestash;

namespace {

// The engine shares its drawing with the windows; it must be said before the application exists.
const bool kSharedContexts = [] {
    // Setting the attribute inside a namespace-scope initializer runs it during static
    // initialization, before QTEST_MAIN's main creates the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Answers GET requests: pages, a file sent in pieces (the last one when the test releases it),
// and records every request target.
class LocalServer : public QObject {
public:
    // Every request target in arrival order, e.g. "/page.html"; the search test looks here for its
    // encoded query.
    QStringList targets;
    // The bytes served for /file.bin, kept here so the test can compare the post's copy with them.
    QByteArray file;
    // While false, the final eighth of the file is held back, keeping a download running for as
    // long as a test needs; the cancel test sets it back to true at its end.
    bool releaseLastPiece = false;

    // Listens on a free localhost port; each new socket is parented to the server object so it
    // lives until the server is destroyed.
    LocalServer() {
        QVERIFY(server_.listen(QHostAddress::LocalHost));
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
        // 256 KiB whose bytes follow from their position, so a copy with pieces lost or out of
        // order does not compare equal.
        file.resize(256 * 1024);
        for (qsizetype i = 0; i < file.size(); ++i)
            file[i] = char((i * 7 + i / 251) & 0xFF);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

private:
    // Collects bytes per socket until the blank line that ends the headers has arrived; a request
    // split over several reads is answered only once it is complete.
    void answer(QTcpSocket* socket) {
        QByteArray& request = pending_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // The target is the second space-separated word of the request line, e.g. "GET /page.html
        // HTTP/1.1" gives "/page.html"; a line without it gives an empty target.
        const QByteArray target = request.split(' ').value(1);
        // Emptied so a further request on the same socket starts fresh.
        request.clear();
        targets << QString::fromLatin1(target);
        if (target == "/file.bin") {
            sendFile(socket);
            return;
        }
        QByteArray body;
        // The title's slash and colon feed the bookmark file name test, and the large
        // target="_blank" link gives the new-window test something easy to click.
        if (target == "/page.html")
            body = "<html><head><title>A/B: Test Page</title></head><body><h1>Notes</h1>"
                   "<p><a id=\"blank\" href=\"/second.html\" target=\"_blank\" style=\"font-size:40px\">new "
                   "window</a></p>"
                   "</body></html>";
        else
            body = "<html><head><title>Second</title></head><body>second</body></html>";
        // Content-Length and Connection: close together let the engine treat the body as complete
        // when the socket closes.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
    // Sends the headers at once and then one piece every 40 ms; the attachment header makes the
    // engine handle the response as a download named data.bin.
    void sendFile(QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                      "Content-Disposition: attachment; filename=\"data.bin\"\r\nContent-Length: " +
                      QByteArray::number(file.size()) + "\r\nConnection: close\r\n\r\n");
        // The timer is a child of the socket, so it goes when the socket does.
        auto* timer = new QTimer(socket);
        // Shared so that every run of the lambda, which holds a copy, counts into the same total.
        auto sent = std::make_shared<qsizetype>(0);
        // 262144 / 8 = 32768 bytes, so the file goes in eight pieces.
        const qsizetype piece = file.size() / 8;
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent, piece] {
            // After seven pieces (229376 bytes), the next one would reach 262144, the file size;
            // that last piece waits until releaseLastPiece is true.
            const bool last = *sent + piece >= file.size();
            if (last && !releaseLastPiece)
                return;
            socket->write(file.mid(*sent, piece));
            *sent += piece;
            // Once the whole file is out, the timer stops and the connection closes, which ends
            // the download.
            if (*sent >= file.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(40);
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// One controller, one web window and one server serve all tests, which run in declaration order;
// later tests build on what earlier ones left, such as the post count.
class WebWindowTest : public QObject {
    Q_OBJECT
    platform::fakes::ScopedFakes fakes;
    std::unique_ptr<LocalServer> server;
    std::unique_ptr<platform::PreferencesStore> prefs;
    QTemporaryDir dir;
    std::unique_ptr<LorpostController> c;
    // Set in initTestCase once the web window has been shown.
    KQWebController* web = nullptr;

    QWebEnginePage* page() { return web->page(); }

private Q_SLOTS:
    void initTestCase() {
        (void)kSharedContexts;
        server = std::make_unique<LocalServer>();
        prefs = platform::PreferencesStore::inMemory();
        // Both the start page and the search service point at the local server, so no page comes
        // from outside.
        prefs->setValue(kStartPageKey, server->base() + QStringLiteral("/page.html"));
        prefs->setValue(kSearchServiceKey, server->base());
        QVERIFY(dir.isValid());
        c = std::make_unique<LorpostController>(*prefs, dir.path());
        c->start();
        QSignalSpy started(c.get(), &LorpostController::controlsChanged);
        c->showWebView();
        web = c->webController();
        QVERIFY(QTest::qWaitForWindowExposed(web->webWindow()));
        // Loading the start page can take a while under the virtual display, hence the 20-second
        // wait for its title before any test runs.
        QTRY_COMPARE_WITH_TIMEOUT(web->getWebTitle(), QStringLiteral("A/B: Test Page"), 20000);
        QTRY_VERIFY(!web->isLoading());
    }
    void cleanupTestCase() {
        c.reset();
        server.reset();
    }

    void theWebWindowDisablesBrowseControls() {
        auto& b = c->browseWindow()->ui();
        for (QWidget* w : {static_cast<QWidget*>(b.removePushButton), static_cast<QWidget*>(b.viewPushButton),
                           static_cast<QWidget*>(b.editorPushButton), static_cast<QWidget*>(b.webPushButton),
                           static_cast<QWidget*>(b.SearchField)})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        // Adding and both bookmark actions stay on while the web window is open.
        QVERIFY(b.addPushButton->isEnabled());
        QVERIFY(b.actionBookmarks->isEnabled() && b.actionAddBookmark->isEnabled());
        // The entry window beside the web window leaves the add button on.
        c->addPost();
        QVERIFY(b.addPushButton->isEnabled());
        c->cancelEntry();
    }

    void bookmarkingAPageStoresItAsPdf() {
        web->addBookmark();
        auto& w = web->bookmarkWindow()->ui();
        QVERIFY(web->bookmarkWindow()->isVisible());
        // The file name is the title with "/", ":" and spaces each made "_": "A/B: Test Page"
        // gives "A_B__Test_Page.pdf".
        QCOMPARE(w.bookFile->text(), QStringLiteral("A_B__Test_Page.pdf"));
        QCOMPARE(w.bookURL->text(), server->base() + QStringLiteral("/page.html"));
        w.bookwincat->setEditText("Web");
        // The topic button copies the page title into the topic field.
        QTest::mouseClick(w.bookAddTopic, Qt::LeftButton);
        QCOMPARE(w.bookwintop->currentText(), QStringLiteral("A/B: Test Page"));
        w.bookEntryField->setPlainText("a page worth keeping");
        // The spy is made before the click so a quickly emitted signal is not missed; its first
        // argument reports success.
        QSignalSpy published(web, &KQWebController::bookmarkPublished);
        QTest::mouseClick(w.bookPublishButton, Qt::LeftButton);
        QVERIFY(published.wait(30000));
        QVERIFY(published.first().value(0).toBool());
        QVERIFY(!web->bookmarkWindow()->isVisible());
        // The collection started empty and earlier tests published nothing, so its first post is
        // the bookmark.
        const Lorpost* post =
            c->knowledgeBase().findPost(c->knowledgeBase().postCollection().begin()->get()->identifier());
        QVERIFY(post);
        QCOMPARE(post->getFile(), QStringLiteral("A_B__Test_Page.pdf"));
        QCOMPARE(post->getURL(), server->base() + QStringLiteral("/page.html"));
        QVERIFY(fileBytes(c->knowledgeBase().attachmentPath(*post)).startsWith("%PDF"));
    }

    void aLinkToANewWindowOpensInTheSameView() {
        const QRect window = web->webWindow()->geometry();
        QVariant rect;
        // Asks the page for the centre of the link in page coordinates; the click has to reach the
        // view's focus proxy, the widget that takes input for the engine.
        page()->runJavaScript("(function(){var r=document.getElementById('blank').getBoundingClientRect();"
                              "return [r.left + r.width/2, r.top + r.height/2];})()",
                              [&](const QVariant& v) { rect = v; });
        QTRY_VERIFY(rect.isValid());
        const QVariantList xy = rect.toList();
        QWidget* target = web->webWindow()->findChild<QWebEngineView*>("webView")->focusProxy();
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(int(xy[0].toDouble()), int(xy[1].toDouble())));
        QTRY_COMPARE_WITH_TIMEOUT(web->getWebTitle(), QStringLiteral("Second"), 20000);
        QCOMPARE(page()->url().path(), QStringLiteral("/second.html"));
        // The window kept its place and size, and only one visible top-level window holds a web
        // view: the link loaded in place instead of opening another window.
        QCOMPARE(web->webWindow()->geometry(), window);
        int webWindows = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            webWindows += w->isVisible() && w->findChild<QWebEngineView*>() ? 1 : 0;
        QCOMPARE(webWindows, 1);
    }

    void aWebSearchSendsTheFullyEncodedQuery() {
        auto& w = web->webWindow()->ui();
        w.webSearchField->setText(QStringLiteral("a b \"c\" & d"));
        QTest::keyClick(w.webSearchField, Qt::Key_Return);
        // Spaces become %20 rather than "+", the quote %22 and "&" %26, followed by two fixed
        // encoding parameters.
        const QString expected = QStringLiteral("/search?q=a%20b%20%22c%22%20%26%20d&ie=UTF-8&oe=UTF-8");
        QTRY_VERIFY2_WITH_TIMEOUT(server->targets.contains(expected), qPrintable(server->targets.join(' ')),
                                  20000);
        // The same address must also be what the page ends up showing, fully encoded.
        QTRY_COMPARE_WITH_TIMEOUT(page()->url().toString(QUrl::FullyEncoded), server->base() + expected,
                                  20000);
        QTRY_VERIFY_WITH_TIMEOUT(!web->isLoading(), 20000);
    }

    void aDownloadShowsProgressAndBecomesAPostWithTheFile() {
        auto& d = web->downloadWindow()->ui();
        QList<int> progress;
        QObject scope; // the recording ends with this test
        // Connected with scope as context, so the recording stops when scope goes at the end of
        // this test.
        connect(d.downProgress, &QProgressBar::valueChanged, &scope, [&](int v) { progress << v; });
        server->releaseLastPiece = false;
        page()->load(QUrl(server->base() + QStringLiteral("/file.bin")));
        QTRY_VERIFY_WITH_TIMEOUT(web->downloadWindow()->isVisible(), 20000);
        QCOMPARE(d.downFile->text(), QStringLiteral("data.bin"));
        // 50 or more means at least four of the eight pieces have arrived; with the last piece
        // held back the bar cannot reach 100.
        QTRY_VERIFY_WITH_TIMEOUT(d.downProgress->value() >= 50, 20000);
        QVERIFY(d.downProgress->value() < 100); // the last piece is still to come

        // Publishing while the download runs waits for its end, with the window disabled.
        d.downwincat->setEditText("Files");
        d.downwintop->setEditText("Data");
        d.downEntryField->setPlainText("the data file");
        // Publishing during the download disables the window's controls and keeps it open until
        // the download ends.
        QTest::mouseClick(d.downPublishButton, Qt::LeftButton);
        QVERIFY(!d.downPublishButton->isEnabled());
        QVERIFY(!d.downwintop->isEnabled());
        QVERIFY(web->downloadWindow()->isVisible());
        // The spy exists before the last piece is released so the publish signal cannot be missed.
        QSignalSpy published(web, &KQWebController::downloadPublished);
        server->releaseLastPiece = true;
        QVERIFY(published.wait(30000));
        QVERIFY(published.first().value(0).toBool());
        QVERIFY(!web->downloadWindow()->isVisible());
        // The bar never went backwards and ended full.
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QCOMPARE(progress.last(), 100);

        // Found by topic, since the collection also holds the bookmark from the earlier test.
        const Lorpost* post = nullptr;
        for (const auto& p : c->knowledgeBase().postCollection())
            if (p->getTopic() == QLatin1String("Data"))
                post = p.get();
        QVERIFY(post);
        QCOMPARE(post->getFile(), QStringLiteral("data.bin"));
        // The post's stored file equals the served bytes exactly.
        QVERIFY(fileBytes(c->knowledgeBase().attachmentPath(*post)) == server->file);
        // The download's own file is gone: only the post's copy stays.
        QCOMPARE(QDir(c->tempFolder().path()).entryList({"download-*"}, QDir::Files), QStringList());
    }

    void aCancelledDownloadLeavesNothing() {
        auto& d = web->downloadWindow()->ui();
        server->releaseLastPiece = false;
        // The count from before, to prove the cancel adds no post.
        const qsizetype posts = c->knowledgeBase().postCollection().getCollectionSize();
        page()->load(QUrl(server->base() + QStringLiteral("/file.bin")));
        QTRY_VERIFY_WITH_TIMEOUT(web->downloadWindow()->isVisible(), 20000);
        // Some progress must show before cancelling, so the download has really started.
        QTRY_VERIFY_WITH_TIMEOUT(d.downProgress->value() > 0, 20000);
        QSignalSpy finished(web, &KQWebController::downloadFinished);
        QTest::mouseClick(d.downCancelButton, Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!finished.first().value(0).toBool());
        QVERIFY(!web->downloadWindow()->isVisible());
        QCOMPARE(c->knowledgeBase().postCollection().getCollectionSize(), posts);
        // Hidden files are listed too, so a leftover partial file of any kind would show here.
        QTRY_COMPARE(QDir(c->tempFolder().path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // QDir's count includes "." and "..", so the files folder holds exactly one entry per
        // post, i.e. 2 + posts.
        QCOMPARE(QDir(dir.filePath("Lorestash/files")).count(), uint(2 + posts));
        // Restores the default so later loads of /file.bin are not held back.
        server->releaseLastPiece = true;
    }

    void theBookmarksSheetListsPostsAndBrowserBookmarks() {
        // Creates sample browser profiles in the home and config folders, so the sheet finds two
        // sources besides the knowledge base.
        QVERIFY(test::makeBrowserProfiles(
            QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
        web->showBookmarks();
        auto& s = web->bookmarksSheet()->ui();
        QVERIFY(web->bookmarksSheet()->isVisible());
        QCOMPARE(web->bookmarkSources(), QStringList({"Lorestash", "Firefox", "Chromium"}));
        // The first source lists the knowledge base's own posts, one row per post.
        QCOMPARE(s.BookDSTabel->model()->rowCount(),
                 int(c->knowledgeBase().postCollection().getCollectionSize()));

        s.BookmarkPopup->setCurrentIndex(1);
        // activated is emitted by hand, as setCurrentIndex alone does not emit it.
        Q_EMIT s.BookmarkPopup->activated(1);
        QCOMPARE(s.BookDSTabel->model()->rowCount(), 3);
        QCOMPARE(s.BookDSTabel->model()->index(1, 0).data().toString(), QStringLiteral("Kernel"));
        // The typed "QT" narrows the second source's three rows to one, the row whose column 1
        // holds the address.
        QTest::keyClicks(s.bookSearchField, "QT");
        QCOMPARE(s.BookDSTabel->model()->rowCount(), 1);
        QCOMPARE(s.BookDSTabel->model()->index(0, 1).data().toString(), QStringLiteral("https://doc.qt.io/"));
        // The search is emptied before switching source so that all three rows of the third source
        // show.
        s.bookSearchField->clear();

        s.BookmarkPopup->setCurrentIndex(2);
        Q_EMIT s.BookmarkPopup->activated(2);
        QCOMPARE(s.BookDSTabel->model()->rowCount(), 3);
        QCOMPARE(s.BookDSTabel->model()->index(2, 0).data().toString(), QStringLiteral("GNU"));
        web->hideBookmarks();
    }
};

// QTEST_MAIN creates the application after the static initializer above has set the shared-context
// attribute, then runs the slots in order.
QTEST_MAIN(WebWindowTest)
#include "tst_web.moc"
