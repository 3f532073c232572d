/*
 * Turns chart data into plain drawing lists for pie, bar, line and year-value charts. Each layout
 * function returns Items (lines, rectangles, sectors, discs, polylines, text) together with the
 * positions it chose, and a painter renders them in order. The helpers in the unnamed namespace
 * each build one Item. scaleTop rounds the largest value up to a neat axis top, and grid adds the
 * evenly spaced lines and labels. In the axis charts a value v maps to plotY plus its share of the
 * plot height, so bars and lines rise from plotY.
 */
#include "coreframe/zvchartgeometry.h"

#include "platform/services.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace zvchart {

namespace {

Item line(QPointF from, QPointF to, const QColor& color, double width = 1) {
    Item i;
    i.kind = Item::Kind::Line;
    i.p1 = from;
    i.p2 = to;
    i.color = color;
    i.width = width;
    return i;
}

Item fillRect(const QRectF& r, const QColor& color) {
    Item i;
    i.kind = Item::Kind::FillRect;
    i.rect = r;
    i.color = color;
    return i;
}

// Shares every field with fillRect; only the kind differs.
Item strokeRect(const QRectF& r, const QColor& color) {
    Item i = fillRect(r, color);
    i.kind = Item::Kind::StrokeRect;
    return i;
}

Item sector(QPointF center, double radius, double start, double end, const QColor& color) {
    Item i;
    i.kind = Item::Kind::Sector;
    i.p1 = center;
    i.radius = radius;
    i.startAngle = start;
    i.endAngle = end;
    i.color = color;
    return i;
}

// The same centre and radius give either a filled disc or, with stroke set, its outline.
Item disc(QPointF center, double radius, const QColor& color, bool stroke = false) {
    Item i;
    i.kind = stroke ? Item::Kind::StrokeDisc : Item::Kind::Disc;
    i.p1 = center;
    i.radius = radius;
    i.color = color;
    return i;
}

Item polyline(std::vector<QPointF> points, const QColor& color, double width) {
    Item i;
    i.kind = Item::Kind::Polyline;
    i.points = std::move(points);
    i.color = color;
    i.width = width;
    return i;
}

Item text(const QString& s, QPointF at, double fontSize, const QColor& color, bool centered = false) {
    Item i;
    i.kind = Item::Kind::Text;
    i.text = s;
    i.p1 = at;
    i.fontSize = fontSize;
    i.color = color;
    i.centered = centered;
    return i;
}

// The integer part of a value as "%d" would print it, kept inside the range of a 64-bit
// integer so an absurd value can not overflow the conversion.
long long integerPart(double v) {
    // NaN and infinities give 0. Other values are cut toward zero (3.9 gives 3, -3.9 gives -3).
    // 9.0e18 lies below the largest long long, so the cast stays defined.
    if (!std::isfinite(v))
        return 0;
    constexpr double limit = 9.0e18;
    return static_cast<long long>(std::clamp(v, -limit, limit));
}

// Four (or g) grid lines across the plot with their padded value labels at the left edge.
void grid(Items& items, std::vector<double>& ys, std::vector<QString>* labels, double right,
          double plotHeight, int divisions, const std::function<QString(int)>& label) {
    // Lines run from k = 1, so none is drawn at the axis itself. With plotHeight 200 and 4
    // divisions they sit at plotY + 50, 100, 150 and 200. ys is filled even when labels is null.
    for (int k = 1; k <= divisions; ++k) {
        const double y = plotY + k * plotHeight / divisions;
        ys.push_back(y);
        items.push_back(line({plotX, y}, {right, y}, gridColor()));
        if (labels) {
            const QString s = paddedLabel(label(k));
            labels->push_back(s);
            // The label sits at the left edge, 6 below its line's y.
            items.push_back(text(s, {0, y - 6}, labelFontSize, axisTextColor()));
        }
    }
}

} // namespace

QColor gridColor() {
    return QColor::fromRgbF(0.3f, 0.3f, 0.333f, 0.2f);
}
QColor axisTextColor() {
    return QColor::fromRgbF(0.3f, 0.3f, 0.333f, 0.6f);
}
QColor pieShadowColor() {
    return QColor::fromRgbF(0.6f, 0.6f, 0.6f, 0.3f);
}

