/*
 * Lays out and paints printouts in points on a paged device: paginated tables under a header
 * block, and report pages that redraw a widget tree as vectors. For a table, columns are measured
 * in the print fonts, an orientation is chosen, and the font shrinks until the columns fit. Rows
 * are then paged, with the header drawn on the first page only. For a report, measure, gridOf and
 * paint call one another through a widget's grid layout, nested group boxes included: measure
 * sizes each item, gridOf turns the sizes into line positions, and paint draws them. Both paths
 * set orientation and margins before the painter begins, and read the printable size only
 * afterwards.
 */
#include "loan/ui/loanprinting.h"

#include "coreframe/zvcharts.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <numeric>

namespace quillo {

namespace {
// Each table row takes this many points; the column-title line takes 4 more.
constexpr double rowHeight = 15;
constexpr double margin = 36;
constexpr double cellPadding = 4;   // inside a table cell, left and right together
constexpr double columnGap = 6;     // between two table columns
constexpr double tableFontSize = 8; // points
const QString tableFamily = QStringLiteral("Lucida Grande");

// The painter works in points whatever the device's resolution: it is scaled by dpi / 72, and
// a font of f points is made f units tall in those scaled units.
double pointScale(const QPaintDevice& device) {
    // At 300 dpi the scale is 300/72 ≈ 4.17, so one point covers about 4.17 device pixels.
    return device.logicalDpiX() / 72.0;
}

// Starts p on device, scaled to points; false when the device cannot be drawn on.
bool beginInPoints(QPainter& p, QPaintDevice& device) {
    if (!p.begin(&device))
        return false;
    const double scale = pointScale(device);
    p.scale(scale, scale);
    return true;
}

// The size is divided by dpi/72 because the painter already scales by that much. On a 300-dpi
// device, 9 points is set as 9·72/300 = 2.16, and the painter's 300/72 scale brings it back to 9
// on paper. A device reporting no dpi counts as 72, and the size never falls below 0.1.
QFont printFont(const QString& family, double points, bool bold, const QPaintDevice* device) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    const int dpi = device->logicalDpiY() > 0 ? device->logicalDpiY() : 72;
    font.setPointSizeF(std::max(0.1, points * 72.0 / dpi));
    font.setBold(bold);
    return font;
}

// The drawable area in points, which is the page less the margins; it must be read again after any
// orientation change.
QSizeF printable(const QPagedPaintDevice& device) {
    return device.pageLayout().paintRect(QPageLayout::Point).size();
}

void setPage(QPagedPaintDevice& device, QPageLayout::Orientation orientation) {
    device.setPageOrientation(orientation);
    device.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
}

// Draws the header block when a painter is given; answers its height either way.
double drawHeader(QPainter* p, const QPaintDevice* device, const PrintHeader& h, double width) {
    // Called once with no painter, to learn how much height the first page's rows must leave free,
    // and again to draw. Both passes take the same steps, so the heights agree.
    double y = 0;
    const QFont title = printFont(QString(), 16, true, device);
    const QFont small = printFont(QString(), 9, false, device);
    const QFontMetricsF tm(title, device);
    const QFontMetricsF sm(small, device);
    // A logo takes a 64-point square at the right, and the text column gives up that width plus a
    // 10-point gap.
    const double logoSide = h.logo.isNull() ? 0 : 64;
    const double textWidth = width - (logoSide > 0 ? logoSide + 10 : 0);
    if (p) {
        p->setFont(title);
        p->drawText(QRectF(0, y, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter, h.title);
    }
    y += tm.height() + 2;
    // The subtitle always takes a line, even when empty; account details add a line only when they
    // are not empty.
    QStringList lines{h.subtitle};
    if (!h.accountDetails.isEmpty())
        lines << h.accountDetails;
    if (p)
        p->setFont(small);
    for (const QString& line : lines) {
        if (p)
            p->drawText(QRectF(0, y, textWidth, sm.height()), Qt::AlignLeft, line);
        y += sm.height();
    }
    // The loan terms in two columns.
    const int half = static_cast<int>((h.terms.size() + 1) / 2);
    for (int i = 0; i < half; ++i) {
        if (p) {
            p->drawText(QRectF(0, y, textWidth / 2, sm.height()), Qt::AlignLeft, h.terms.value(i));
            p->drawText(QRectF(textWidth / 2, y, textWidth / 2, sm.height()), Qt::AlignLeft,
                        h.terms.value(i + half));
        }
        y += sm.height();
    }
    if (logoSide > 0) {
        const QSizeF s = QSizeF(h.logo.size()).scaled(logoSide, logoSide, Qt::KeepAspectRatio);
        if (p)
            p->drawImage(QRectF(width - s.width(), 0, s.width(), s.height()), h.logo);
        // The block is at least as tall as the logo square, even when the text lines are fewer.
        y = std::max(y, logoSide);
    }
    // 8 points are left below the text, and the rule is drawn at their middle, 4 points up.
    y += 8;
    if (p)
        p->drawLine(QPointF(0, y - 4), QPointF(width, y - 4));
    return y;
}

void drawFooter(QPainter& p, const PrintHeader& h, const QSizeF& page, int number, int count) {
    // Nothing is drawn without page numbers, matching the 16 points of footer that the callers
    // reserve only when page numbers are on.
    if (!h.pageNumbers)
        return;
    p.setFont(printFont(QString(), 8, false, p.device()));
    // The footer text sits in the bottom 12 points of the printable area, inside the 16 the
    // callers keep free.
    p.drawText(QRectF(0, page.height() - 12, page.width(), 12), Qt::AlignCenter,
               QString::asprintf("Page %d of %d", number, count));
}

// The width each column needs at a font size: its widest text plus the padding.
QVector<double> naturalWidths(const QPaintDevice* device, const PrintTable& table, double size) {
    // Titles are measured in bold and cells in the regular face. Every row is measured, so the
    // cost grows with rows times columns, and cell() is called for each.
    const QFontMetricsF title(printFont(tableFamily, size, true, device), device);
    const QFontMetricsF cell(printFont(tableFamily, size, false, device), device);
    QVector<double> widths;
    for (int c = 0; c < table.titles.size(); ++c) {
        double w = title.horizontalAdvance(table.titles[c]);
        for (int r = 0; r < table.rows; ++r)
            w = std::max(w, cell.horizontalAdvance(table.cell(r, c)));
        // The text width is rounded up to whole points before the padding and gap are added: a
        // text of 51.3 points gives a column of 52 + 4 + 6 = 62.
        widths << std::ceil(w) + cellPadding + columnGap;
    }
    return widths;
}

double sum(const QVector<double>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0);
}
} // namespace

