/*
 * Builds one city's prayer window. The constructor wires the city box, both calendar controls,
 * their month and year arrows, the month table and the export buttons to the methods below, then
 * starts a one-second clock. The Gregorian calendar's date is the window's date, and setDate keeps
 * the Islamic calendar and both titles in step with it. Qibla_HandleCityDrop recomputes what
 * depends on the city and the month (title, table rows, qibla text and compass), while
 * Qibla_ClockIdleTimer refreshes the clock each tick and recomputes the prayer times only when
 * lastMinute_ changes. selectingRow_ keeps the window's own table selection from feeding back into
 * the date.
 */
#include "prayer/ui/qiblawindow.h"

#include "platform/atomicfile.h"
#include "platform/services.h"
#include "prayer/app/citymodels.h"
#include "prayer/app/icalendar.h"
#include "prayer/app/monitor.h"
#include "prayer/app/monthtable.h"
#include "prayer/app/texts.h"
#include "prayer/astro/qibla.h"
#include "prayer/ui/calendarcontrol.h"
#include "prayer/ui/citybox.h"
#include "prayer/ui/compassview.h"
#include "prayer/ui/salatrixapp.h"
#include "ui_qiblawindow.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLocale>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTime>
#include <QVariantAnimation>

namespace salatrix {

namespace {

// The desktop's short time format without its seconds ("HH:mm", "h:mm AP").
QString desktopTime(TimeValue t) {
    // Built once, on the first call, from the system locale; later changes to the desktop's locale
    // are not picked up by this static.
    static const QString format = [] {
        QString f = QLocale::system().timeFormat(QLocale::ShortFormat);
        // Drops a run of "s" with the separator before it, so "h:mm:ss AP" becomes "h:mm AP";
        // trimmed() removes any space the removal leaves at either end.
        f.remove(QRegularExpression(QStringLiteral("[:.]?s+")));
        return f.trimmed();
    }();
    // Only the hour and minute of the converted record are shown.
    const DateTimeRec d = SecondsToDate(t);
    return QLocale::system().toString(QTime(d.hour, d.minute), format);
}

// "Qibla: 038°".
QString qiblaText(double direction) {
    return QStringLiteral("Qibla: %1°").arg(QString::fromStdString(QiblaDegreesText(direction)));
}

} // namespace

QiblaWindow::QiblaWindow(const CityRecord& city, bool disclosed, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::QiblaWindow>()), city_(city),
      monthModel_(new MonthTableModel(this)) {
    ui_->setupUi(this);
    // The window deletes itself after closing; the application keeps it in a list that skips
    // windows once they are gone.
    setAttribute(Qt::WA_DeleteOnClose);
    ui_->islamicCalendar->setMode(CalendarMode::Islamic);
    ui_->cityBox->setCity(city_);
    ui_->monthTable->setModel(monthModel_);
    ui_->monthTable->verticalHeader()->hide();
    // Every column stretches first, then column 0 is switched back to its contents' width; the
    // order matters because the first call sets all sections.
    ui_->monthTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui_->monthTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Rows are the font's height plus 6 pixels.
    ui_->monthTable->verticalHeader()->setDefaultSectionSize(ui_->monthTable->fontMetrics().height() + 6);
    buildMenus();

    connect(ui_->cityBox, &CityBox::cityChanged, this, &QiblaWindow::setCity);
    // A click in either calendar moves the other to the same date, then calendarsChanged learns
    // which side it came from.
    connect(ui_->gregorianCalendar, &CalendarControl::dateChosen, this, [this](TimeValue d) {
        ui_->islamicCalendar->setDate(d);
        calendarsChanged(true);
    });
    connect(ui_->islamicCalendar, &CalendarControl::dateChosen, this, [this](TimeValue d) {
        ui_->gregorianCalendar->setDate(d);
        calendarsChanged(false);
    });
    connect(ui_->gregorianMonthUp, &QToolButton::clicked, this,
            [this] { stepMonth(CalendarMode::Gregorian, 1); });
    connect(ui_->gregorianMonthDown, &QToolButton::clicked, this,
            [this] { stepMonth(CalendarMode::Gregorian, -1); });
    connect(ui_->gregorianYearUp, &QToolButton::clicked, this,
            [this] { stepYear(CalendarMode::Gregorian, 1); });
    connect(ui_->gregorianYearDown, &QToolButton::clicked, this,
            [this] { stepYear(CalendarMode::Gregorian, -1); });
    connect(ui_->islamicMonthUp, &QToolButton::clicked, this,
            [this] { stepMonth(CalendarMode::Islamic, 1); });
    connect(ui_->islamicMonthDown, &QToolButton::clicked, this,
            [this] { stepMonth(CalendarMode::Islamic, -1); });
    connect(ui_->islamicYearUp, &QToolButton::clicked, this, [this] { stepYear(CalendarMode::Islamic, 1); });
    connect(ui_->islamicYearDown, &QToolButton::clicked, this,
            [this] { stepYear(CalendarMode::Islamic, -1); });
    connect(ui_->todayButton, &QPushButton::clicked, this, &QiblaWindow::today);
    connect(ui_->saveButton, &QPushButton::clicked, this, &QiblaWindow::Qibla_ExportMonthTable);
    connect(ui_->exportCalendarButton, &QPushButton::clicked, this, &QiblaWindow::exportCalendar);
    connect(ui_->disclosureButton, &QToolButton::toggled, this, &QiblaWindow::disclosureToggled);
    connect(ui_->monthTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // An invalid index comes when the current row is cleared and is ignored.
                if (current.isValid())
                    tableRowChosen(current.row());
            });