// For 347: log10 is 2.54, rounded up to 3, so the unit is 10^2 = 100 and ceil(3.47) * 100 = 400.
// 1000 stays 1000, and 0.37 gives 0.4. Zero, negative or NaN values give 0, and so does a double
// too large for float, because it becomes infinite.
double scaleTop(double largest) {
    // Single precision as the charts always computed it, except the power and the ceiling.
    const auto m = static_cast<float>(largest);
    if (!(m > 0) || !std::isfinite(m))
        return 0;
    const float e = std::ceil(std::log10(m));
    const double u = std::pow(10.0, static_cast<double>(e) - 1);
    if (!(u > 0))
        return 0;
    return std::ceil(static_cast<double>(m) / u) * u;
}

QString paddedLabel(const QString& s) {
    // Text under 12 characters is padded with spaces on the left to 12; longer text is left as is.
    return s.size() < 12 ? s.rightJustified(12, QLatin1Char(' ')) : s;
}

// The pie fills the left half and the legend the right half. For 400 by 200: half = 200, centre
// (100, 100), radius 0.9 * 200 / 2 = 90, and font size 15.
PieLayout pieLayout(const std::vector<ZVPieChartWedge>& wedges, const QSizeF& size, bool showBackColor,
                    const QColor& backgroundColor, const QString& chartTitle) {
    PieLayout out;
    const double w = size.width(), h = size.height();
    const double half = w / 2;
    out.center = QPointF(half / 2, h / 2);
    out.radius = 0.9 * std::min(half, h) / 2;
    out.fontSize = out.radius / 6;
    const double f = out.fontSize, r = out.radius;
    const QPointF c = out.center;
    const std::size_t n = wedges.size();
    Items& items = out.items;

    if (n > 0 && showBackColor)
        items.push_back(fillRect(QRectF(0, 0, half, h), backgroundColor));
    // The shadow is a slightly larger full circle behind the wedges. With no wedges it is a
    // 270-degree sector, the title is drawn at twice the font size, and no wedges are laid out.
    items.push_back(sector(c, 1.02 * r, 0, n > 0 ? 360 : 270, pieShadowColor()));
    if (n == 0) {
        items.push_back(text(chartTitle, {half, c.y()}, 2 * f, pieShadowColor()));
        return out;
    }

    // Legend: the first wedge at the top.
    const double rowHeight = h / static_cast<double>(n);
    const double s = std::min(rowHeight / 2, f);
    const double x0 = half + 0.02 * half;
    for (std::size_t k = 0; k < n; ++k) {
        const ZVPieChartWedge& wedge = wedges[n - 1 - k];
        const double y = static_cast<double>(k) * rowHeight + rowHeight / 2 - s / 2;
        items.push_back(fillRect(QRectF(x0, y, s, s), wedge.wedgeColor()));
        items.push_back(text(wedge.labelString(), {x0 + 2 * s, y}, f, wedge.wedgeColor()));
    }

    // Angles are in degrees, counted on from 0 and used as given: a fraction of 0.25 spans 90
    // degrees.
    double end = 0;
    for (const auto& wedge : wedges) {
        PieLayout::Wedge laid;
        laid.startAngle = end;
        laid.endAngle = laid.startAngle + wedge.percentage() * 360;
        end = laid.endAngle;
        items.push_back(sector(c, r, laid.startAngle, laid.endAngle, wedge.wedgeColor()));
        out.wedges.push_back(laid);
    }

    for (std::size_t i = 0; i < n; ++i) {
        const double fraction = wedges[i].percentage();
        // Wedges under 5%, or with a NaN share, are left without a label.
        if (!(fraction >= 0.05))
            continue;
        PieLayout::Wedge& laid = out.wedges[i];
        const double percent = fraction * 100;
        // The share is rounded to a whole percent: 0.254 gives "25%".
        laid.label = QString::asprintf("%.0f%%", percent);
        if (fraction == 1) {
            laid.labelAt = QPointF(c.x() - f, c.y() - f / 2);
        } else {
            // The label sits at 0.6 of the radius along the wedge's middle angle, which is turned
            // into radians. It is moved left by the font size, or by 0.67 of it for one-digit
            // percents.
            const double a = (laid.startAngle + laid.endAngle) / 2 * 3.1415927 / 180;
            const QPointF t = c + 0.6 * r * QPointF(std::cos(a), std::sin(a));
            const double k = percent < 10 ? 0.67 : 1;
            laid.labelAt = QPointF(t.x() - k * f, t.y() - f / 2);
        }
        // A grey copy, offset by (1, -1), is drawn before the white label as its shadow.
        items.push_back(text(*laid.label, laid.labelAt + QPointF(1, -1), f, pieShadowColor()));
        items.push_back(text(*laid.label, laid.labelAt, f, Qt::white));
    }
    return out;
}