TableLayout layoutTable(QPagedPaintDevice& device, const PrintTable& table) {
    TableLayout l;
    // Eight or more columns start landscape; fewer start portrait and turn landscape only if their
    // natural widths exceed the portrait printable width.
    l.orientation = table.titles.size() > 7 ? QPageLayout::Landscape : QPageLayout::Portrait;
    setPage(device, l.orientation);
    l.widths = naturalWidths(&device, table, l.fontSize);
    if (sum(l.widths) > printable(device).width() && l.orientation == QPageLayout::Portrait) {
        l.orientation = QPageLayout::Landscape;
        setPage(device, l.orientation);
    }
    // The room is read after any orientation change, since the printable width follows the
    // orientation.
    const double room = printable(device).width();
    // Text widths follow the font size closely but not exactly (hinting, rounding): shrink
    // until the measured columns fit.
    for (int round = 0; round < 8 && sum(l.widths) > room; ++round) {
        // The size is scaled by the overshoot, with 2% to spare: 900 points of columns in 720 of
        // room turn 8 points into 8·0.8·0.98 ≈ 6.27. The loop stops after eight rounds whether or
        // not the columns fit.
        l.fontSize *= room / sum(l.widths) * 0.98;
        l.widths = naturalWidths(&device, table, l.fontSize);
    }
    // Leftover room is shared in proportion to width: columns of 100 and 300 with 40 spare grow by
    // 10 and 30. With no columns there is nothing to share, and no division by a zero total.
    const double spare = room - sum(l.widths);
    if (spare > 0 && !l.widths.isEmpty()) {
        const double total = sum(l.widths);
        for (double& w : l.widths)
            w += spare * w / total;
    }
    return l;
}

