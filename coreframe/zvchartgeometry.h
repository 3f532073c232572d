// The layout of the four charts, computed from their records and the view's size as plain
// data: the figures (angles, scale tops, bar widths, points) and an ordered list of drawing
// items that the painter replays. Coordinates have their origin at the lower-left corner of the
// view with y growing upwards; angles are degrees counter-clockwise from the positive x axis; a
// text's point is the lower-left corner of its box (or the middle of its lower edge when the
// item is centred).
#pragma once

#include "coreframe/zvchartrecords.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

namespace zvchart {

// The plot area of the axis charts starts here; the band above it holds the legend.
inline constexpr double plotX = 70;
inline constexpr double plotY = 20;
inline constexpr double legendBand = 22;    // 20 * 1.1
inline constexpr double labelFontSize = 12; // the larger of 12 and 22 * 0.25
inline constexpr double legendSwatch = 6.6; // 0.3 * 22

QColor gridColor();
QColor axisTextColor();
QColor pieShadowColor();

// The top of the value scale for a largest value m: the smallest multiple of the power of ten
// just below m's magnitude that is not below m (12345 gives 20000, 95 gives 100, 0 gives 0).
double scaleTop(double largest);
// A grid value label: "%d" left-padded with spaces to 12 characters.
QString paddedLabel(const QString& text);

struct Item {
    enum class Kind {
        Line,       // p1 to p2, stroked with width
        FillRect,   // rect
        StrokeRect, // rect outline
        Sector,     // centre, radius, startAngle to endAngle, closed through the centre
        Polyline,   // points, stroked with width
        Disc,       // filled circle: centre, radius
        StrokeDisc, // circle outline: centre, radius
        Text,       // text at p1 in Helvetica fontSize; centred on p1.x when centred
        SymbolPair, // the zero line's "+" and "-": at p1 = the line's right end
    };
    Kind kind = Kind::Line;
    QColor color;
    QPointF p1, p2;
    QRectF rect;
    double radius = 0;
    double startAngle = 0, endAngle = 0;
    std::vector<QPointF> points;
    double width = 1;
    QString text;
    double fontSize = labelFontSize;
    bool centered = false;  // p1.x is the middle of the text
    bool vcentered = false; // p1.y is the vertical middle of the text's box
};
using Items = std::vector<Item>;

struct PieLayout {
    QPointF center;
    double radius = 0;
    double fontSize = 0; // the label font, Helvetica f
    struct Wedge {
        double startAngle = 0, endAngle = 0;
        std::optional<QString> label; // the percentage, when the wedge is large enough
        QPointF labelAt;
    };
    std::vector<Wedge> wedges;
    Items items;
};
PieLayout pieLayout(const std::vector<ZVPieChartWedge>& wedges, const QSizeF& size, bool showBackColor,
                    const QColor& backgroundColor, const QString& chartTitle);

struct BarLayout {
    double plotWidth = 0, plotHeight = 0;
    double top = 0;
    double gap = 0, margin = 0, barWidth = 0;
    std::vector<double> gridY;
    std::vector<QString> gridLabels; // empty when there are no pairs
    std::vector<QRectF> bars;        // bar 1 and bar 2 of each pair, in order
    std::vector<double> pairLabelCenters;
    Items items;
};
BarLayout barLayout(const std::vector<ZVBarChartBarPair>& pairs, const QSizeF& size, const QColor& bar1Color,
                    const QColor& bar2Color, const QString& barSet1Label, const QString& barSet2Label);

struct LineLayout {
    double plotWidth = 0, plotHeight = 0;
    double top = 0;
    std::vector<double> gridY;
    std::vector<QString> gridLabels;
    std::vector<std::vector<QPointF>> lines;
    Items items; // empty when there are no lines
};
LineLayout lineLayout(const std::vector<ZVLineChartLine>& lines, const QSizeF& size);

struct YearValueOptions {
    bool drawBackground = false;
    bool drawBorder = false;
    QColor backColor = Qt::white;
    QColor borderColor = Qt::black;
    int yDivisions = 4;
    double lineWidth = 2;
};
struct YearValueLayout {
    double plotWidth = 0, plotHeight = 0;
    int divisions = 0;
    double lineWidth = 0;
    double yearSpan = 0; // the largest span in years over the lines
    double yearFontSize = 0;
    double top = 0, bottom = 0, range = 0;
    std::optional<double> zeroLineY;
    std::vector<double> gridY;
    std::vector<QString> gridLabels;
    std::vector<std::vector<QPointF>> lines;
    struct YearMark {
        double x = 0;
        QString text;
        QPointF point; // the point of the value before the year changed
    };
    std::vector<std::vector<YearMark>> yearMarks;
    Items items;
};
YearValueLayout yearValueLayout(const std::vector<ZVYearValueLineChartLine>& lines, const QSizeF& size,
                                const YearValueOptions& options);

} // namespace zvchart
