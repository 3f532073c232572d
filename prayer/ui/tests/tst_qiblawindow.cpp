// The qibla window's wiring: the two calendars' grids, clicks and arrows, the month table that
// follows them, the once-a-minute clock, the exports, and the windows that come back at the next
// start in their stacking order.
#include "prayer/app/citymodels.h"
#include "prayer/ui/aboutwindow.h"
#include "prayer/ui/calendarcontrol.h"
#include "prayer/ui/citybox.h"
#include "prayer/ui/selectcitysheet.h"
#include "prayer/ui/tests/uifixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace salatrix;
using namespace salatrix::testing;

// Registering TimeValue lets QTest::addColumn and QFETCH carry it in the data rows of arrows.
Q_DECLARE_METATYPE(salatrix::TimeValue)

class QiblaWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;

    QiblaWindow* window(const char* city = "London") {
        // Every test window shows a sample city at position (40, 40), and the other flags are
        // passed through unchanged.
        return f->app->Qibla_NewWindow(false, findSample(city), QPoint(40, 40), true);
    }
    static DateTimeRec ymd(TimeValue t) { return SecondsToDate(t); }

private Q_SLOTS:
    // The fixture is rebuilt for each test. Unlike the preferences tests, init opens no window.
    void init() { f = std::make_unique<UiFixture>(); }
    void cleanup() { f.reset(); }

    void monthStartingOnSaturdayUsesTheSixthRow() {
        QiblaWindow* w = window();
        w->setDate(UiFixture::day(2025, 3, 10)); // March 2025 begins on a Saturday
        CalendarControl* g = w->gregorianCalendar();
        // Cells count from 0, so cell 6 is the seventh column of the first row. Cells 6 to 36 hold
        // the 31 days.
        QCOMPARE(g->grid().firstCell, 6);
        QCOMPARE(g->grid().lastCell, 36);
        // The last day sits in the sixth row; a click on it moves both calendars there.
        QTest::mouseClick(g, Qt::LeftButton, {}, CalendarControl::cellCenter(36));
        QCOMPARE(ymd(w->date()).day, 31);
        QCOMPARE(w->islamicCalendar()->date(), w->date());
        // The month table is rebuilt from the click and holds one row per day of March.
        QVERIFY(w->monthModel()->rowCount() == 31);
        // Past the month, and on the weekday headers, a click changes nothing.
        QTest::mouseClick(g, Qt::LeftButton, {}, CalendarControl::cellCenter(37));
        // The point y=5 lies in the weekday header band above the cells.
        QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(40, 5));
        QCOMPARE(ymd(w->date()).day, 31);
        // The hit test agrees with the drawing: the top-left pixel of each cell is that cell.
        for (int cell : {0, 6, 7, 36, 41}) {
            const QRect r = CalendarControl::cellRect(cell);
            // The hit test numbers cells from 1, so cell 0 gives 1 and cell 41 gives 42.
            QCOMPARE(CalendarControl_HitTestProc(r.left() + 1, r.top() + 1), cell + 1);
        }
    }

    void arrows_data() {
        QTest::addColumn<TimeValue>("from");
        QTest::addColumn<QString>("arrow");
        QTest::addColumn<QDate>("to");
        // A month step from the 31st lands on the month's last day: 29 February in 2024 and 28
        // February in 2023. A year step from 29 February rolls on to 1 March 2005.
        QTest::newRow("month up from 31 January of a leap year")
            << UiFixture::day(2024, 1, 31) << "gregorianMonthUp" << QDate(2024, 2, 29);
        QTest::newRow("month up from 31 January")
            << UiFixture::day(2023, 1, 31) << "gregorianMonthUp" << QDate(2023, 2, 28);
        QTest::newRow("year up from 29 February")
            << UiFixture::day(2004, 2, 29) << "gregorianYearUp" << QDate(2005, 3, 1);
        QTest::newRow("month down from January")
            << UiFixture::day(2024, 1, 15) << "gregorianMonthDown" << QDate(2023, 12, 15);
        QTest::newRow("year down") << UiFixture::day(2024, 6, 15) << "gregorianYearDown"
                                   << QDate(2023, 6, 15);
    }
    void arrows() {
        QFETCH(TimeValue, from);
        QFETCH(QString, arrow);
        QFETCH(QDate, to);
        QiblaWindow* w = window();
        w->setDate(from);
        w->findChild<QToolButton*>(arrow)->click();
        const DateTimeRec d = ymd(w->date());
        QCOMPARE(QDate(d.year, d.month, d.day), to);
        // Both calendars must show the new date after an arrow click.
        QCOMPARE(w->islamicCalendar()->date(), w->date());
        // The month table follows the new month and selects its day.
        QCOMPARE(w->monthModel()->rowCount(), to.daysInMonth());
        auto* table = w->findChild<QTableView*>("monthTable");
        // Table rows count from 0, so the current row is the day minus one.
        QCOMPARE(table->currentIndex().row(), to.day() - 1);
        // The title is the C-locale standalone month name, then a comma and the year.
        QCOMPARE(w->findChild<QLabel*>("gregorianTitle")->text(),
                 QStringLiteral("%1, %2").arg(QLocale::c().standaloneMonthName(to.month())).arg(to.year()));
    }

    void islamicArrowsStepTheIslamicMonth() {
        QiblaWindow* w = window();
        w->setDate(UiFixture::day(2024, 3, 20));
        const int shift = f->app->prefs().calendarShiftDays();
        const IslamicDate before = GregorianToIslamic(ymd(w->date()), shift);
        w->findChild<QToolButton*>("islamicMonthUp")->click();
        const IslamicDate after = GregorianToIslamic(ymd(w->date()), shift);
        // The modulo wraps month 12 around to 1, and the day stays the same.
        QCOMPARE(after.month, before.month % 12 + 1);
        QCOMPARE(after.day, before.day);
    }

    void islamicDayInAnotherGregorianMonthRecomputesTheTable() {
        QiblaWindow* w = window();
        w->setDate(UiFixture::day(2024, 3, 5));
        // Qibla_HandleCityDrop is called directly before the table is read, and the test then
        // expects 31 rows for March.
        w->Qibla_HandleCityDrop();
        QCOMPARE(w->monthModel()->rowCount(), 31);
        CalendarControl* islamic = w->islamicCalendar();
        // Day 1 of this Islamic month lies in February.
        QTest::mouseClick(islamic, Qt::LeftButton, {},
                          CalendarControl::cellCenter(islamic->grid().firstCell));
        const DateTimeRec d = ymd(w->date());
        QCOMPARE(d.month, 2);
        QCOMPARE(w->gregorianCalendar()->date(), w->date());
        // The table follows the new Gregorian month, February 2024, with 29 rows because 2024 is a
        // leap year.
        QCOMPARE(w->monthModel()->rowCount(), 29);
        QCOMPARE(w->monthModel()->rows().front().label, QStringLiteral("1 February"));
        QCOMPARE(w->findChild<QTableView*>("monthTable")->currentIndex().row(), d.day - 1);
    }

    void tableRowSetsBothCalendars() {
        QiblaWindow* w = window();
        w->setDate(UiFixture::day(2024, 1, 15));
        w->Qibla_HandleCityDrop();
        auto* table = w->findChild<QTableView*>("monthTable");
        // Row 19 is the 20th, and selecting it moves both calendars to that day.
        table->setCurrentIndex(w->monthModel()->index(19, 0));
        QCOMPARE(ymd(w->date()).day, 20);
        QCOMPARE(ymd(w->islamicCalendar()->date()).day, 20);
    }

    void clockRecomputesTheTimesOncePerMinute() {
        f->fakes.clock.time = QDateTime(QDate(2024, 1, 15), QTime(12, 30, 10));
        QiblaWindow* w = window();
        const int computed = w->timesComputed();
        const QString clock = w->clockText();
        f->fakes.clock.time = QDateTime(QDate(2024, 1, 15), QTime(12, 30, 50));
        // At 12:30:50 the minute has not changed since 12:30:10, so neither the times nor the
        // clock text change.
        w->Qibla_ClockIdleTimer();
        QCOMPARE(w->timesComputed(), computed);
        QCOMPARE(w->clockText(), clock);
        f->fakes.clock.time = QDateTime(QDate(2024, 1, 15), QTime(12, 31, 0));
        // At 12:31:00 a new minute begins, and the times are computed exactly once more.
        w->Qibla_ClockIdleTimer();
        QCOMPARE(w->timesComputed(), computed + 1);
        QVERIFY(w->clockText() != clock);
        // London is five hours ahead of the fake clock's New York: 17:31, after Maghrib.
        QVERIFY(!w->countdownText().isEmpty());
        QCOMPARE(w->prayerText(0).isEmpty(), false);
    }

    void todayReturnsToTheCitysDate() {
        QiblaWindow* w = window();
        CityRecord auckland = findSample("Auckland");
        // Moving Auckland to UTC+13 makes the fake clock's noon on 15 January fall on the 16th
        // there, whatever date was shown before.
        auckland.setGmtOffset(13 * 3600);
        w->setCity(auckland);
        w->setDate(UiFixture::day(2020, 5, 5));
        w->findChild<QPushButton*>("todayButton")->click();
        // Noon in New York is the next morning in Auckland.
        const DateTimeRec d = ymd(w->date());
        QCOMPARE(QDate(d.year, d.month, d.day), QDate(2024, 1, 16));
    }

    void cityDroppedOnTheCityBoxChangesTheWindow() {
        QiblaWindow* w = window();
        auto* box = w->findChild<CityBox*>("cityBox");
        // The city box accepts on the enter event, so no move event is sent before the drop.
        std::unique_ptr<QMimeData> mime(cityMimeData(findSample("Paris"), CityDragSource::AtlasList));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(box, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(box, &drop);
        QCOMPARE(w->city(), findSample("Paris"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Paris, France"));
        // Text from elsewhere is no city.
        QMimeData text;
        // Plain text without the city MIME format is refused already on entering.
        text.setText("Paris");
        QDragEnterEvent other(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(box, &other);
        QVERIFY(!other.isAccepted());
    }

    void favoritesMenuPutsACityInTheBox() {
        QiblaWindow* w = window();
        auto* box = w->findChild<CityBox*>("cityBox");
        QMenu* menu = box->favoritesMenu();
        // Home, "Select City…", a separator, then the favourites (Mecca and Medina by default).
        const QList<QAction*> actions = menu->actions();
        // There are three fixed entries, and one more action for each favourite.
        QCOMPARE(actions.size(), 3 + static_cast<int>(f->app->prefs().customList.count()));
        QCOMPARE(actions[1]->text(), QStringLiteral("Select City…"));
        // Action 3, the first after the separator, is the first favourite.
        actions[3]->trigger();
        QCOMPARE(w->city(), f->app->prefs().customList.items().front());
    }

    void selectCitySheetPutsACityInTheBox() {
        QiblaWindow* w = window();
        auto* box = w->findChild<CityBox*>("cityBox");
        // Action 1 opens the Select City sheet as a child of the window.
        box->favoritesMenu()->actions()[1]->trigger();
        auto* sheet = w->findChild<SelectCitySheet*>();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        sheet->findChild<QLineEdit*>("searchField")->setText("zw");
        QCOMPARE(sheet->findChild<QLabel*>("resultsText")->text(), QStringLiteral("1 city"));
        // "zw" leaves only Zwolle, and accepting the sheet puts that single result in the box.
        sheet->accept();
        QCOMPARE(w->city(), findSample("Zwolle"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Zwolle, Netherlands"));
    }

    void saveWritesTheMonthTable() {
        QiblaWindow* w = window();
        w->setDate(UiFixture::day(2024, 2, 10));
        w->Qibla_HandleCityDrop();
        const QString path = f->dir.path() + "/feb.txt";
        // The fake save panel returns this path.
        f->fakes.panels.answers.push_back(path);
        w->findChild<QPushButton*>("saveButton")->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.first(), QByteArray("London, United Kingdom"));
        // The export is expected to have four lines besides the 29 days of February 2024 and the
        // empty piece after the final newline.
        QCOMPARE(lines.size(), 4 + 29 + 1);
        // A folder that cannot be written to is reported, not passed over.
        f->fakes.panels.answers.push_back(f->dir.path() + "/missing/folder/feb.txt");
        // The direct export call uses the second queued path. The folder does not exist, so
        // writing fails and one alert appears.
        w->Qibla_ExportMonthTable();
        QCOMPARE(f->fakes.alerts.shown.size(), std::size_t{1});
    }

    void disclosureHidesAndShowsTheTable() {
        QiblaWindow* w = window();
        w->show();
        // The resize animation needs a window on screen, so the test waits for it to be exposed
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const int tall = w->height();
        // The window shrinks and grows in a short animation.
        w->setDisclosed(false);
        QVERIFY(!w->findChild<QWidget*>("monthPanel")->isVisible());
        // The height is polled until the shrink passes 200 pixels, and the message shows both
        // heights if it does not.
        QTRY_VERIFY2(w->height() < tall - 200,
                     qPrintable(QStringLiteral("%1 -> %2").arg(tall).arg(w->height())));
        // The wait lets the shrink animation finish before the shorter height is read.
        QTest::qWait(200);
        const int shortHeight = w->height();
        w->setDisclosed(true);
        QVERIFY(w->findChild<QWidget*>("monthPanel")->isVisible());
        QVERIFY(shortHeight < tall);
        QTRY_COMPARE(w->height(), tall);
        QCOMPARE(w->findChild<QTableView*>("monthTable")->minimumHeight(), 300);
        QVERIFY(w->windowPrefs().disclosure);
        // A window not yet on the screen changes at once.
        QiblaWindow* hidden = window();
        // A window that was never shown has its panel hidden and its disclosure preference cleared
        // at once.
        hidden->setDisclosed(false);
        QVERIFY(hidden->findChild<QWidget*>("monthPanel")->isHidden());
        QVERIFY(!hidden->windowPrefs().disclosure);
    }

    void webAndMailCommandsOpenTheAddressesOfTheSettings() {
        // An empty web address leaves the web action disabled after the start reads the store.
        f->store->setString("WebAddress", "");
        f->store->setString("MailAddress", "salatrix@example.org");
        QVERIFY(f->app->start());
        QVERIFY(!f->app->webAction()->isEnabled());
        QVERIFY(f->app->mailAction()->isEnabled());
        f->app->mailAction()->trigger();
        QCOMPARE(f->fakes.workspace.openedUrls, QList<QUrl>{QUrl("mailto:salatrix@example.org")});
        f->store->setString("WebAddress", "https://example.org/salatrix");
        // Starting again reads the changed web address from the store.
        QVERIFY(f->app->start());
        f->app->webAction()->trigger();
        QCOMPARE(f->fakes.workspace.openedUrls.last(), QUrl("https://example.org/salatrix"));
        // One about window at a time.
        QCOMPARE(f->app->About_Open(), f->app->About_Open());
        delete f->app->About_Open();
    }

    void windowsComeBackInStackingOrder() {
        GeneralPrefs& p = f->app->prefs();
        // Each saved window lists its city, horizontal and vertical position, and disclosure
        // state.
        p.openWindows = {{findSample("Paris"), 100, 120, true},
                         {findSample("London"), 200, 220, false},
                         {findSample("Zwolle"), 300, 320, true}};
        QVERIFY(Prefs_WriteGeneralPrefs(*f->store, p, true));
        QVERIFY(f->app->start());
        const QList<QiblaWindow*> windows = f->app->windows();
        QCOMPARE(windows.size(), 3);
        QCOMPARE(windows[0]->city(), findSample("Paris"));
        QCOMPARE(windows[1]->city(), findSample("London"));
        QCOMPARE(windows[2]->city(), findSample("Zwolle"));
        QVERIFY(!windows[1]->disclosed());
        // The user brings London to the front; quitting records that order.
        Q_EMIT windows[1]->activated(windows[1]);
        f->app->quit();
        // Quitting closes every window and stores them in front-to-back order, London first.
        QVERIFY(f->app->windows().isEmpty());
        const GeneralPrefs stored = Prefs_ReadGeneralPrefs(*f->store, builtInDefaults());
        QCOMPARE(stored.openWindows.size(), 3);
        QCOMPARE(stored.openWindows[0].location, findSample("London"));
        QCOMPARE(stored.openWindows[0].disclosure, false);
        QCOMPARE(stored.openWindows[1].location, findSample("Paris"));
        QCOMPARE(stored.openWindows[2].location, findSample("Zwolle"));
        // Paris keeps its saved position after the reordering.
        QCOMPARE(stored.openWindows[1].posH, 100);
        QCOMPARE(stored.openWindows[1].posV, 120);
    }

    void withoutSavedWindowsTheHomeCityOpens() {
        f->app->prefs().homeLocation = findSample("Auckland");
        // The prefs are written with no open windows saved, so start falls back to the home city.
        QVERIFY(Prefs_WriteGeneralPrefs(*f->store, f->app->prefs(), false));
        QVERIFY(f->app->start());
        QCOMPARE(f->app->windows().size(), 1);
        QCOMPARE(f->app->windows().first()->city(), findSample("Auckland"));
        // "New Window" cascades from the first.
        QiblaWindow* second = f->app->Qibla_NewWindow(true);
        // A second window opens at the last window's position plus 5 pixels in each direction.
        QCOMPARE(second->pos(), f->app->windows().last()->pos() + QPoint(5, 5));
    }
};

// QTEST_MAIN runs every private slot in turn, and the moc include builds the Q_OBJECT class
// defined in this file.
QTEST_MAIN(QiblaWindowTest)
#include "tst_qiblawindow.moc"
