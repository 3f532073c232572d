// CalendarControl: one month of the Gregorian or the Islamic calendar as a grid of 6 rows and 7
// columns (Sunday first) under a row of weekday headers, with the shown date's cell highlighted.
// Cells are 32 x 18 pixels placed 31 and 17 pixels apart, 15 pixels below the top, so that a
// click lands on the cell the calendar arithmetic's hit test names. The keyboard moves the date
// by days (arrows) and months (Page Up, Page Down).
#pragma once

#include "prayer/app/calendar.h"

#include <QWidget>

namespace salatrix {

class CalendarControl : public QWidget {
    Q_OBJECT
public:
    explicit CalendarControl(QWidget* parent = nullptr);

    CalendarMode mode() const { return mode_; }
    void setMode(CalendarMode mode);
    // The shift in days applied to Islamic dates.
    void setShift(int shift);
    int shift() const { return shift_; }
    TimeValue date() const { return date_; }
    void setDate(TimeValue date);
    CalendarGrid grid() const { return CalendarControl_DetermineGrid(date_, mode_, shift_); }
    // "March, 2024" or "Ramadan, 1445".
    QString titleText() const;
    // The rectangle of a cell counted from 0 (row * 7 + column).
    static QRect cellRect(int cell);
    // The point at the middle of a cell counted from 0.
    static QPoint cellCenter(int cell) { return cellRect(cell).center(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The user moved the date (a click on a day or a key).
    void dateChosen(salatrix::TimeValue date);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(TimeValue date);
    void describe();

    CalendarMode mode_ = CalendarMode::Gregorian;
    int shift_ = 0;
    TimeValue date_ = 0;
};

} // namespace salatrix
