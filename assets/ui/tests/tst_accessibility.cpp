// Every window of Tallymere as a screen reader meets it: the test opens them all, each document
// window on another of its tabs, and a client of the desktop's accessibility bus (AT-SPI) reads
// them from outside. Every control on show has a name (its label as buddy, or a name of its
// own), and the outline and the tables expose their cells.
#include "assets/ui/preferenceswindow.h"
#include "assets/ui/templateeditor.h"
#include "assets/ui/tests/uifixture.h"
#include "coreframe/ui/zvaboutpanel.h"
#include "platform/fakes/accessibility.h"

#include <QCheckBox>
#include <QDialog>
#include <QProcess>
#include <QTabWidget>
#include <QWebEngineView>

using namespace tallymere;
using test::UiFixture;

namespace {

// What a screen reader offers to act on or read: these need a name to be told apart.
const QStringList controls = {
    QStringLiteral("push button"), QStringLiteral("toggle button"), QStringLiteral("text"),
    QStringLiteral("check box"),   QStringLiteral("radio button"),  QStringLiteral("combo box"),
    QStringLiteral("slider"),      QStringLiteral("spin button"),   QStringLiteral("page tab"),
    QStringLiteral("table"),       QStringLiteral("tree table"),    QStringLiteral("tree"),
    QStringLiteral("progress bar")};

struct Element {
    QString window, role, name, path;
};

// The elements on show of this program's windows (of those named, when some are), as the bus
// gives them.
std::vector<Element> readBus(const QStringList& windows, QString* error) {
    QProcess reader;
    reader.start(
        QStringLiteral("/usr/bin/python3"),
        QStringList{QStringLiteral(ZV_TEST_DATA_DIR "/a11y_dump.py"), QCoreApplication::applicationName()} +
            windows);
    // The program answers the reader's questions from its own event loop.
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 120000))
        reader.kill();
    *error = QString::fromUtf8(reader.readAllStandardError());
    std::vector<Element> out;
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return out;
    for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n')) {
        const QStringList f = line.split(u'\t');
        if (f.size() == 4)
            out.push_back({f[0], f[1], f[2], f[3]});
    }
    return out;
}

QString title(QWidget* w) {
    return w->windowTitle().remove(QStringLiteral("[*]"));
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;
    QStringList opened;
    QStringList unnamed;

    // Reads the windows `only` (every one opened when empty) from the bus, and notes each
    // control without a name.
    void walk(const QStringList& only = {}, std::vector<Element>* all = nullptr) {
        QString error;
        const std::vector<Element> elements = readBus(only, &error);
        QVERIFY2(!elements.empty(), qPrintable(error));
        QSet<QString> windows;
        for (const Element& e : elements) {
            windows.insert(e.window);
            if (e.window.trimmed().isEmpty())
                unnamed << QStringLiteral("a window: ") + e.path;
            // A pop-up's list belongs to its combo box, which carries the name.
            if (controls.contains(e.role) && e.name.trimmed().isEmpty() &&
                !e.path.contains(QLatin1String("/combo box/")))
                unnamed << e.window + QStringLiteral(" | ") + e.path;
        }
        for (const QString& t : only.isEmpty() ? opened : only)
            QVERIFY2(windows.contains(t),
                     qPrintable(t + " is not on the bus: " + windows.values().join(", ")));
        if (all)
            *all = elements;
    }

    // A new window with the sample inventory, the television chosen, on the tab `tab`.
    MyDocument* window(const char* tab) {
        MyDocument* w = f->window();
        w->selectNodes({UiFixture::node(w, {"Electronics", "Television"})});
        auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("tabView"));
        tabs->setCurrentWidget(tabs->findChild<QWidget*>(QLatin1String(tab)));
        opened << title(w);
        return w;
    }

private Q_SLOTS:
    void initTestCase() {
        f = std::make_unique<UiFixture>();
        createTemporaryDataDirectory();
    }
    void cleanupTestCase() {
        // The about panel's widgets go while the application is whole (the program does it when
        // it quits).
        delete ZVAboutPanelController::sharedInstance();
        f.reset();
        removeTemporaryDataDirectory();
    }

    void everyWindowHasNamedControlsAndExposesItsCells() {
        // The editor with each of the tools for every asset's fields.
        MyDocument* editor = window("editorTab");
        for (int tool = 1; tool < 3; ++tool) {
            MyDocument* w = window("editorTab");
            w->findChild<QTabWidget*>(QStringLiteral("globalFieldTabView"))->setCurrentIndex(tool);
            w->findChild<QCheckBox*>(QStringLiteral("editCodeAndValueButton"))->setChecked(true);
        }
        MyDocument* viewer = window("viewTab");
        window("reportTab")->generateSelectedReport();
        window("chartsTab");
        window("settingsTab");
        editor->showDepreciationSchedule();
        opened << title(editor->depScheduleSheet());

        PreferencesWindow* prefs = ApplicationController::instance()->preferencesWindow();
        prefs->showPanel();
        opened << title(prefs);
        TemplateEditor* templates = ApplicationController::instance()->templateEditor();
        templates->showEditor();
        opened << title(templates);
        ApplicationController::instance()->showLauncher();
        opened << QStringLiteral("Tallymere");

        QVERIFY(QTest::qWaitFor(
            [&] { return viewer->webView() && viewer->webView()->title() == QLatin1String("Television"); },
            30000));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                QVERIFY(QTest::qWaitForWindowExposed(w));

        std::vector<Element> elements;
        walk({}, &elements);
        // The outline gives its rows, the field table and the schedule their cells.
        const auto has = [&](const QString& window, const QString& name) {
            for (const Element& e : elements)
                if (e.window == window && e.name == name &&
                    (e.role == QLatin1String("table cell") || e.role == QLatin1String("tree item")))
                    return true;
            return false;
        };
        for (const char* cell : {"Furniture", "Electronics", "Television", "Serial", "TV-42"})
            QVERIFY2(has(title(editor), QString::fromUtf8(cell)), cell);
        QVERIFY(has(title(editor->depScheduleSheet()), QStringLiteral("2021")));

        // The other tab of the preferences, then the about panel over everything.
        prefs->findChild<QTabWidget*>(QStringLiteral("tabView"))->setCurrentIndex(1);
        ApplicationController::instance()->orderFrontZVAboutPanel();
        QWidget* about = ZVAboutPanelController::sharedInstance()->panelToDisplay();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        walk({title(prefs), title(about)});
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    }
};

int main(int argc, char** argv) {
    if (!platform::fakes::onAccessibilityBus(argc, argv, "TALLYMERE_A11Y_BUS"))
        return 1;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tallymere-a11y-test"));
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