    // The shift is applied to both calendars before the first setDate, so the first titles already
    // reflect it.
    const int shift = SalatrixApp::instance()->prefs().calendarShiftDays();
    ui_->gregorianCalendar->setShift(shift);
    ui_->islamicCalendar->setShift(shift);
    // Opens on the city's current local time, at the same resolution the clock uses.
    setDate(TimeResolution(GetCurrentLocalTime(city_), 1));
    // toggled fires only when the checked state changes, so the panel and the arrow are set
    // directly as well; with disclosed false the button stays unchecked and no signal comes.
    ui_->disclosureButton->setChecked(disclosed);
    ui_->monthPanel->setVisible(disclosed);
    ui_->disclosureButton->setArrowType(disclosed ? Qt::DownArrow : Qt::RightArrow);
    // Fills the month table, the title and the qibla for the starting city and date.
    Qibla_HandleCityDrop();
    resize(sizeHint().expandedTo(minimumSizeHint()));
    // One call now so the clock and times are filled before the timer's first tick a second later.
    Qibla_ClockIdleTimer();
    connect(&clock_, &QTimer::timeout, this, &QiblaWindow::Qibla_ClockIdleTimer);
    clock_.start(1000);
}

QiblaWindow::~QiblaWindow() = default;

// The stop, web and mail actions belong to the application, so their enabled state is shared by
// every window's menus.
void QiblaWindow::buildMenus() {
    SalatrixApp* app = SalatrixApp::instance();
    QMenu* file = menuBar()->addMenu(tr("&File"));
    // New Window opens at the home city, since Qibla_NewWindow ignores the city when its first
    // argument is true.
    file->addAction(tr("&New Window"), QKeySequence::New, app, [app] { app->Qibla_NewWindow(true); });
    file->addAction(tr("&Close"), QKeySequence::Close, this, &QWidget::close);
    file->addSeparator();
    file->addAction(tr("&Save Month Table…"), QKeySequence::Save, this, &QiblaWindow::Qibla_ExportMonthTable);
    file->addAction(tr("&Export as Calendar…"), this, &QiblaWindow::exportCalendar);
    file->addSeparator();
    file->addAction(tr("&Preferences…"), QKeySequence::Preferences, app, [app] { app->PrefsWindow_Open(); });
    file->addSeparator();
    file->addAction(tr("&Quit"), QKeySequence::Quit, app, &SalatrixApp::quit);
    QMenu* prayer = menuBar()->addMenu(tr("&Prayer"));
    prayer->addAction(app->stopAction());
    prayer->addAction(tr("&Today"), this, &QiblaWindow::today);
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(app->webAction());
    help->addAction(app->mailAction());
    help->addSeparator();
    help->addAction(tr("&About Salatrix"), app, [app] { app->About_Open(); });
}

