// The about panel and the older about box on the offscreen platform.
#include "coreframe/ui/zvaboutbox.h"
#include "coreframe/ui/zvaboutpanel.h"

#include "platform/fakes/fakes.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

// Every case works on the one controller from sharedInstance, and Qt runs the cases in the order
// written, so each case leaves the panel hidden for the next.
class AboutPanelsTest : public QObject {
    Q_OBJECT

private:
    ZVAboutPanelController* controller = nullptr;
    QScrollBar* bar() const { return controller->textView()->verticalScrollBar(); }

private Q_SLOTS:
    void initTestCase() {
        QString credits;
        for (int i = 0; i < 80; ++i)
            credits += QStringLiteral("<p>Credit line %1</p>").arg(i);
        qApp->setProperty("CFBundleName", "Quillo");
        qApp->setProperty("CFBundleShortVersionString", "2.1");
        qApp->setProperty("CFBundleVersion", "210");
        qApp->setProperty("NSHumanReadableCopyright", "Copyright 2026 Zelvox");
        qApp->setProperty("Credits", credits);
        controller = ZVAboutPanelController::sharedInstance();
        QCOMPARE(ZVAboutPanelController::sharedInstance(), controller);
    }

    // Emits aboutToQuit so whatever the shared panels connected to it runs before the test process
    // ends.
    void cleanupTestCase() {
        // As at the end of a program's run.
        QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
    }

    void showsTheProgramsInformation() {
        // The short version and the build number are joined: "2.1" and "210" give "Version 2.1
        // (build 210)".
        QCOMPARE(controller->versionField()->text(), QStringLiteral("Version 2.1 (build 210)"));
        QCOMPARE(controller->appNameField()->text(), QStringLiteral("Quillo"));
        QCOMPARE(controller->copyrightField()->text(), QStringLiteral("Copyright 2026 Zelvox"));
        const QString text = controller->textView()->toPlainText();
        // The credits are padded with ten line breaks at both ends.
        QVERIFY(text.startsWith(QString(10, QLatin1Char('\n')) + QStringLiteral("Credit line 0")));
        QVERIFY(text.endsWith(QStringLiteral("Credit line 79") + QString(10, QLatin1Char('\n'))));
        QVERIFY(controller->panelToDisplay()->windowFlags().testFlag(Qt::FramelessWindowHint));
        // The panel made from the layout is a child whose window is the frameless panel actually
        // shown.
        QCOMPARE(controller->panelInNib()->window(), static_cast<QWidget*>(controller->panelToDisplay()));
    }

    void scrollsOnePointPerTickAndRestartsAtTheTop() {
        controller->showPanel();
        QVERIFY(controller->panelToDisplay()->isVisible());
        QVERIFY(controller->scrollingTimer());
        // The timer is stopped right after this check so each tick below is driven by hand and the
        // values stay exact.
        QCOMPARE(controller->scrollingTimer()->interval(), 30);
        controller->stopScrollingAnimation(); // ticks by hand from here
        QVERIFY(bar()->maximum() > 10);
        QCOMPARE(bar()->value(), 0);
        controller->scrollOneUnit();
        QCOMPARE(bar()->value(), 1);
        controller->scrollOneUnit();
        QCOMPARE(bar()->value(), 2);
        QCOMPARE(controller->lastScrollAmount(), 1.0f);

        // At the maximum, one tick cannot move and leaves the value there; the next starts over at
        // 0 and moves one step, giving 1.
        bar()->setValue(bar()->maximum());
        controller->scrollOneUnit(); // can not move any further
        QCOMPARE(bar()->value(), bar()->maximum());
        controller->scrollOneUnit(); // so it starts again from the top
        QCOMPARE(bar()->value(), 1);
        controller->hidePanel();
    }

    void theTimerMovesTheCredits() {
        controller->showPanel();
        // With 30 ms ticks the bar reaches 3 well within the 3 second limit; hiding the panel also
        // drops the timer.
        QTRY_VERIFY_WITH_TIMEOUT(bar()->value() >= 3, 3000);
        controller->hidePanel();
        QVERIFY(!controller->scrollingTimer());
    }

    void showingAgainStartsAtTheTop() {
        controller->showPanel();
        controller->stopScrollingAnimation();
        // The position is left at 25 while hidden, yet showing again puts it back at 0.
        bar()->setValue(25);
        controller->hidePanel();
        controller->showPanel();
        QCOMPARE(bar()->value(), 0);
        controller->hidePanel();
    }

