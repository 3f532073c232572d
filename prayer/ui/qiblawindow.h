// QiblaWindow: one city's prayer window. It joins the city box (the window's city), the clock and
// the six prayer times with the countdown (prayer rules), the qibla text and compass (qibla),
// the Gregorian and Islamic calendar controls and their arrows (calendar arithmetic), and the
// month table with its text and iCalendar exports. The application (SalatrixApp) opens, lists
// and closes these windows and gives them the rules in force.
#pragma once

#include "prayer/app/calendar.h"
#include "prayer/app/generalprefs.h"
#include "prayer/astro/cityrecord.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <functional>
#include <memory>

namespace Ui {
class QiblaWindow;
}

namespace salatrix {

class CalendarControl;
class MonthTableModel;

class QiblaWindow : public QMainWindow {
    Q_OBJECT
public:
    QiblaWindow(const CityRecord& city, bool disclosed, QWidget* parent = nullptr);
    ~QiblaWindow() override;

    const CityRecord& city() const { return city_; }
    // Places a city in the window as a drop on its city box does, and recomputes.
    void setCity(const CityRecord& city);
    // Recomputes what depends on the city and the month: title, month table, qibla.
    void Qibla_HandleCityDrop();
    // The clock: once a second, the prayer times and the countdown when the minute changes.
    void Qibla_ClockIdleTimer();
    // After the preferences change: the calendars and everything computed again.
    void recompute();

    TimeValue date() const;
    // Both calendars to a date (a local time value of the city).
    void setDate(TimeValue date);
    void today();
    void stepMonth(CalendarMode mode, int delta);
    void stepYear(CalendarMode mode, int delta);

    bool disclosed() const;
    void setDisclosed(bool shown);

    // The month table as a text file, and as an iCalendar file, through a save panel.
    void Qibla_ExportMonthTable();
    void exportCalendar();

    OpenWindowPrefs windowPrefs() const;

    CalendarControl* gregorianCalendar() const;
    CalendarControl* islamicCalendar() const;
    MonthTableModel* monthModel() const { return monthModel_; }
    QString clockText() const;
    QString countdownText() const;
    QString prayerText(int index) const; // 0 Fajr ... 5 Isha
    // How many times the prayer times were computed (the clock recomputes only on a new minute).
    int timesComputed() const { return timesComputed_; }
    QTimer& clockTimer() { return clock_; }

Q_SIGNALS:
    void activated(salatrix::QiblaWindow* window);
    void closing(salatrix::QiblaWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void calendarsChanged(bool fromGregorianClick);
    void selectTableDay();
    void showTimes(TimeValue now);
    void tableRowChosen(int row);
    void disclosureToggled(bool shown);
    // Grows or shrinks the window to a height, in a short animation while it is on the screen.
    void animateHeight(int target, std::function<void()> done);

    std::unique_ptr<Ui::QiblaWindow> ui_;
    CityRecord city_;
    MonthTableModel* monthModel_;
    QTimer clock_;
    TimeValue lastMinute_ = -1;
    int timesComputed_ = 0;
    bool selectingRow_ = false;
    QPointer<QVariantAnimation> heightAnimation_;
    int openHeight_ = 0;
};

} // namespace salatrix