void prepareLandscape(QPagedPaintDevice& device) {
    setPage(device, QPageLayout::Landscape);
}

QString truncatedStringToFitWidth(const QString& text, double width, const QFontMetricsF& metrics,
                                  const QString& indicator) {
    // Text that fits comes back whole. Otherwise characters come off the end one at a time until
    // the text plus the indicator fits. If nothing fits, only the indicator is returned, however
    // wide it is.
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    QString s = text;
    while (!s.isEmpty() && metrics.horizontalAdvance(s + indicator) > width)
        s.chop(1);
    return s + indicator;
}

int printTable(QPagedPaintDevice& device, const PrintHeader& header, const PrintTable& table) {
    // The layout must come before the painter begins, because it sets the orientation and margins
    // the painter then works in.
    const TableLayout layout = layoutTable(device, table);
    QPainter p;
    // A device that cannot be drawn on prints nothing and answers 0 pages.
    if (!beginInPoints(p, device))
        return 0;
    const QSizeF page = printable(device);

    // Measured without drawing, so page one knows how many rows fit below the header.
    const double headerHeight = drawHeader(nullptr, &device, header, page.width());
    const double footer = header.pageNumbers ? 16 : 0;
    const double columnTitles = rowHeight + 4;
    // Only whole rows count, and at least one, even when the header leaves no room. With 720
    // points of height, a 100-point header and 16 for the footer, (720−100−16−19)/15 = 39 rows fit
    // on page one.
    const int firstPageRows =
        std::max(1, static_cast<int>((page.height() - headerHeight - footer - columnTitles) / rowHeight));
    const int otherPageRows =
        std::max(1, static_cast<int>((page.height() - footer - columnTitles) / rowHeight));
    // One page, plus the rounded-up remainder over the rows that fit on each later page: 100 rows
    // with 39, then 45 per page, give 1 + ceil(61/45) = 3. A table with no rows still prints one
    // page of header and titles.
    int pages = 1;
    if (table.rows > firstPageRows)
        pages += (table.rows - firstPageRows + otherPageRows - 1) / otherPageRows;

    const QFont bold = printFont(tableFamily, layout.fontSize, true, &device);
    const QFont cellFont = printFont(tableFamily, layout.fontSize, false, &device);
    // Each cell is inset 2 points from its column's left edge and is 4 points narrower than the
    // column, so text never touches a neighbour.
    auto cellRect = [&](double x, double y, int c) {
        return QRectF(x + cellPadding / 2, y, layout.widths[c] - cellPadding, rowHeight);
    };
    auto alignment = [&](int c) {
        // A column with no entry in rightAligned aligns left, because value() answers false there.
        return (table.rightAligned.value(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    };

    int row = 0;
    // The row index carries over from page to page. Every page repeats the column titles, and only
    // page one draws the header.
    for (int pageNo = 1; pageNo <= pages; ++pageNo) {
        if (pageNo > 1)
            device.newPage();
        double y = 0;
        if (pageNo == 1)
            y = drawHeader(&p, &device, header, page.width());
        p.setFont(bold);
        double x = 0;
        for (int c = 0; c < table.titles.size(); ++c) {
            p.drawText(cellRect(x, y, c), alignment(c), table.titles[c]);
            x += layout.widths[c];
        }
        y += columnTitles;
        // The rule sits 3 points above the first row, inside the 4 extra points of the title line.
        p.drawLine(QPointF(0, y - 3), QPointF(page.width(), y - 3));
        p.setFont(cellFont);
        const int count = pageNo == 1 ? firstPageRows : otherPageRows;
        // The last page stops when the rows run out, not when it is full.
        for (int i = 0; i < count && row < table.rows; ++i, ++row) {
            x = 0;
            for (int c = 0; c < table.titles.size(); ++c) {
                p.drawText(cellRect(x, y, c), alignment(c), table.cell(row, c));
                x += layout.widths[c];
            }
            y += rowHeight;
        }
        // The page count is known before any drawing, so each footer can show "Page n of m".
        drawFooter(p, header, page, pageNo, pages);
    }
    p.end();
    return pages;
}

// --- Report pages --------------------------------------------------------------------------------

namespace {

// Sizes for report pages, in points: the label and group-title fonts, fixed sizes for bars and
// pies, and gaps inside grids and groups.
constexpr double labelSize = 9; // points
constexpr double groupTitleSize = 10;
constexpr double barWidth = 100;
constexpr double barHeight = 10;
constexpr double pieSide = 150;
constexpr double gridColumnGap = 12;
constexpr double gridRowGap = 4;
constexpr double groupPadding = 8;

// Hidden widgets and push buttons are left off the page.
bool printed(const QWidget* w) {
    return !w->isHidden() && !qobject_cast<const QPushButton*>(w);
}

// Declared ahead, because measuring and painting nest into each other through group boxes and grid
// layouts.
QSizeF measure(const QWidget* w, const QPaintDevice* device);
void paint(QPainter& p, const QWidget* w, const QRectF& r);

// One printed widget, with its place and span in the grid layout and its measured size in points.
struct GridCell {
    const QWidget* widget;
    int row, column, rowSpan, columnSpan;
    QSizeF size;
};

// The measured cells of one layout, the size and position of each column and row, and the size of
// the whole grid.
struct Grid {
    std::vector<GridCell> cells;
    QVector<double> x, y, widths, heights; // column and row positions and sizes
    QSizeF size;
};

// Positions along one axis: a gap follows every line that holds something.
QVector<double> positions(const QVector<double>& sizes, double gap, double* total) {
    QVector<double> at;
    double pos = 0;
    double end = 0;
    // An empty line takes no space and no gap but still gets a position. Sizes 20, 0 and 30 with a
    // gap of 4 give positions 0, 24 and 24, and a total of 54, with no trailing gap.
    for (double s : sizes) {
        at << pos;
        if (s > 0) {
            end = pos + s;
            pos = end + gap;
        }
    }
    *total = end;
    return at;
}

Grid gridOf(const QGridLayout* layout, const QPaintDevice* device) {
    Grid g;
    // Layout items that are not widgets, such as spacers, are skipped, as are widgets that do not
    // print and widgets that measure empty, like a label with no text.
    for (int i = 0; i < layout->count(); ++i) {
        const QWidget* w = layout->itemAt(i)->widget();
        if (!w || !printed(w))
            continue;
        GridCell c{w, 0, 0, 1, 1, measure(w, device)};
        // The layout supplies the real row, column and spans, replacing the 1×1 defaults above.
        layout->getItemPosition(i, &c.row, &c.column, &c.rowSpan, &c.columnSpan);
        if (!c.size.isEmpty())
            g.cells.push_back(c);
    }
    // Every line the layout has starts at zero, so a line holding nothing printed takes no room.
    g.widths.fill(0, layout->columnCount());
    g.heights.fill(0, layout->rowCount());
    // Only cells that span a single line set line sizes here, each line taking its largest member.
    for (const GridCell& c : g.cells) {
        if (c.columnSpan == 1)
            g.widths[c.column] = std::max(g.widths[c.column], c.size.width());
        if (c.rowSpan == 1)
            g.heights[c.row] = std::max(g.heights[c.row], c.size.height());
    }
    // A cell over several lines widens the last of them as far as it needs.
    for (const GridCell& c : g.cells) {
        const int lastColumn = c.column + c.columnSpan - 1;
        const int lastRow = c.row + c.rowSpan - 1;
        double across = 0, down = 0;
        // The span's extent counts a gap after each non-empty line except the last. A 200-point
        // cell over columns of 80 and 60, with a 12-point gap, sees 152, so the last column grows
        // by 48 to 108.
        for (int k = c.column; k <= lastColumn; ++k)
            across += g.widths[k] + (k < lastColumn && g.widths[k] > 0 ? gridColumnGap : 0);
        for (int k = c.row; k <= lastRow; ++k)
            down += g.heights[k] + (k < lastRow && g.heights[k] > 0 ? gridRowGap : 0);
        if (c.size.width() > across)
            g.widths[lastColumn] += c.size.width() - across;
        if (c.size.height() > down)
            g.heights[lastRow] += c.size.height() - down;
    }
    double width = 0, height = 0;
    g.x = positions(g.widths, gridColumnGap, &width);
    g.y = positions(g.heights, gridRowGap, &height);
    g.size = QSizeF(width, height);
    return g;
}

void paintGrid(QPainter& p, const Grid& g, const QPointF& origin) {
    for (const GridCell& c : g.cells) {
        const int lastColumn = c.column + c.columnSpan - 1;
        const int lastRow = c.row + c.rowSpan - 1;
        // The area runs from the first line's position to the end of the last line, so a spanning
        // cell covers the gaps in between.
        const QRectF area(origin + QPointF(g.x[c.column], g.y[c.row]),
                          QPointF(origin.x() + g.x[lastColumn] + g.widths[lastColumn],
                                  origin.y() + g.y[lastRow] + g.heights[lastRow]));
        // Each item at its own size, placed in its cell as the window places it.
        QRectF r(area.topLeft(), c.size);
        const auto* label = qobject_cast<const QLabel*>(c.widget);
        // Only labels carry their own horizontal alignment; any other widget goes left. Every item
        // is centred vertically in its area.
        const Qt::Alignment align = label ? label->alignment() : Qt::Alignment(Qt::AlignLeft);
        if (align & Qt::AlignRight)
            r.moveRight(area.right());
        else if (align & Qt::AlignHCenter)
            r.moveLeft(area.center().x() - r.width() / 2);
        r.moveTop(area.center().y() - r.height() / 2);
        if (qobject_cast<const QGroupBox*>(c.widget))
            r = area; // groups of one row line up with each other
        paint(p, c.widget, r);
    }
}

const QGridLayout* gridLayout(const QWidget* w) {
    return qobject_cast<const QGridLayout*>(w->layout());
}

// A label measures as its text block, all its lines, in the 9-point print font. An empty label
// measures empty, so gridOf drops it.
QSizeF measure(const QWidget* w, const QPaintDevice* device) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty())
            return {};
        const QFontMetricsF fm(printFont(QString(), labelSize, false, device), device);
        return fm.size(0, label->text());
    }
    if (qobject_cast<const QProgressBar*>(w))
        return {barWidth, barHeight};
    if (dynamic_cast<const ZVPieChart*>(w))
        return {pieSide, pieSide};
    // A group is as wide as its inner grid or its title, whichever is wider, plus 8 points of
    // padding on each side; its height adds the title line.
    if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
        const QFontMetricsF fm(printFont(QString(), groupTitleSize, true, device), device);
        // The grid is laid out here to measure the group, and again in paint to draw it.
        const QSizeF inner = gridLayout(w) ? gridOf(gridLayout(w), device).size : QSizeF();
        return {std::max(inner.width(), fm.horizontalAdvance(group->title())) + 2 * groupPadding,
                fm.height() + inner.height() + 2 * groupPadding};
    }
    // Any other widget with a grid layout measures as its grid. Everything else measures empty and
    // is not printed.
    if (const QGridLayout* grid = gridLayout(w))
        return gridOf(grid, device).size;
    return {};
}

