/*
 * Paints the shown date's month as a grid in Gregorian or Islamic mode. The first, last and
 * current cells come from CalendarControl_DetermineGrid. Each setter stores its value, refreshes
 * the accessible description and repaints. Clicks become dates through CalendarControl_HitTestProc
 * and CalendarControl_TrackingProc, and keys step the date by days or months. Both go through
 * choose, which emits dateChosen only when the date actually changes.
 */
#include "prayer/ui/calendarcontrol.h"

#include "prayer/app/texts.h"

#include <QKeyEvent>
#include <QPainter>

namespace salatrix {

namespace {
// The weekday headers use the 16 pixels at the top, so the cells start at y 15.
constexpr int kTop = 15;
// Each step is one pixel smaller than a cell, so neighbouring cells overlap by a pixel and share
// one frame line.
constexpr int kStepX = 31;
constexpr int kStepY = 17;
constexpr int kCellW = 32;
constexpr int kCellH = 18;
// The headers are indexed by column, with Sunday in column 0.
const char* const kWeekdays[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
const char* const kWeekdayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
} // namespace

CalendarControl::CalendarControl(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont small = font();
    small.setPointSize(9);
    setFont(small);
}

QSize CalendarControl::sizeHint() const {
    // The width is six steps plus one full cell and the height five steps plus one cell: 6*31+32 =
    // 218 wide and 15+5*17+18 = 118 tall.
    return {6 * kStepX + kCellW, kTop + 5 * kStepY + kCellH};
}

QRect CalendarControl::cellRect(int cell) {
    // For example, cell 9 is row 1, column 2, so its rectangle starts at x 62, y 32.
    return {(cell % 7) * kStepX, kTop + (cell / 7) * kStepY, kCellW, kCellH};
}

void CalendarControl::setMode(CalendarMode mode) {
    mode_ = mode;
    describe();
    update();
}

void CalendarControl::setShift(int shift) {
    shift_ = shift;
    describe();
    update();
}

void CalendarControl::setDate(TimeValue date) {
    date_ = date;
    describe();
    update();
}

QString CalendarControl::titleText() const {
    const DateTimeRec d = SecondsToDate(date_);
    if (mode_ == CalendarMode::Islamic) {
        // The shift moves the Islamic date by whole days before the month name and year are taken.
        const IslamicDate i = GregorianToIslamic(d, shift_);
        return QStringLiteral("%1, %2").arg(texts::islamicMonth(i.month)).arg(i.year);
    }
    return QStringLiteral("%1, %2").arg(texts::gregorianMonth(d.month)).arg(d.year);
}

// A screen reader hears the shown day, which a painted grid would not tell it.
void CalendarControl::describe() {
    const DateTimeRec d = SecondsToDate(date_);
    int day = d.day;
    if (mode_ == CalendarMode::Islamic)
        day = GregorianToIslamic(d, shift_).day;
    // dayOfWeek is read as 1 for Sunday up to 7, and the clamp keeps any other value inside the
    // name table.
    const int weekday = std::clamp(d.dayOfWeek, 1, 7) - 1;
    setAccessibleDescription(
        QStringLiteral("%1 %2 %3").arg(QLatin1String(kWeekdayNames[weekday])).arg(day).arg(titleText()));
}

void CalendarControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const CalendarGrid g = grid();
    const QColor frame(0xDF, 0xDF, 0xDF);
    p.setPen(palette().color(QPalette::WindowText));
    for (int c = 0; c < 7; ++c)
        p.drawText(QRect(c * kStepX, 0, kCellW, 16), Qt::AlignCenter, QLatin1String(kWeekdays[c]));
    for (int cell = 0; cell < 42; ++cell) {
        const QRect r = cellRect(cell);
        p.setPen(frame);
        p.setBrush(Qt::NoBrush);
        // The rectangle is shrunk by one pixel so that the frame's pen stays inside the 32 x 18
        // cell.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (cell == g.currentCell) {
            p.fillRect(
                r.adjusted(2, 2, -2, -2),
                palette().color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
        }
        // Cells outside firstCell to lastCell stay blank. A day's number is cell - firstCell + 1,
        // so with firstCell 3, cell 3 shows 1.
        if (cell >= g.firstCell && cell <= g.lastCell) {
            p.setPen(
                palette().color(cell == g.currentCell ? QPalette::HighlightedText : QPalette::WindowText));
            p.drawText(r, Qt::AlignCenter, QString::number(cell - g.firstCell + 1));
        }
    }
}

void CalendarControl::choose(TimeValue date) {
    // A click on the current day, or a key that lands on the same date, emits nothing.
    if (date == date_)
        return;
    setDate(date);
    Q_EMIT dateChosen(date);
}

void CalendarControl::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // The hit test turns the point into a cell, and tracking turns that cell into a date for the
    // current mode and shift.
    choose(CalendarControl_TrackingProc(date_, mode_, shift_, CalendarControl_HitTestProc(at.x(), at.y())));
}

void CalendarControl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        // A day is 86400 seconds, which matches SecondsToDate's unit. This moves by whole days in
        // seconds, not by calendar fields.
        choose(date_ - 86400);
        break;
    case Qt::Key_Right:
        choose(date_ + 86400);
        break;
    case Qt::Key_Up:
        choose(date_ - 7 * 86400);
        break;
    case Qt::Key_Down:
        choose(date_ + 7 * 86400);
        break;
    case Qt::Key_PageUp:
        // Months differ between the two calendars, so stepping uses the mode and shift.
        choose(stepMonth(date_, mode_, shift_, -1));
        break;
    case Qt::Key_PageDown:
        choose(stepMonth(date_, mode_, shift_, 1));
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace salatrix
