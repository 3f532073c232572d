/*
 * Connects each chart view's widget side to its chart side. A paint event hands a painter on the
 * view, with the view's size, to the chart's own draw, and image and saveChartToDisk pass the
 * view's current size to the chart's versions. So what is shown, pictured or saved follows the
 * widget's size at that moment.
 */
#include "coreframe/ui/zvchartviews.h"

#include <QPainter>

namespace {

// Turning off auto fill means Qt does not paint a background first.
void setUpView(QWidget* view) {
    // Nothing behind the chart is filled in: the window shows through where it does not draw.
    view->setAutoFillBackground(false);
}

// The chart type is given at compile time, so each view calls the draw of its own chart base.
template <class Chart>
void paintChart(QWidget* view, Chart& chart) {
    // The painter lives only for this call; it draws on the widget and ends when it is destroyed.
    QPainter painter(view);
    chart.draw(painter, QSizeF(view->size()));
}

} // namespace

ZVPieChartView::ZVPieChartView(QWidget* parent) : QWidget(parent) {
    setUpView(this);
}
// Resizing the view changes the bounds of the next picture.
QPicture ZVPieChartView::image() {
    return ZVChart::image(QSizeF(size()));
}
bool ZVPieChartView::saveChartToDisk() {
    return ZVPieChart::saveChartToDisk(QSizeF(size()), this);
}
void ZVPieChartView::paintEvent(QPaintEvent*) {
    // The cast picks the chart base class, whose draw fills the whole widget.
    paintChart(this, static_cast<ZVPieChart&>(*this));
}

ZVBarChartView::ZVBarChartView(QWidget* parent) : QWidget(parent) {
    setUpView(this);
}
QPicture ZVBarChartView::image() {
    return ZVChart::image(QSizeF(size()));
}
bool ZVBarChartView::saveChartToDisk() {
    return ZVBarChart::saveChartToDisk(QSizeF(size()), this);
}
void ZVBarChartView::paintEvent(QPaintEvent*) {
    paintChart(this, static_cast<ZVBarChart&>(*this));
}

ZVLineChartView::ZVLineChartView(QWidget* parent) : QWidget(parent) {
    setUpView(this);
}
QPicture ZVLineChartView::image() {
    return ZVChart::image(QSizeF(size()));
}
void ZVLineChartView::paintEvent(QPaintEvent*) {
    paintChart(this, static_cast<ZVLineChart&>(*this));
}

ZVYearValueLineChartView::ZVYearValueLineChartView(QWidget* parent) : QWidget(parent) {
    setUpView(this);
}
QPicture ZVYearValueLineChartView::image() {
    return ZVChart::image(QSizeF(size()));
}
void ZVYearValueLineChartView::paintEvent(QPaintEvent*) {
    paintChart(this, static_cast<ZVYearValueLineChart&>(*this));
}