void paint(QPainter& p, const QWidget* w, const QRectF& r) {
    const QPaintDevice* device = p.device();
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        p.setFont(printFont(QString(), labelSize, false, device));
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, label->text());
    } else if (const auto* bar = qobject_cast<const QProgressBar*>(w)) {
        // The bar fills the share of its range the value has reached, clamped to 0–1: a value of
        // 30 in 0–120 fills a quarter. A zero or negative range draws only the frame.
        const double range = bar->maximum() - bar->minimum();
        const double share = range > 0 ? std::clamp((bar->value() - bar->minimum()) / range, 0.0, 1.0) : 0;
        p.setPen(QPen(QColor(90, 90, 90), 0.5));
        p.setBrush(QColor(60, 86, 120));
        // The fill is drawn before the frame, so the outline stays on top.
        p.drawRect(QRectF(r.topLeft(), QSizeF(r.width() * share, r.height())));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    } else if (const auto* chart = dynamic_cast<const ZVPieChart*>(w)) {
        p.save();
        p.translate(r.topLeft());
        // Drawing does not change the chart; the interface is not const only for its caches.
        const_cast<ZVPieChart*>(chart)->draw(p, r.size());
        p.restore();
    } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
        const QFont title = printFont(QString(), groupTitleSize, true, device);
        const QFontMetricsF fm(title, device);
        p.setPen(QPen(QColor(160, 160, 160), 0.5));
        p.setBrush(Qt::NoBrush);
        // The frame starts half a title line down, so the title crosses its top edge.
        p.drawRoundedRect(r.adjusted(0, fm.height() / 2, 0, 0), 4, 4);
        p.setFont(title);
        p.setPen(Qt::black);
        const QRectF titleRect(r.left() + groupPadding, r.top(), fm.horizontalAdvance(group->title()) + 6,
                               fm.height());
        // The white patch hides the frame's line behind the title text.
        p.fillRect(titleRect, Qt::white);
        p.drawText(titleRect, Qt::AlignCenter, group->title());
        if (const QGridLayout* grid = gridLayout(w))
            paintGrid(p, gridOf(grid, device),
                      r.topLeft() + QPointF(groupPadding, fm.height() + groupPadding));
    } else if (const QGridLayout* grid = gridLayout(w)) {
        paintGrid(p, gridOf(grid, device), r.topLeft());
    }
}

} // namespace

