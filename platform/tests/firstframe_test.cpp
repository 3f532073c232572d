// Work put off until a window is first drawn.
#include "platform/qt/firstframe.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>
#include <QWindow>

class FirstFrameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsOnceTheWindowIsDrawn() {
        QMainWindow window;
        int runs = 0;
        window.show();
        platform::whenFirstDrawn(&window, &window, [&] { ++runs; });
        QCOMPARE(runs, 0); // never from inside the call
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(runs, 1);
        QTest::qWait(50);
        QCOMPARE(runs, 1);
    }

    void nothingRunsOnceTheContextIsGone() {
        QMainWindow window;
        int runs = 0;
        auto* context = new QObject;
        window.show();
        platform::whenFirstDrawn(&window, context, [&] { ++runs; });
        delete context;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        QCOMPARE(runs, 0);
    }

    // Work a window starts as it is made waits for its first frame when the window is shown
    // before the event loop turns, and runs at that turn when it is not shown.
    void workStartedWhileMakingTheWindow() {
        for (const bool shown : {true, false}) {
            QMainWindow window;
            int runs = 0;
            bool exposedWhenRun = false;
            platform::whenShownAndDrawn(&window, &window, [&] {
                ++runs;
                exposedWhenRun = window.windowHandle() && window.windowHandle()->isExposed();
            });
            if (shown)
                window.show();
            QCOMPARE(runs, 0);
            QTRY_COMPARE(runs, 1);
            QCOMPARE(exposedWhenRun, shown);
            QTest::qWait(50);
            QCOMPARE(runs, 1);
        }
    }

    void clearButtonComesWithTheFirstFrameOfALaterShownWindow() {
        QMainWindow window;
        auto* field = new QLineEdit(&window);
        window.setCentralWidget(field);
        platform::enableClearButtonWhenDrawn(field, QStringLiteral("Clear search"));
        QCoreApplication::processEvents();
        QVERIFY(!field->isClearButtonEnabled()); // not while the window is not on screen
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(field->isClearButtonEnabled());
        const QList<QToolButton*> buttons = field->findChildren<QToolButton*>();
        QVERIFY(!buttons.isEmpty());
        for (QToolButton* b : buttons)
            QCOMPARE(b->accessibleName(), QStringLiteral("Clear search"));
    }
};

QTEST_MAIN(FirstFrameTest)
#include "firstframe_test.moc"