BarLayout barLayout(const std::vector<ZVBarChartBarPair>& pairs, const QSizeF& size, const QColor& bar1Color,
                    const QColor& bar2Color, const QString& barSet1Label, const QString& barSet2Label) {
    BarLayout out;
    const double w = size.width(), h = size.height();
    // The plot is what remains after plotX on the left and plotY plus the legend band are taken
    // off. The legend swatches start at plotX and halfway across the plot.
    const double pw = w - plotX, ph = h - plotY - legendBand;
    out.plotWidth = pw;
    out.plotHeight = ph;
    Items& items = out.items;

    items.push_back(line({plotX, plotY}, {w, plotY}, Qt::black));

    const double swatchY = h - 11 - legendSwatch / 2;
    items.push_back(fillRect(QRectF(plotX, swatchY, legendSwatch, legendSwatch), bar1Color));
    items.push_back(fillRect(QRectF(plotX + pw / 2, swatchY, legendSwatch, legendSwatch), bar2Color));
    items.push_back(text(barSet1Label, {plotX + 2 * legendSwatch, h - 17}, labelFontSize, bar1Color));
    items.push_back(
        text(barSet2Label, {plotX + pw / 2 + 2 * legendSwatch, h - 17}, labelFontSize, bar2Color));

    double largest = 0;
    // largest starts at 0, so data that is all negative gives a scale top of 0.
    for (const auto& p : pairs)
        largest = std::max({largest, p.bar1Value(), p.bar2Value()});
    out.top = scaleTop(largest);
    const double top = out.top;

    // Grid lines are always laid out, but labels only when there are pairs. With top 400 they read
    // 100, 200, 300 and 400.
    grid(items, out.gridY, pairs.empty() ? nullptr : &out.gridLabels, w, ph, 4,
         [top](int k) { return QString::number(integerPart(k * top / 4)); });

    const std::size_t n = pairs.size();
    if (n == 0)
        return out;
    // With pw 500 and 3 pairs: gap 20, margin 5, and bar width (500 - 10 - 40) / 6 = 75.
    out.gap = 0.04 * pw;
    out.margin = 0.01 * pw;
    out.barWidth =
        (pw - 2 * out.margin - static_cast<double>(n - 1) * out.gap) / (2.0 * static_cast<double>(n));
    const double b = out.barWidth;
    // With a scale top of 0 every value is 0 or below: the bars stay flat on the axis rather
    // than dividing by 0.
    auto height = [top, ph](double v) { return top > 0 ? v / top * ph : 0.0; };
    for (std::size_t i = 0; i < n; ++i) {
        // Pair i starts after the margin, i gaps and 2i bars: pair 1 above starts at plotX + 5 +
        // 20 + 150. Its label is centred at x + b, where its two bars meet.
        const double x =
            plotX + out.margin + static_cast<double>(i) * out.gap + 2.0 * static_cast<double>(i) * b;
        const QRectF bar1(x, plotY, b, height(pairs[i].bar1Value()));
        const QRectF bar2(x + b, plotY, b, height(pairs[i].bar2Value()));
        out.bars.push_back(bar1);
        out.bars.push_back(bar2);
        items.push_back(fillRect(bar1, bar1Color));
        items.push_back(fillRect(bar2, bar2Color));
        out.pairLabelCenters.push_back(x + b);
        items.push_back(text(pairs[i].pairLabel(), {x + b, 0}, labelFontSize, axisTextColor(), true));
    }
    return out;
}

LineLayout lineLayout(const std::vector<ZVLineChartLine>& lines, const QSizeF& size) {
    LineLayout out;
    const double w = size.width(), h = size.height();
    const double pw = w - plotX, ph = h - plotY - legendBand;
    out.plotWidth = pw;
    out.plotHeight = ph;
    // With no lines, only the plot sizes are set and no items are made.
    if (lines.empty())
        return out;
    Items& items = out.items;
    items.push_back(line({plotX, plotY}, {plotX + pw, plotY}, Qt::black));

    double largest = 0;
    for (const auto& l : lines)
        largest = std::max(largest, l.maxValue());
    out.top = scaleTop(largest);
    const double top = out.top;
    grid(items, out.gridY, &out.gridLabels, w, ph, 4,
         [top](int k) { return QString::number(integerPart(k * top / 4)); });

    for (const auto& l : lines) {
        const auto& values = l.lineValues();
        const auto n = static_cast<double>(values.size());
        std::vector<QPointF> points;
        // Point j sits at j / n of the plot width, so the last point stops one step short of the
        // right edge: 4 values over 400 give offsets 0, 100, 200 and 300.
        for (std::size_t j = 0; j < values.size(); ++j)
            points.emplace_back(plotX + static_cast<double>(j) * pw / n,
                                plotY + (top > 0 ? values[j] / top * ph : 0.0));
        // Every line gets an entry, even an empty one, so out.lines stays index-aligned with
        // lines.
        out.lines.push_back(points);
        if (!points.empty())
            items.push_back(polyline(std::move(points), l.lineColor(), 1));
    }
    return out;
}

