// The version check against a web server on this machine, and the Open Recent menu.
#include "platform/fakes/fakes.h"
#include "platform/preferences.h"
#include "platform/qt/recentmenu.h"
#include "platform/qt/versioncheck.h"
#include "platform/recentdocuments.h"
#include "platform/versionlist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// One QApplication serves the whole test binary and is made on the first call; argc and argv are
// static because QApplication needs them to stay valid for its lifetime.
QApplication& application() {
    static int argc = 1;
    static char name[] = "versioncheck_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Answers every request with status and body, and remembers the request lines.
class WebServer {
public:
    WebServer(QByteArray status, QByteArray body) {
        // Listening without a port picks a free one, which address() reads back.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this, status, body] {
            QTcpSocket* s = server.nextPendingConnection();
            // The socket is the context object, so the handler goes away with the socket; each
            // read keeps only the request line, up to the first carriage return.
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, status, body] {
                const QByteArray request = s->readAll();
                requests << request.left(request.indexOf('\r'));
                // An HTTP/1.0 reply with Content-Length, followed by a disconnect, marks where the
                // body ends for the client.
                s->write("HTTP/1.0 " + status + "\r\nContent-Type: text/xml\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body);
                s->disconnectFromHost();
            });
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/zelvox").arg(server.serverPort()); }
    QTcpServer server;
    QList<QByteArray> requests;
};

// Runs the check and waits for its answer; -2 when none came.
int check(platform::VersionCheck& c, const platform::PreferencesStore& settings, bool asked) {
    // -2 is the "no answer yet" marker, because -1 is a real answer meaning the check showed no
    // alert.
    int answer = -2;
    c.check(settings, asked, [&](int button) { answer = button; });
    QElapsedTimer t;
    t.start();
    // Pumps events in 50 ms slices for up to 5 seconds, since the answer only arrives through
    // network events handled by the event loop.
    while (answer == -2 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return answer;
}

// This list names build 57 and version name 2.1; the checks run as build 56, so the list names a
// newer release.
const QByteArray list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                        "<key>Tallymere</key><string>57</string><key>Tallymere*</key><string>2.1</string>"
                        "</dict></plist>";

} // namespace

TEST(VersionCheck, FetchesTheListUnderTheConfiguredAddress) {
    application();
    platform::fakes::ScopedFakes fakes;
    auto settings = platform::PreferencesStore::inMemory();
    settings->registerDefaults(platform::VersionCheck::settingsDefaults());
    platform::VersionCheck versionCheck(QStringLiteral("Tallymere"), [] { return QStringLiteral("56"); });
    // With the defaults registered but no address set, the check counts as not configured.
    EXPECT_FALSE(platform::VersionCheck::isConfigured(*settings));

    WebServer web("200 OK", list);
    settings->setString(platform::versionCheckAddressKey, web.address());
    settings->setString(platform::downloadLocationKey, QStringLiteral("https://example.org/dl/"));
    EXPECT_TRUE(platform::VersionCheck::isConfigured(*settings));
    // The fake alert answers 0, "OK", so the download address should be opened.
    fakes.alerts.answers = {0};
    EXPECT_EQ(check(versionCheck, *settings, false), 0);
    // versionListAddress appends /software/versionlist.xml to the configured path /zelvox.
    EXPECT_EQ(web.requests, QList<QByteArray>{"GET /zelvox/software/versionlist.xml HTTP/1.1"});
    ASSERT_EQ(fakes.alerts.shown.size(), 1u);
    EXPECT_EQ(fakes.alerts.shown[0].title, "A New Version is Available");
    // downloadAddress joins the location, the program name, "-", the version name and ".dmg".
    EXPECT_EQ(fakes.workspace.openedUrls,
              QList<QUrl>{QUrl(QStringLiteral("https://example.org/dl/Tallymere-2.1.dmg"))});
}

TEST(VersionCheck, ANetworkFailureIsNoNews) {
    application();
    platform::fakes::ScopedFakes fakes;
    auto settings = platform::PreferencesStore::inMemory();
    platform::VersionCheck versionCheck(QStringLiteral("Tallymere"), [] { return QStringLiteral("56"); });
    for (const auto& [status, body] : {std::pair<QByteArray, QByteArray>{"404 Not Found", list},
                                       {"200 OK", QByteArray(platform::maxVersionListBytes + 10, ' ')}}) {
        WebServer web(status, body);
        settings->setString(platform::versionCheckAddressKey, web.address());
        // A readable list here would alert as a newer release, so -1 shows that the response was
        // rejected.
        EXPECT_EQ(check(versionCheck, *settings, true), -1) << status.constData();
        EXPECT_EQ(web.requests.size(), 1);
    }
    // Nobody listening.
    QTcpServer closed;
    // Binding a server and then closing it yields a port where nothing listens, so the connection
    // is refused.
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    settings->setString(platform::versionCheckAddressKey, QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_EQ(check(versionCheck, *settings, true), -1);
    // None of the three failures showed an alert.
    EXPECT_TRUE(fakes.alerts.shown.empty());
}

TEST(RecentMenu, OpensAndClears) {
    application();
    auto store = platform::PreferencesStore::inMemory();
    platform::RecentDocuments recent(*store);
    // The document noted last comes first, so a.quillo heads the menu.
    recent.note(QStringLiteral("/home/u/b.quillo"));
    recent.note(QStringLiteral("/home/u/a.quillo"));
    QStringList opened;
    QMenu menu;
    platform::fillRecentMenu(&menu, recent, [&](const QString& p) { opened << p; });
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 4); // two documents, a separator, "Clear Menu"
    EXPECT_EQ(actions[0]->text(), "a.quillo");
    EXPECT_EQ(actions[0]->toolTip(), "/home/u/a.quillo");
    // Triggering the second entry passes its full path to the open callback.
    actions[1]->trigger();
    EXPECT_EQ(opened, QStringList{"/home/u/b.quillo"});
    EXPECT_EQ(actions[3]->text(), "Clear Menu");
    actions[3]->trigger();
    EXPECT_TRUE(recent.paths().isEmpty());
    // Refilling the same menu replaces its entries; with no recent documents it holds a single
    // disabled item.
    platform::fillRecentMenu(&menu, recent, [&](const QString& p) { opened << p; });
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
}