void QiblaWindow::setCity(const CityRecord& city) {
    city_ = city;
    ui_->cityBox->setCity(city_);
    Qibla_HandleCityDrop();
    // Setting -1 makes the next clock call see a changed minute, so the times are recomputed for
    // the new city at once rather than at the next minute.
    lastMinute_ = -1;
    Qibla_ClockIdleTimer();
}

void QiblaWindow::Qibla_HandleCityDrop() {
    setWindowTitle(locationText(city_, true));
    // The rows cover the month of the Gregorian calendar's date, under the rules in force; the
    // view then goes back to the top before the day is selected.
    monthModel_->setRows(Qibla_CalculateMonthTable(city_, date(), SalatrixApp::instance()->prefs().rules()));
    ui_->monthTable->scrollToTop();
    selectTableDay();
    // One computed direction feeds both the text and the compass.
    const double direction = DirectionOfMecca(city_);
    ui_->qiblaText->setText(qiblaText(direction));
    ui_->compassView->setDirection(direction);
    // Titles are refreshed here too, because month steps and Today reach this method after
    // setDate.
    ui_->gregorianTitle->setText(ui_->gregorianCalendar->titleText());
    ui_->islamicTitle->setText(ui_->islamicCalendar->titleText());
}

void QiblaWindow::Qibla_ClockIdleTimer() {
    const TimeValue now = TimeResolution(GetCurrentLocalTime(city_), 1);
    ui_->clockText->setText(desktopTime(now));
    // The label is rewritten every second, but the six times and the countdown only when the value
    // differs from the last one shown.
    if (now != lastMinute_) {
        lastMinute_ = now;
        showTimes(now);
    }
}

void QiblaWindow::showTimes(TimeValue now) {
    PrayerTimes times;
    Islam_DailyPrayerTimes(city_, TimeResolution(now, 3), times, true,
                           SalatrixApp::instance()->prefs().rules());
    // Counted for timesComputed(), which shows whether the clock recomputed.
    ++timesComputed_;
    QLabel* const labels[] = {ui_->fajrText, ui_->shuruqText,  ui_->zohrText,
                              ui_->asrText,  ui_->maghribText, ui_->ishaText};
    // labels and times share the order Fajr, Shuruq, Zohr, Asr, Maghrib, Isha, indices 0 to 5.
    for (int i = 0; i < 6; ++i)
        labels[i]->setText(desktopTime(times[i]));
    ui_->countdownText->setText(GetDeltaTimeString(Islam_GetTimeRemaining(now, times)));
}

void QiblaWindow::recompute() {
    // The shift is read again because the preferences may have changed it; the rest is the same
    // path setCity takes.
    const int shift = SalatrixApp::instance()->prefs().calendarShiftDays();
    ui_->gregorianCalendar->setShift(shift);
    ui_->islamicCalendar->setShift(shift);
    Qibla_HandleCityDrop();
    lastMinute_ = -1;
    Qibla_ClockIdleTimer();
}

TimeValue QiblaWindow::date() const {
    return ui_->gregorianCalendar->date();
}

void QiblaWindow::setDate(TimeValue date) {
    ui_->gregorianCalendar->setDate(date);
    ui_->islamicCalendar->setDate(date);
    ui_->gregorianTitle->setText(ui_->gregorianCalendar->titleText());
    ui_->islamicTitle->setText(ui_->islamicCalendar->titleText());
}

void QiblaWindow::calendarsChanged(bool fromGregorianClick) {
    ui_->gregorianTitle->setText(ui_->gregorianCalendar->titleText());
    ui_->islamicTitle->setText(ui_->islamicCalendar->titleText());
    // A click in the Gregorian calendar stays in the table's month; one in the Islamic calendar
    // may land in another Gregorian month.
    if (fromGregorianClick)
        selectTableDay();
    else
        Qibla_HandleCityDrop();
}