YearValueLayout yearValueLayout(const std::vector<ZVYearValueLineChartLine>& lines, const QSizeF& size,
                                const YearValueOptions& options) {
    YearValueLayout out;
    const double w = size.width(), h = size.height();
    const double pw = w - plotX, ph = h - plotY - legendBand;
    out.plotWidth = pw;
    out.plotHeight = ph;
    Items& items = out.items;
    const QRectF bounds(0, 0, w, h);

    // With no lines, only a faint sample chart filling the whole bounds is drawn.
    if (lines.empty()) {
        // A placeholder sketch of a chart.
        const QColor faint = QColor::fromRgbF(0.7f, 0.7f, 0.7f, 0.4f);
        items.push_back(fillRect(bounds, QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.4f)));
        items.push_back(strokeRect(bounds, faint));
        const std::vector<QPointF> sketch = {
            {0.2 * w, 0.2 * h}, {0.45 * w, 0.6 * h}, {0.55 * w, 0.4 * h}, {0.8 * w, 0.8 * h}};
        items.push_back(polyline(sketch, faint, 1));
        for (const auto& p : sketch) {
            items.push_back(disc(p, 3, Qt::white));
            items.push_back(disc(p, 3, faint, true));
        }
        return out;
    }

    out.divisions = options.yDivisions < 1 ? 4 : options.yDivisions;
    // A positive width is raised to at least 1 (0.5 becomes 1). Zero, negative or NaN widths give
    // 2.
    out.lineWidth = options.lineWidth > 0 ? std::max(1.0, options.lineWidth) : 2.0;
    const int g = out.divisions;
    const double lw = out.lineWidth;
    int span = 0;
    for (const auto& l : lines)
        span = std::max(span, l.lastDate().year() - l.firstDate().year());
    out.yearSpan = span;
    // Each year gets half its share of the plot width as its font size, but never below 6. pw 400
    // over 5 years gives 40, and a span of 0 gives 12.
    out.yearFontSize = span < 1 ? 12 : std::max(6.0, (pw / span) / 2);

    if (options.drawBackground)
        items.push_back(fillRect(bounds, options.backColor));
    if (options.drawBorder)
        items.push_back(strokeRect(bounds, options.borderColor));

    const auto n = static_cast<double>(lines.size());
    // Legend entries split the plot width equally. Each label is vertically centred on its swatch.
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const double x = plotX + static_cast<double>(j) * pw / n;
        const double y = h - 11 - legendSwatch / 2;
        items.push_back(fillRect(QRectF(x, y, legendSwatch, legendSwatch), lines[j].lineColor()));
        Item label = text(lines[j].lineLabel(), {x + 2 * legendSwatch, y + legendSwatch / 2}, labelFontSize,
                          axisTextColor());
        label.vcentered = true;
        items.push_back(label);
    }

    // minValue never exceeds 0 and maxValue never falls below it, so the scale always includes 0.
    double largest = 0, smallest = 0;
    for (const auto& l : lines) {
        largest = std::max(largest, l.maxValue());
        smallest = std::min(smallest, l.minValue());
    }
    out.top = scaleTop(largest);
    out.bottom = 0;
    if (smallest < 0 && std::isfinite(smallest)) {
        // The bottom is rounded down like the top, but in double precision: -37 gives a unit of 10
        // and a bottom of -40.
        const double u = std::pow(10.0, std::ceil(std::log10(-smallest)) - 1);
        out.bottom = -(std::ceil(-smallest / u) * u);
    }
    // For example, top 400 and bottom -40 give a range of 440.
    out.range = out.top - out.bottom;
    const double bottom = out.bottom, range = out.range;
    // A range of 0 (every value 0) would divide by 0: the lines then lie on the axis.
    auto yOf = [bottom, range, ph](double v) {
        return plotY + (range > 0 ? (v - bottom) / range * ph : 0.0);
    };

    // A zero line, with its symbol pair at its right end, is only needed when the scale goes below
    // 0.
    if (bottom < 0) {
        const double y0 = yOf(0);
        out.zeroLineY = y0;
        items.push_back(line({plotX, y0}, {plotX + pw, y0}, QColor::fromRgbF(0.1f, 0.1f, 0.111f, 0.7f)));
        Item symbols;
        symbols.kind = Item::Kind::SymbolPair;
        symbols.p1 = QPointF(plotX + pw, y0);
        symbols.color = axisTextColor();
        items.push_back(symbols);
    }

    // Ranges over 20 get whole-number labels: bottom -40, range 440 and 4 divisions give 70 at k =
    // 1. Smaller ranges get two decimals: range 2 gives "0.50" at k = 1.
    grid(items, out.gridY, &out.gridLabels, plotX + pw, ph, g, [bottom, range, g](int k) {
        const double part = static_cast<double>(k) / g * range;
        if (range > 20)
            return QString::number(integerPart(bottom) + integerPart(part));
        return QString::asprintf("%.2f", static_cast<double>(integerPart(bottom)) + part);
    });

    for (const auto& l : lines) {
        const auto& values = l.lineValues();
        const auto count = static_cast<double>(values.size());
        std::vector<QPointF> points;
        for (std::size_t j = 0; j < values.size(); ++j)
            points.emplace_back(plotX + static_cast<double>(j) * pw / count, yOf(values[j]));
        out.lines.push_back(points);
        if (points.empty())
            continue;
        // The shadow is the same line moved half a line width toward smaller y. It is drawn first,
        // so the coloured line covers it.
        std::vector<QPointF> shadow = points;
        for (auto& p : shadow)
            p.ry() -= lw / 2;
        items.push_back(polyline(std::move(shadow), QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.3f), lw));
        items.push_back(polyline(std::move(points), l.lineColor(), lw));
    }

    // Year marks where the year changes, at the last point of the year before.
    for (std::size_t li = 0; li < lines.size(); ++li) {
        // Only the first min(dates, points) entries are read. A mark is made each time a date's
        // year goes above the highest year seen so far, and it is placed at the point before that
        // date. Dates for December 2019 then January 2020 put a mark labelled "20" at the December
        // point.
        const auto& dates = lines[li].lineDates();
        const auto& points = out.lines[li];
        std::vector<YearValueLayout::YearMark> marks;
        const std::size_t count = std::min(dates.size(), points.size());
        int seen = count > 0 ? dates[0].year() : 0;
        for (std::size_t m = 1; m < count; ++m) {
            const int year = dates[m].year();
            if (year <= seen)
                continue;
            seen = year;
            YearValueLayout::YearMark mark;
            mark.point = points[m - 1];
            mark.x = mark.point.x();
            // Years from 2000 on lose 2000 and earlier years lose 1900, in two digits: 2005 gives
            // "05" and 1998 gives "98".
            mark.text = QString::asprintf("%.2d", year >= 2000 ? year - 2000 : year - 1900);
            items.push_back(text(mark.text, {mark.x, 0}, out.yearFontSize, axisTextColor(), true));
            items.push_back(line({mark.x, plotY}, {mark.x, plotY + ph}, gridColor()));
            marks.push_back(mark);
        }
        out.yearMarks.push_back(std::move(marks));
    }
    // Mark discs come after every line so they sit on top: a coloured disc of 1.5 line widths with
    // a white centre of 0.5.
    for (std::size_t li = 0; li < lines.size(); ++li)
        for (const auto& mark : out.yearMarks[li]) {
            items.push_back(disc(mark.point, 1.5 * lw, lines[li].lineColor()));
            items.push_back(disc(mark.point, 0.5 * lw, Qt::white));
        }

    // The axes are drawn last, over everything else.
    items.push_back(line({plotX, plotY}, {plotX + pw, plotY}, Qt::black));
    items.push_back(line({plotX, plotY}, {plotX, plotY + ph}, Qt::black));
    return out;
}

} // namespace zvchart

// Starts at 0, so the result is never negative, and an empty line gives 0.
double ZVLineChartLine::maxValue() const {
    double m = 0;
    for (double v : lineValues_)
        m = std::max(m, v);
    return m;
}

double ZVYearValueLineChartLine::maxValue() const {
    double m = 0;
    for (double v : lineValues_)
        m = std::max(m, v);
    return m;
}

// Starts at 0, so the result is never positive.
double ZVYearValueLineChartLine::minValue() const {
    double m = 0;
    for (double v : lineValues_)
        m = std::min(m, v);
    return m;
}

platform::CalendarDate ZVYearValueLineChartLine::firstDate() const {
    // Without dates, today's date from the platform clock is used.
    return lineDates_.empty() ? platform::CalendarDate(platform::Services::clock().now())
                              : lineDates_.front();
}

platform::CalendarDate ZVYearValueLineChartLine::lastDate() const {
    return lineDates_.empty() ? platform::CalendarDate(platform::Services::clock().now()) : lineDates_.back();
}
