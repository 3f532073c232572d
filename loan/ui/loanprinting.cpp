#include "loan/ui/loanprinting.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace quillo {

namespace {
constexpr double rowHeight = 15;
constexpr double margin = 36;

// The painter works in points whatever the device's resolution.
double pointScale(const QPagedPaintDevice& device) {
    return device.logicalDpiX() / 72.0;
}

QSizeF printable(const QPagedPaintDevice& device) {
    return device.pageLayout().paintRect(QPageLayout::Point).size();
}

// Draws the header block; answers its height.
double drawHeader(QPainter& p, const PrintHeader& h, double width) {
    double y = 0;
    QFont title = p.font();
    title.setPointSizeF(16);
    title.setBold(true);
    p.setFont(title);
    const double logoSide = h.logo.isNull() ? 0 : 64;
    const double textWidth = width - (logoSide > 0 ? logoSide + 10 : 0);
    QFontMetricsF tm(title);
    p.drawText(QRectF(0, y, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter, h.title);
    y += tm.height() + 2;
    QFont small = p.font();
    small.setPointSizeF(9);
    small.setBold(false);
    p.setFont(small);
    QFontMetricsF sm(small);
    p.drawText(QRectF(0, y, textWidth, sm.height()), Qt::AlignLeft, h.subtitle);
    y += sm.height();
    if (!h.accountDetails.isEmpty()) {
        p.drawText(QRectF(0, y, textWidth, sm.height()), Qt::AlignLeft, h.accountDetails);
        y += sm.height();
    }
    // The loan terms in two columns.
    const int half = static_cast<int>((h.terms.size() + 1) / 2);
    for (int i = 0; i < half; ++i) {
        p.drawText(QRectF(0, y, textWidth / 2, sm.height()), Qt::AlignLeft, h.terms.value(i));
        p.drawText(QRectF(textWidth / 2, y, textWidth / 2, sm.height()), Qt::AlignLeft,
                   h.terms.value(i + half));
        y += sm.height();
    }
    if (logoSide > 0) {
        const QSizeF s = QSizeF(h.logo.size()).scaled(logoSide, logoSide, Qt::KeepAspectRatio);
        p.drawImage(QRectF(width - s.width(), 0, s.width(), s.height()), h.logo);
        y = std::max(y, logoSide);
    }
    y += 8;
    p.drawLine(QPointF(0, y - 4), QPointF(width, y - 4));
    return y;
}

void drawFooter(QPainter& p, const PrintHeader& h, const QSizeF& page, int number, int count) {
    if (!h.pageNumbers)
        return;
    QFont small = p.font();
    small.setPointSizeF(8);
    small.setBold(false);
    p.setFont(small);
    p.drawText(QRectF(0, page.height() - 12, page.width(), 12), Qt::AlignCenter,
               QString::asprintf("Page %d of %d", number, count));
}
} // namespace

void preparePageForTable(QPagedPaintDevice& device, int columns) {
    device.setPageOrientation(columns > 7 ? QPageLayout::Landscape : QPageLayout::Portrait);
    device.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
}

void prepareLandscape(QPagedPaintDevice& device) {
    device.setPageOrientation(QPageLayout::Landscape);
    device.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
}

QString truncatedStringToFitWidth(const QString& text, double width, const QFontMetricsF& metrics,
                                  const QString& indicator) {
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    QString s = text;
    while (!s.isEmpty() && metrics.horizontalAdvance(s + indicator) > width)
        s.chop(1);
    return s + indicator;
}

int printTable(QPagedPaintDevice& device, const PrintHeader& header, const PrintTable& table) {
    QPainter p;
    if (!p.begin(&device))
        return 0;
    const double scale = pointScale(device);
    p.scale(scale, scale);
    const QSizeF page = printable(device);

    // Measure the header once so the pages can be counted before any is drawn.
    QImage probe(1, 1, QImage::Format_ARGB32);
    double headerHeight = 0;
    {
        QPainter measure(&probe);
        measure.setOpacity(0);
        headerHeight = drawHeader(measure, header, page.width());
    }
    const double footer = header.pageNumbers ? 16 : 0;
    const double columnTitles = rowHeight + 4;
    const int firstPageRows =
        std::max(1, static_cast<int>((page.height() - headerHeight - footer - columnTitles) / rowHeight));
    const int otherPageRows =
        std::max(1, static_cast<int>((page.height() - footer - columnTitles) / rowHeight));
    int pages = 1;
    if (table.rows > firstPageRows)
        pages += (table.rows - firstPageRows + otherPageRows - 1) / otherPageRows;

    double total = 0;
    for (double w : table.widths)
        total += w;
    QVector<double> widths;
    for (double w : table.widths)
        widths << (total > 0 ? w / total * page.width()
                             : page.width() / std::max<qsizetype>(1, table.widths.size()));

    QFont bold(QStringLiteral("Lucida Grande"));
    bold.setPointSizeF(8);
    bold.setBold(true);
    QFont cellFont(QStringLiteral("Lucida Grande"));
    cellFont.setPointSizeF(8);
    const QFontMetricsF cm(cellFont);

    int row = 0;
    for (int pageNo = 1; pageNo <= pages; ++pageNo) {
        if (pageNo > 1)
            device.newPage();
        double y = 0;
        if (pageNo == 1)
            y = drawHeader(p, header, page.width());
        p.setFont(bold);
        double x = 0;
        for (int c = 0; c < table.titles.size(); ++c) {
            const QRectF r(x + 2, y, widths[c] - 4, rowHeight);
            p.drawText(r, (table.rightAligned.value(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                       truncatedStringToFitWidth(table.titles[c], r.width(), QFontMetricsF(bold)));
            x += widths[c];
        }
        y += columnTitles;
        p.drawLine(QPointF(0, y - 3), QPointF(page.width(), y - 3));
        p.setFont(cellFont);
        const int count = pageNo == 1 ? firstPageRows : otherPageRows;
        for (int i = 0; i < count && row < table.rows; ++i, ++row) {
            x = 0;
            for (int c = 0; c < table.titles.size(); ++c) {
                const QRectF r(x + 2, y, widths[c] - 4, rowHeight);
                p.drawText(r,
                           (table.rightAligned.value(c) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                           truncatedStringToFitWidth(table.cell(row, c), r.width(), cm));
                x += widths[c];
            }
            y += rowHeight;
        }
        drawFooter(p, header, page, pageNo, pages);
    }
    p.end();
    return pages;
}

int printWidgets(QPagedPaintDevice& device, const PrintHeader& header, const QList<QWidget*>& pages) {
    QPainter p;
    if (!p.begin(&device))
        return 0;
    const double scale = pointScale(device);
    p.scale(scale, scale);
    const QSizeF page = printable(device);
    int number = 0;
    for (QWidget* w : pages) {
        if (number > 0)
            device.newPage();
        ++number;
        const double top = drawHeader(p, header, page.width());
        const QSize size = w->size().isEmpty() ? w->sizeHint() : w->size();
        const double room = page.height() - top - 20;
        const double factor = std::min({1.0, page.width() / size.width(), room / size.height()});
        p.save();
        p.translate(0, top);
        p.scale(factor, factor);
        w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        p.restore();
        drawFooter(p, header, page, number, static_cast<int>(pages.size()));
    }
    p.end();
    return number;
}

} // namespace quillo
