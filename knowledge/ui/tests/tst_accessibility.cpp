// Every window of Lorestash as a screen reader meets it: the test opens them all, and a client of
// the desktop's accessibility bus (AT-SPI) walks their tree from outside. Each control has a name
// (its label as buddy, or a name of its own) and tables expose their cells.
#include "knowledge/ui/tests/windows.h"
#include "platform/fakes/accessibility.h"

#include <QProcess>

using namespace lorestash;

class AccessibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyControlHasANameAndTablesShowTheirCells() {
        test::Windows windows;
        QStringList opened;
        for (const auto& step : windows.steps(true)) {
            // "view" and then "edit" leave the view window in edit mode, with every control on.
            QWidget* window = step.open();
            QVERIFY2(window && window->isVisible(), qPrintable(step.name));
            if (!opened.contains(window->windowTitle()) && step.name != QLatin1String("view"))
                opened << window->windowTitle();
        }
        QVERIFY(QTest::qWaitForWindowExposed(windows.c->browseWindow()));

        QProcess walker;
        walker.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(LORESTASH_A11Y_WALKER), QCoreApplication::applicationName()});
        // The program answers the walker's questions from its own event loop.
        QVERIFY(QTest::qWaitFor([&] { return walker.state() == QProcess::NotRunning; }, 120000));
        const QString err = QString::fromUtf8(walker.readAllStandardError());
        QCOMPARE(walker.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(walker.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);

        QStringList windowsSeen, unnamed, cells;
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("WINDOW ")))
                windowsSeen << line.mid(7);
            else if (line.startsWith(QLatin1String("UNNAMED ")))
                unnamed << line.mid(8);
            else if (line.startsWith(QLatin1String("CELLS ")))
                cells << line.mid(6);
        }
        for (const QString& title : opened)
            QVERIFY2(windowsSeen.contains(title),
                     qPrintable(title + " not on the bus: " + windowsSeen.join(", ") + err));
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join('\n')));
        // The post table's cells carry the topics; the category table its categories.
        const auto table = [&](const QString& name) {
            for (const QString& c : cells)
                if (c.section(QStringLiteral(" | "), 1, 1) == name)
                    return c;
            return QString();
        };
        QVERIFY2(table("Posts").contains(QStringLiteral(" | grep")), qPrintable(cells.join('\n')));
        QVERIFY2(table("Posts").contains(QStringLiteral("Has an address")), qPrintable(table("Posts")));
        QVERIFY2(table("Categories").contains(QStringLiteral(" | Tools")), qPrintable(cells.join('\n')));
        QVERIFY2(table("Templates").contains(QStringLiteral(" | Bug")), qPrintable(cells.join('\n')));
    }
};

int main(int argc, char** argv) {
    if (!platform::fakes::onAccessibilityBus(argc, argv, "LORESTASH_A11Y_BUS"))
        return 1;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lorestash-a11y-test"));
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
