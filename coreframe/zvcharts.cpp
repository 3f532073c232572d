/*
 * Renders the four charts into painters, pictures, images and files. Each chart's draw asks the
 * matching layout function for an ordered item list and passes it to paintItems, which flips the y
 * axis once and replays the items in order. image, renderImage, tiffRepresentation and
 * writeImageFile each check for a QGuiApplication before calling the virtual draw;
 * tiffRepresentation encodes what renderImage produces. writeImageFile and saveChartToDiskNamed
 * build the whole file in memory before one atomic write. The pie chart's draw also writes the
 * computed wedge angles and its label font back into its own state.
 */
#include "coreframe/zvcharts.h"

#include "platform/atomicfile.h"
#include "platform/services.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <cmath>

namespace {

// Images carry 72 dots per inch so that one pixel is one point and fonts given in points come
// out at the sizes the layout assumes.
constexpr int pointsPerMeter = 2835; // 72 / 0.0254

// The TIFF plugin's compression values: 0 none, 1 LZW (TIFF compression code 5).
constexpr int tiffLzw = 1;

// Text needs the fonts of a QGuiApplication; without one Qt would abort at the first label.
bool canDraw(QString* error) {
    // qobject_cast yields null both when no application exists and when it is only a
    // QCoreApplication, so both cases fail.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    if (error)
        *error = QStringLiteral("charts can only be drawn in a QGuiApplication");
    return false;
}

} // namespace

ZVChart::~ZVChart() = default;

QFont ZVChart::helvetica(double points, const QPaintDevice* device) {
    QFont font(QStringLiteral("Helvetica"));
    font.setStyleHint(QFont::SansSerif);
    // A missing device, or one reporting no positive DPI, counts as 72 dpi, where points equal
    // units; on a 96 dpi screen a size of 12 becomes 12 * 72 / 96 = 9 points, which is 12 pixels
    // tall.
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72;
    // Layout sizes are in units of the surface; convert so a size-f font is f units tall.
    font.setPointSizeF(std::max(0.1, points * 72.0 / dpi));
    return font;
}