void QiblaWindow::selectTableDay() {
    // Day of month to zero-based row: the 15th selects row 14. A day beyond the table's rows, or
    // an empty table, selects nothing.
    const int row = SecondsToDate(date()).day - 1;
    if (row < 0 || row >= monthModel_->rowCount())
        return;
    // The flag makes tableRowChosen ignore the currentRowChanged that selectRow emits, so the
    // selection does not call setDate again.
    selectingRow_ = true;
    ui_->monthTable->selectRow(row);
    ui_->monthTable->scrollTo(monthModel_->index(row, 0));
    selectingRow_ = false;
}

void QiblaWindow::tableRowChosen(int row) {
    if (selectingRow_)
        return;
    // Keeps the month and year and replaces only the day: row 9 becomes day 10. The table stays on
    // the same month, so it is not rebuilt.
    DateTimeRec d = SecondsToDate(date());
    d.day = row + 1;
    setDate(DateToSeconds(d));
}

void QiblaWindow::today() {
    setDate(TimeResolution(GetCurrentLocalTime(city_), 1));
    // Today may be in another month than the one shown, so the table and titles are rebuilt.
    Qibla_HandleCityDrop();
}

void QiblaWindow::stepMonth(CalendarMode mode, int delta) {
    // The qualified name reaches the free calendar function; the unqualified name would find this
    // member. The Gregorian calendar's shift is passed because both calendars were given the same
    // shift.
    setDate(salatrix::stepMonth(date(), mode, ui_->gregorianCalendar->shift(), delta));
    Qibla_HandleCityDrop();
}

void QiblaWindow::stepYear(CalendarMode mode, int delta) {
    setDate(salatrix::stepYear(date(), mode, ui_->gregorianCalendar->shift(), delta));
    Qibla_HandleCityDrop();
}

bool QiblaWindow::disclosed() const {
    return ui_->disclosureButton->isChecked();
}

void QiblaWindow::setDisclosed(bool shown) {
    ui_->disclosureButton->setChecked(shown);
}

void QiblaWindow::disclosureToggled(bool shown) {
    ui_->disclosureButton->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    ui_->disclosureButton->setAccessibleName(shown ? tr("Hide the month table") : tr("Show the month table"));
    // Nothing more to do when the panel is already in the requested state; the arrow and
    // accessible name above are still brought up to date.
    if (shown == !ui_->monthPanel->isHidden())
        return;
    const int tableMinimum = ui_->monthTable->minimumHeight();
    // How much the window grows or shrinks: the panel's preferred height plus the layout's
    // spacing.
    const int grow = ui_->monthPanel->sizeHint().height() + centralWidget()->layout()->spacing();
    if (shown) {
        // The table may be squeezed while the window grows towards its full height.
        ui_->monthTable->setMinimumHeight(0);
        ui_->monthPanel->setVisible(true);
        // Back to the height it had with the table, or taller by the table.
        const int target = openHeight_ > 0 ? openHeight_ : height() + grow;
        // The table's own minimum height comes back only when the animation has finished.
        animateHeight(target, [this, tableMinimum] { ui_->monthTable->setMinimumHeight(tableMinimum); });
        ui_->monthTable->setFocus();
        selectTableDay();
    } else {
        // Kept so the next opening returns to this height.
        openHeight_ = height();
        ui_->monthPanel->setVisible(false);
        // The layout lets go of the table's height before the window can shrink by it.
        centralWidget()->layout()->activate();
        layout()->invalidate();
        layout()->activate();
        // The shrunken height never goes below the window's minimum size hint.
        animateHeight(std::max(minimumSizeHint().height(), height() - grow), {});
    }
}

