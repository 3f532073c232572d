// The detail viewer on a real X server with the web engine: selecting an asset writes its page
// and its three pictures into the data folder and the view shows the asset; every display writes
// new picture files; a group shows the default page; the program becoming active again makes
// the folder anew and the page is written again.
#include "assets/core/exports.h"
#include "assets/ui/tests/uifixture.h"

#include <QDir>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace tallymere;
using test::UiFixture;

namespace {

const bool sharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

QStringList pictures() {
    return QDir(dataFolderPath()).entryList({QStringLiteral("*.tif")}, QDir::Files, QDir::Name);
}

// The text the page shows, once the view has it.
QString pageText(QWebEngineView* view) {
    QString text;
    bool done = false;
    view->page()->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                                [&](const QVariant& v) {
                                    text = v.toString();
                                    done = true;
                                });
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        return {};
    return text;
}

} // namespace

class ViewerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;

private Q_SLOTS:
    void initTestCase() { (void)sharedContexts; }
    void init() {
        f = std::make_unique<UiFixture>();
        createTemporaryDataDirectory();
    }
    void cleanup() {
        f.reset();
        removeTemporaryDataDirectory();
    }

    void selectingAnAssetWritesItsPageAndTheViewShowsIt() {
        MyDocument* w = f->window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const NodePtr tv = UiFixture::node(w, {"Electronics", "Television"});
        w->selectNodes({tv});
        // Nothing is written while the viewer is not on show.
        QVERIFY(pictures().isEmpty());
        w->findChild<QTabWidget*>(QStringLiteral("tabView"))->setCurrentIndex(1);
        QWebEngineView* view = w->webView();
        QVERIFY(view);
        QVERIFY(QTest::qWaitFor([&] { return view->title() == QLatin1String("Television"); }, 30000));
        QVERIFY(pageText(view).contains(QStringLiteral("Television")));
        QVERIFY(pageText(view).contains(QString::fromStdString(tv->nodeID())));

        const QStringList first = pictures();
        QCOMPARE(first.size(), 3);
        QVERIFY(first[0].startsWith(QLatin1String("a2img")));
        QVERIFY(first[1].startsWith(QLatin1String("a3img")));
        QVERIFY(first[2].startsWith(QLatin1String("aimg")));
        QFile page(dataFolderPath() + QStringLiteral("/asset.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        for (const QString& p : first)
            QVERIFY2(html.contains(dataFolderPath() + QLatin1Char('/') + p), qPrintable(p));
        QCOMPARE(w->viewerPage(), dataFolderPath() + QStringLiteral("/asset.html"));

        // A group shows the default page; showing the asset again writes new pictures.
        w->selectNodes({UiFixture::node(w, {"Furniture"})});
        QVERIFY(QTest::qWaitFor([&] { return view->title() != QLatin1String("Television"); }, 30000));
        w->selectNodes({tv});
        QVERIFY(QTest::qWaitFor([&] { return view->title() == QLatin1String("Television"); }, 30000));
        const QStringList second = pictures();
        QCOMPARE(second.size(), 6);

        // The program made active again: the folder is made anew and the page written again.
        ApplicationController::instance()->applicationWillBecomeActive();
        QCOMPARE(pictures().size(), 3);
        for (const QString& p : pictures())
            QVERIFY(!second.contains(p));
        QVERIFY(QFile::exists(dataFolderPath() + QStringLiteral("/asset.html")));

        // An edit shows at once.
        w->findChild<QTabWidget*>(QStringLiteral("tabView"))->setCurrentIndex(0);
        tv->setObject(Value("Big Television"), key::itemName);
        w->findChild<QTabWidget*>(QStringLiteral("tabView"))->setCurrentIndex(1);
        w->refreshViewer();
        QVERIFY(QTest::qWaitFor([&] { return view->title() == QLatin1String("Big Television"); }, 30000));
    }
};

QTEST_MAIN(ViewerTest)
#include "tst_viewer.moc"
