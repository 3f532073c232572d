// The small records the chart views draw from: pie wedges, bar pairs and lines of values.
// Plain values with one getter and one setter per field.
#pragma once

#include "platform/calendardate.h"

#include <QColor>
#include <QString>
#include <vector>

class ZVPieChartWedge {
public:
    ZVPieChartWedge() = default;
    ZVPieChartWedge(QColor color, double percentage, QString label)
        : percentage_(percentage), wedgeColor_(std::move(color)), labelString_(std::move(label)) {}

    // The wedge's share as a fraction from 0 to 1.
    double percentage() const { return percentage_; }
    void setPercentage(double p) { percentage_ = p; }
    const QColor& wedgeColor() const { return wedgeColor_; }
    void setWedgeColor(const QColor& c) { wedgeColor_ = c; }
    // Degrees, written by the drawing.
    double startAngle() const { return startAngle_; }
    void setStartAngle(double a) { startAngle_ = a; }
    double endAngle() const { return endAngle_; }
    void setEndAngle(double a) { endAngle_ = a; }
    const QString& labelString() const { return labelString_; }
    void setLabelString(const QString& s) { labelString_ = s; }

private:
    double percentage_ = 0;
    QColor wedgeColor_;
    double startAngle_ = 0;
    double endAngle_ = 0;
    QString labelString_;
};

class ZVBarChartBarPair {
public:
    ZVBarChartBarPair() = default;
    ZVBarChartBarPair(QString label, double bar1, double bar2)
        : pairLabel_(std::move(label)), bar1Value_(bar1), bar2Value_(bar2) {}

    const QString& pairLabel() const { return pairLabel_; }
    void setPairLabel(const QString& s) { pairLabel_ = s; }
    double bar1Value() const { return bar1Value_; }
    void setBar1Value(double v) { bar1Value_ = v; }
    double bar2Value() const { return bar2Value_; }
    void setBar2Value(double v) { bar2Value_ = v; }

private:
    QString pairLabel_;
    double bar1Value_ = 0;
    double bar2Value_ = 0;
};

class ZVLineChartLine {
public:
    ZVLineChartLine() = default;
    ZVLineChartLine(QString label, std::vector<double> values, QColor color)
        : lineColor_(std::move(color)), lineValues_(std::move(values)), lineLabel_(std::move(label)) {}

    const QColor& lineColor() const { return lineColor_; }
    void setLineColor(const QColor& c) { lineColor_ = c; }
    const std::vector<double>& lineValues() const { return lineValues_; }
    void setLineValues(std::vector<double> v) { lineValues_ = std::move(v); }
    const QString& lineLabel() const { return lineLabel_; }
    void setLineLabel(const QString& s) { lineLabel_ = s; }

    // The largest value; 0 when there are none or all are below 0.
    double maxValue() const;

private:
    QColor lineColor_;
    std::vector<double> lineValues_;
    QString lineLabel_;
};

class ZVYearValueLineChartLine {
public:
    ZVYearValueLineChartLine() = default;
    ZVYearValueLineChartLine(QString label, std::vector<double> values,
                             std::vector<platform::CalendarDate> dates, QColor color)
        : lineColor_(std::move(color)), lineValues_(std::move(values)), lineDates_(std::move(dates)),
          lineLabel_(std::move(label)) {}

    const QColor& lineColor() const { return lineColor_; }
    void setLineColor(const QColor& c) { lineColor_ = c; }
    const std::vector<double>& lineValues() const { return lineValues_; }
    void setLineValues(std::vector<double> v) { lineValues_ = std::move(v); }
    // One date per value.
    const std::vector<platform::CalendarDate>& lineDates() const { return lineDates_; }
    void setLineDates(std::vector<platform::CalendarDate> d) { lineDates_ = std::move(d); }
    const QString& lineLabel() const { return lineLabel_; }
    void setLineLabel(const QString& s) { lineLabel_ = s; }

    double maxValue() const; // the largest value, at least 0
    double minValue() const; // the smallest value, at most 0
    // The first and last dates; the services' clock's now when there are none.
    platform::CalendarDate firstDate() const;
    platform::CalendarDate lastDate() const;

private:
    QColor lineColor_;
    std::vector<double> lineValues_;
    std::vector<platform::CalendarDate> lineDates_;
    QString lineLabel_;
};