int printReportPages(QPagedPaintDevice& device, const PrintHeader& header, const QList<QWidget*>& reports) {
    // Landscape is set before the painter begins, because the printable size read below depends on
    // it.
    prepareLandscape(device);
    QPainter p;
    if (!beginInPoints(p, device))
        return 0;
    const QSizeF page = printable(device);
    int number = 0;
    for (const QWidget* report : reports) {
        if (number > 0)
            device.newPage();
        ++number;
        // Every report page repeats the full header, with 6 points below it.
        const double top = drawHeader(&p, &device, header, page.width()) + 6;
        const QSizeF size = measure(report, &device);
        // The height left below the header, less the 16-point footer when page numbers print.
        const double room = page.height() - top - (header.pageNumbers ? 16 : 0);
        // A report larger than the page is drawn smaller, still as vectors.
        const double factor =
            size.isEmpty() ? 1.0 : std::min({1.0, page.width() / size.width(), room / size.height()});
        p.save();
        p.translate(0, top);
        p.scale(factor, factor);
        paint(p, report, QRectF(QPointF(0, 0), size));
        p.restore();
        // The footer is drawn after restore, so it is neither moved nor scaled with the report.
        drawFooter(p, header, page, number, static_cast<int>(reports.size()));
    }
    p.end();
    // One page per report, so an empty list prints nothing and answers 0.
    return number;
}

} // namespace quillo