    void aKeyHidesThePanel() {
        controller->showPanel();
        // A key sent to the text view or, next, Escape sent to the panel itself both hide it and
        // drop the timer.
        QTest::keyClick(controller->textView(), Qt::Key_A);
        QVERIFY(!controller->panelToDisplay()->isVisible());
        QVERIFY(!controller->scrollingTimer());
        controller->showPanel();
        QTest::keyClick(controller->panelToDisplay(), Qt::Key_Escape);
        QVERIFY(!controller->panelToDisplay()->isVisible());
    }

    void aClickAnywhereHidesThePanel() {
        // Left and right clicks both hide the panel, whether on the text view's viewport or on the
        // name field.
        for (auto button : {Qt::LeftButton, Qt::RightButton}) {
            controller->showPanel();
            QTest::mouseClick(controller->textView()->viewport(), button);
            QVERIFY(!controller->panelToDisplay()->isVisible());
            controller->showPanel();
            QTest::mouseClick(controller->appNameField(), button);
            QVERIFY(!controller->panelToDisplay()->isVisible());
        }
    }

    void keysElsewhereGoOn() {
        QWidget other;
        other.show();
        controller->showPanel();
        QTest::keyClick(&other, Qt::Key_A);
        QVERIFY(controller->panelToDisplay()->isVisible());
        controller->hidePanel();
    }

    void losingFocusHidesThePanel() {
        controller->showPanel();
        // Two ways out: the application turning inactive hides the panel at once, while another
        // window becoming active does so later, hence QTRY_VERIFY.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!controller->panelToDisplay()->isVisible());

        controller->showPanel();
        QApplication::setActiveWindow(controller->panelToDisplay());
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other); // another window becomes the active one
        QTRY_VERIFY(!controller->panelToDisplay()->isVisible());
    }

    void creditsThatFitStayStill() {
        // Short text leaves no scroll range, so ticks neither move it nor restart it;
        // loadTextToScroll then puts the credits back.
        controller->textView()->setPlainText(QStringLiteral("short"));
        QCOMPARE(bar()->maximum(), 0);
        for (int i = 0; i < 5; ++i) {
            controller->scrollOneUnit();
            QCOMPARE(bar()->value(), 0);
        }
        controller->loadTextToScroll();
    }

    void olderAboutBoxPausesAtBothEnds() {
        platform::fakes::ScopedFakes fakes;
        // Three characters of credits give a maxScrollHeight of 3.0.
        qApp->setProperty("Credits", "abc");
        ZVAboutBox* box = ZVAboutBox::sharedInstance();
        QCOMPARE(ZVAboutBox::sharedInstance(), box);
        box->showPanel();
        QCOMPARE(box->window()->windowTitle(), QStringLiteral("About Quillo"));
        QCOMPARE(box->versionField()->text(), QStringLiteral("Version 2.1 (build 210)"));
        QVERIFY(box->window()->windowFlags().testFlag(Qt::Tool));
        QCOMPARE(box->maxScrollHeight(), 3.0f);
        QCOMPARE(box->currentPosition(), 0.0f);
        // Losing key status stops the timer, so the ticks below are counted by hand.
        box->windowDidResignKey(); // ticks by hand from here
        QVERIFY(!box->scrollTimer());

        // Each tick adds 0.01, so reaching 3.0 takes about 300 ticks; float rounding allows up to
        // 302, and on arrival the position is reset to 0 with restartAtTop set.
        int ticks = 0;
        while (!box->restartAtTop() && ticks < 1000) {
            box->scrollCredits();
            ++ticks;
        }
        QVERIFY(box->restartAtTop());
        QVERIFY(ticks >= 300 && ticks <= 302);
        QCOMPARE(box->currentPosition(), 0.0f);

        // Three seconds of rest at the end ...
        box->scrollCredits();
        QVERIFY(box->restartAtTop());
        fakes.clock.time = fakes.clock.time.addSecs(3);
        box->scrollCredits();
        QVERIFY(!box->restartAtTop());
        // ... and again at the top.
        box->scrollCredits();
        QCOMPARE(box->currentPosition(), 0.0f);
        fakes.clock.time = fakes.clock.time.addSecs(3);
        box->scrollCredits();
        QCOMPARE(box->currentPosition(), 0.01f);

        // Becoming key again makes a timer with interval 0, firing on each pass of the event loop;
        // hiding the window drops it.
        box->windowDidBecomeKey();
        QVERIFY(box->scrollTimer());
        QCOMPARE(box->scrollTimer()->interval(), 0);
        box->window()->hide();
        QVERIFY(!box->scrollTimer());
    }
};

QTEST_MAIN(AboutPanelsTest)
#include "tst_aboutpanels.moc"