// The save and restore around the replay keep the flip, the render hints and each item's pen and
// brush from leaking into the caller's painter.
void ZVChart::paintItems(QPainter& painter, const zvchart::Items& items, const QSizeF& bounds) {
    using Kind = zvchart::Item::Kind;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The layout has its origin at the lower-left corner with y growing upwards.
    painter.translate(0, bounds.height());
    // The translate must come before the flip so layout y 0 lands on the bottom edge; with a
    // height of 300, layout y 20 becomes Qt y 280.
    painter.scale(1, -1);

    // Flat caps and miter joins make stroked lines end exactly at their end points instead of
    // running half a width past them.
    auto pen = [](const QColor& color, double width) {
        QPen p(color, width);
        p.setCapStyle(Qt::FlatCap);
        p.setJoinStyle(Qt::MiterJoin);
        return p;
    };
    // Text is drawn in a local frame flipped back to y-down so glyphs aren't mirrored; the nested
    // save and restore undo that frame before the next item.
    auto drawText = [&painter](const QString& text, QPointF at, const QFont& font, const QColor& color) {
        const QFontMetricsF fm(font, painter.device());
        painter.save();
        painter.translate(at);
        painter.scale(1, -1);
        painter.setFont(font);
        painter.setPen(color);
        // at is the lower-left corner of the text's box: the baseline sits a descent above it.
        painter.drawText(QPointF(0, -fm.descent()), text);
        painter.restore();
    };

    for (const auto& item : items) {
        switch (item.kind) {
        case Kind::Line:
            painter.setPen(pen(item.color, item.width));
            painter.drawLine(item.p1, item.p2);
            break;
        case Kind::FillRect:
            // normalized() swaps edges so width and height are non-negative before Qt fills the
            // rectangle.
            painter.fillRect(item.rect.normalized(), item.color);
            break;
        case Kind::StrokeRect:
            painter.setPen(pen(item.color, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(item.rect.normalized());
            break;
        case Kind::Sector: {
            // Starting the path at the centre makes arcTo first draw a straight edge out to the
            // arc, and closeSubpath returns to the centre, so the shape is a wedge rather than a
            // chord.
            QPainterPath path(item.p1);
            // The box is the circle's bounding square: centre (100, 100) with radius 50 gives a
            // box at (50, 50) that is 100 wide.
            const QRectF box(item.p1.x() - item.radius, item.p1.y() - item.radius, 2 * item.radius,
                             2 * item.radius);
            // Qt counts angles on a y-down surface; on this y-up one they turn the other way.
            path.arcTo(box, -item.startAngle, -(item.endAngle - item.startAngle));
            path.closeSubpath();
            // fillPath fills without stroking, so wedges get no outline from the current pen.
            painter.fillPath(path, item.color);
            break;
        }
        case Kind::Polyline:
            painter.setPen(pen(item.color, item.width));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(item.points.data(), static_cast<int>(item.points.size()));
            break;
        case Kind::Disc:
            // The pen and brush persist from earlier items, so each shape sets both; without NoPen
            // here the disc's edge would be stroked by whatever pen the last line left.
            painter.setPen(Qt::NoPen);
            painter.setBrush(item.color);
            painter.drawEllipse(item.p1, item.radius, item.radius);
            break;
        case Kind::StrokeDisc:
            painter.setPen(pen(item.color, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(item.p1, item.radius, item.radius);
            break;
        case Kind::Text: {
            const QFont font = helvetica(item.fontSize, painter.device());
            const QFontMetricsF fm(font, painter.device());
            QPointF at = item.p1;
            // Centring moves the text left by half its advance: a label 40 units wide centred on x
            // 100 starts at x 80.
            if (item.centered)
                at.rx() -= fm.horizontalAdvance(item.text) / 2;
            // Vertical centring moves the box down by half the font's height, so p1.y becomes the
            // box's middle instead of its lower edge.
            if (item.vcentered)
                at.ry() -= fm.height() / 2;
            drawText(item.text, at, font, item.color);
            break;
        }
        case Kind::SymbolPair: {
            const QFont font = helvetica(item.fontSize, painter.device());
            const QFontMetricsF fm(font, painter.device());
            const double plus = fm.horizontalAdvance(QStringLiteral("+"));
            const double minus = fm.horizontalAdvance(QStringLiteral("-"));
            // With a plus 7 units wide and a minus 4 wide, the "+" spans p1.x - 10.5 to p1.x - 3.5
            // and the "-" spans p1.x - 9 to p1.x - 5, one line lower, so both are centred on p1.x
            // - 7.
            drawText(QStringLiteral("+"), {item.p1.x() - 1.5 * plus, item.p1.y()}, font, item.color);
            drawText(QStringLiteral("-"), {item.p1.x() - plus - minus / 2, item.p1.y() - fm.height()}, font,
                     item.color);
            break;
        }
        }
    }
    painter.restore();
}

QPicture ZVChart::image(const QSizeF& bounds) {
    QPicture picture;
    // The bounding rect is set before the check, so even without a QGuiApplication the caller gets
    // an empty picture that reports the requested size.
    picture.setBoundingRect(QRect(QPoint(0, 0), bounds.toSize()));
    if (!canDraw(nullptr))
        return picture;
    QPainter painter(&picture);
    draw(painter, bounds);
    painter.end();
    return picture;
}

QImage ZVChart::renderImage(const QSizeF& bounds, double scale) {
    // Each side is rounded up and kept at least one pixel: bounds of 100.2 by 0 at scale 2 give a
    // 201 by 1 image.
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(bounds.width() * scale))),
                       std::max(1, static_cast<int>(std::ceil(bounds.height() * scale))));
    if (!canDraw(nullptr))
        return {};
    QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
    // The density scales with the pixels: at scale 2 it is 5670 dots per meter, about 144 dpi, so
    // the image still measures the chart's size in points.
    img.setDotsPerMeterX(static_cast<int>(pointsPerMeter * scale));
    img.setDotsPerMeterY(static_cast<int>(pointsPerMeter * scale));
    // A fresh QImage holds undefined pixels; filling it with transparency keeps undrawn parts
    // see-through.
    img.fill(Qt::transparent);
    QPainter painter(&img);
    // Scaling before draw lets one layout point cover scale pixels while draw keeps working in
    // points.
    painter.scale(scale, scale);
    draw(painter, bounds);
    painter.end();
    return img;
}

QByteArray ZVChart::tiffRepresentation(const QSizeF& bounds, QString* error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!canDraw(error))
        return {};
    // The writer encodes straight into bytes through the buffer; any failure returns an empty
    // array, which callers take as the failure signal.
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(tiffLzw);
    if (!writer.write(renderImage(bounds))) {
        if (error)
            *error = writer.errorString();
        return {};
    }
    return bytes;
}

