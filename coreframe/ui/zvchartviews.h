// The chart views: widgets that draw one of the charts (coreframe/zvcharts.h) over their whole
// area whenever Qt asks them to paint. Adding or clearing records does not repaint; the caller
// asks for it (update()). The views are not opaque: what they do not draw stays transparent.
#pragma once

#include "coreframe/zvcharts.h"

#include <QPicture>
#include <QWidget>

class ZVPieChartView : public QWidget, public ZVPieChart {
    Q_OBJECT
public:
    explicit ZVPieChartView(QWidget* parent = nullptr);
    using ZVChart::image;
    using ZVPieChart::saveChartToDisk;
    // The view as a vector picture of its bounds.
    QPicture image();
    // Asks for a file ("Pie Chart", in the home folder) and writes the view as an LZW TIFF.
    bool saveChartToDisk();

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ZVBarChartView : public QWidget, public ZVBarChart {
    Q_OBJECT
public:
    explicit ZVBarChartView(QWidget* parent = nullptr);
    using ZVBarChart::saveChartToDisk;
    using ZVChart::image;
    QPicture image();
    // As the pie chart's, with the suggested name "Bar Chart".
    bool saveChartToDisk();

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ZVLineChartView : public QWidget, public ZVLineChart {
    Q_OBJECT
public:
    explicit ZVLineChartView(QWidget* parent = nullptr);
    using ZVChart::image;
    QPicture image();

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ZVYearValueLineChartView : public QWidget, public ZVYearValueLineChart {
    Q_OBJECT
public:
    explicit ZVYearValueLineChartView(QWidget* parent = nullptr);
    using ZVChart::image;
    QPicture image();

protected:
    void paintEvent(QPaintEvent* event) override;
};