void QiblaWindow::animateHeight(int target, std::function<void()> done) {
    // A running animation is stopped first so two never fight over the height.
    if (heightAnimation_)
        heightAnimation_->stop();
    // A hidden window, as in the constructor, is resized at once and its done runs immediately.
    if (!isVisible()) {
        resize(width(), target);
        if (done)
            done();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    heightAnimation_ = animation;
    animation->setStartValue(height());
    animation->setEndValue(target);
    // 150 ms with an ease-in-out curve.
    animation->setDuration(150);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { resize(width(), v.toInt()); });
    // The last step sets the exact target, then runs done if one was given.
    connect(animation, &QVariantAnimation::finished, this, [this, target, done] {
        resize(width(), target);
        if (done)
            done();
    });
    // Qt deletes the animation when it stops, which also clears the heightAnimation_ pointer.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QiblaWindow::Qibla_ExportMonthTable() {
    const DateTimeRec d = SecondsToDate(date());
    // Proposes "<place> <month name> <year>.txt" for the month of the window's date.
    const auto path =
        platform::askSavePath(this, tr("Save Month Table"),
                              QStringLiteral("%1 %2 %3.txt")
                                  .arg(locationText(city_, false), texts::gregorianMonth(d.month))
                                  .arg(d.year),
                              QStringLiteral("txt"));
    // No path means nothing was chosen.
    if (!path)
        return;
    // Writes the rows the table currently shows.
    const platform::WriteResult r = Qibla_ExportMonthTableWriteData(*path, city_, monthModel_->rows());
    // A failed write is logged and shown as a warning alert with the error text.
    if (!r) {
        platform::Services::log().write(r.error);
        platform::Services::alerts().runAlert({tr("The month table could not be saved."),
                                               r.error,
                                               {tr("OK")},
                                               platform::Alert::Style::Warning,
                                               true,
                                               this});
    }
}

void QiblaWindow::exportCalendar() {
    const DateTimeRec d = SecondsToDate(date());
    const auto path =
        platform::askSavePath(this, tr("Export as Calendar"),
                              QStringLiteral("%1 %2 %3.ics")
                                  .arg(locationText(city_, false), texts::gregorianMonth(d.month))
                                  .arg(d.year),
                              QStringLiteral("ics"));
    if (!path)
        return;
    // Built from the city, the shown month, the rules in force and the current GMT time, then
    // written with writeFileAtomically.
    const QByteArray data =
        monthCalendarData(city_, date(), SalatrixApp::instance()->prefs().rules(), GetCurrentGMT());
    const platform::WriteResult r = platform::writeFileAtomically(*path, data);
    if (!r) {
        platform::Services::log().write(r.error);
        platform::Services::alerts().runAlert({tr("The calendar could not be exported."),
                                               r.error,
                                               {tr("OK")},
                                               platform::Alert::Style::Warning,
                                               true,
                                               this});
    }
}

// What the application records for each open window so start can reopen it: city, top-left
// position and whether the table is shown.
OpenWindowPrefs QiblaWindow::windowPrefs() const {
    OpenWindowPrefs w;
    w.location = city_;
    const QPoint at = pos();
    w.posH = at.x();
    w.posV = at.y();
    w.disclosure = disclosed();
    return w;
}

CalendarControl* QiblaWindow::gregorianCalendar() const {
    return ui_->gregorianCalendar;
}

CalendarControl* QiblaWindow::islamicCalendar() const {
    return ui_->islamicCalendar;
}

QString QiblaWindow::clockText() const {
    return ui_->clockText->text();
}

QString QiblaWindow::countdownText() const {
    return ui_->countdownText->text();
}

QString QiblaWindow::prayerText(int index) const {
    QLabel* const labels[] = {ui_->fajrText, ui_->shuruqText,  ui_->zohrText,
                              ui_->asrText,  ui_->maghribText, ui_->ishaText};
    // An index outside 0 to 5 gives an empty string.
    return index >= 0 && index < 6 ? labels[index]->text() : QString();
}

void QiblaWindow::closeEvent(QCloseEvent* event) {
    // The clock stops so no tick runs on a closing window; closing is emitted before the base
    // handling so the application can drop the window from its list.
    clock_.stop();
    Q_EMIT closing(this);
    QMainWindow::closeEvent(event);
}

void QiblaWindow::changeEvent(QEvent* event) {
    // Only on becoming active; the application then moves the window to the front of its list.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Q_EMIT activated(this);
    QMainWindow::changeEvent(event);
}

} // namespace salatrix