bool ZVChart::writeImageFile(const QString& path, const QSizeF& bounds, QString* error) {
    // fail sets error only when a pointer was given and always answers false, so each branch can
    // return it directly.
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QString why;
    if (!canDraw(&why))
        return fail(why);
    // Only the last ending counts and it is lower-cased, so "Chart.PNG" is written as PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The picture is made in memory and written in one step, so a failed write (a full disk)
    // leaves an earlier picture of the same name whole.
    QByteArray bytes;
    if (suffix == QLatin1String("pdf")) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        // At 72 dpi one PDF unit is one point, matching the page size given in points, so draw's
        // bounds fill the page exactly.
        pdf.setResolution(72);
        // ExactMatch keeps the page at the chart's own size instead of letting Qt snap it to a
        // nearby standard paper size; the margins are zero so the chart starts at the page corner.
        pdf.setPageLayout(QPageLayout(QPageSize(bounds, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        pdf.setCreator(QStringLiteral("ZelvoxCoreFrame"));
        QPainter painter;
        if (!painter.begin(&pdf))
            return fail(QStringLiteral("the PDF could not be started"));
        draw(painter, bounds);
        // end() finishes the document into bytes while the writer and buffer still exist.
        painter.end();
    } else if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) {
        bytes = tiffRepresentation(bounds, &why);
        if (bytes.isEmpty())
            return fail(why);
    } else if (suffix == QLatin1String("png")) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(renderImage(bounds)))
            return fail(writer.errorString());
    } else {
        // Any other ending, an empty one included, is refused before anything touches the disk.
        return fail(QStringLiteral("unknown picture type \"%1\"").arg(suffix));
    }
    const platform::WriteResult written = platform::writeFileAtomically(path, bytes);
    if (!written)
        return fail(written.error);
    return true;
}

// The panel offers only TIFF; a chosen name with no ending gets ".tiff", while one with another
// ending is kept and still receives TIFF bytes.
bool ZVChart::saveChartToDiskNamed(const QSizeF& bounds, const QString& suggestedName, QWidget* parent) {
    platform::FilePanel panel;
    panel.directory = QDir::homePath();
    panel.suggestedName = suggestedName;
    panel.fileTypes = {QStringLiteral("tiff")};
    panel.parent = parent;
    const auto chosen = platform::Services::panels().savePath(panel);
    // A cancelled panel answers false without an alert.
    if (!chosen)
        return false;
    QString path = *chosen;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".tiff");
    QString why;
    const QByteArray tiff = tiffRepresentation(bounds, &why);
    if (!tiff.isEmpty()) {
        const platform::WriteResult written = platform::writeFileAtomically(path, tiff);
        if (written)
            return true;
        why = written.error;
    }
    // Encoding and writing failures both arrive here with why set; each is logged and then shown
    // to the user.
    qWarning("chart not saved to %s: %s", qPrintable(path), qPrintable(why));
    platform::Alert alert;
    alert.title = QStringLiteral("The chart could not be saved.");
    alert.message = QStringLiteral("Writing \"%1\" failed: %2").arg(path, why);
    alert.parent = parent;
    platform::Services::alerts().runAlert(alert);
    return false;
}

// Pie chart

void ZVPieChart::addWedgeWithColor(const QColor& color, double percentage, const QString& label) {
    // The new record's angles stay 0 until the next draw fills them in.
    wedges_.emplace_back(color, percentage, label);
}

bool ZVPieChart::saveChartToDisk(const QSizeF& bounds, QWidget* parent) {
    return saveChartToDiskNamed(bounds, QStringLiteral("Pie Chart"), parent);
}

zvchart::PieLayout ZVPieChart::chartLayout(const QSizeF& bounds) const {
    return zvchart::pieLayout(wedges_, bounds, showBackColor_, backgroundColor_, chartTitle_);
}

void ZVPieChart::draw(QPainter& painter, const QSizeF& bounds) {
    const zvchart::PieLayout laid = chartLayout(bounds);
    // The label font is rebuilt for this painter's device at each drawing, replacing any font set
    // through setLabelFont.
    labelFont_ = helvetica(laid.fontSize, painter.device());
    // The layout's angles are copied into the stored wedges so wedges() reports the last drawing;
    // the loop stops at the shorter of the two lists.
    for (std::size_t i = 0; i < laid.wedges.size() && i < wedges_.size(); ++i) {
        wedges_[i].setStartAngle(laid.wedges[i].startAngle);
        wedges_[i].setEndAngle(laid.wedges[i].endAngle);
    }
    paintItems(painter, laid.items, bounds);
}

// Bar chart

void ZVBarChart::addBarPairWithLabel(const QString& label, double bar1Value, double bar2Value) {
    barPairs_.emplace_back(label, bar1Value, bar2Value);
}

bool ZVBarChart::saveChartToDisk(const QSizeF& bounds, QWidget* parent) {
    return saveChartToDiskNamed(bounds, QStringLiteral("Bar Chart"), parent);
}

zvchart::BarLayout ZVBarChart::chartLayout(const QSizeF& bounds) const {
    return zvchart::barLayout(barPairs_, bounds, bar1Color_, bar2Color_, barSet1Label_, barSet2Label_);
}

void ZVBarChart::draw(QPainter& painter, const QSizeF& bounds) {
    // Both fields are reset to the layout's fixed plot origin at each drawing; the layout call
    // below takes no margins from them.
    yLabelAreaWidth_ = zvchart::plotX;
    xLabelAreaHeight_ = zvchart::plotY;
    paintItems(painter, chartLayout(bounds).items, bounds);
}

// Line chart

void ZVLineChart::addLineWithLabel(const QString& label, std::vector<double> values,
                                   const QColor& lineColor) {
    chartLines_.emplace_back(label, std::move(values), lineColor);
}

zvchart::LineLayout ZVLineChart::chartLayout(const QSizeF& bounds) const {
    return zvchart::lineLayout(chartLines_, bounds);
}

void ZVLineChart::draw(QPainter& painter, const QSizeF& bounds) {
    yLabelAreaWidth_ = zvchart::plotX;
    xLabelAreaHeight_ = zvchart::plotY;
    paintItems(painter, chartLayout(bounds).items, bounds);
}

// Dated line chart

void ZVYearValueLineChart::addLineWithLabel(const QString& label, std::vector<double> values,
                                            std::vector<platform::CalendarDate> dates,
                                            const QColor& lineColor) {
    chartLines_.emplace_back(label, std::move(values), std::move(dates), lineColor);
}

zvchart::YearValueLayout ZVYearValueLineChart::chartLayout(const QSizeF& bounds) const {
    // Every option is overwritten from the chart's fields, so a 0 division count or line width
    // reaches the layout as it stands.
    zvchart::YearValueOptions options;
    options.drawBackground = drawBackground_;
    options.drawBorder = drawBorder_;
    options.backColor = backColor_;
    options.borderColor = borderColor_;
    options.yDivisions = yDivisions_;
    options.lineWidth = lineWidth_;
    return zvchart::yearValueLayout(chartLines_, bounds, options);
}

void ZVYearValueLineChart::draw(QPainter& painter, const QSizeF& bounds) {
    yLabelAreaWidth_ = zvchart::plotX;
    xLabelAreaHeight_ = zvchart::plotY;
    paintItems(painter, chartLayout(bounds).items, bounds);
}
