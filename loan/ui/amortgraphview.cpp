/*
 * Draws a loan document's schedule as a graph: in a widget, into an image, and into a TIFF file.
 * paintEvent and renderImage both call the static drawGraph with the widget's size and the
 * document passed to setController, so the screen and the saved image match. drawGraph reads the
 * schedule rows, the document's figures and the preference switches. It paints the principal area
 * and the balance and equity curves, then the optional grids, today line and labels, and the frame
 * last. saveGraph encodes the image before asking for a path, so a failed encoding never opens a
 * file dialog.
 */
#include "loan/ui/amortgraphview.h"

#include "loan/document/loandocument.h"
#include "loan/document/preferences.h"
#include "platform/atomicfile.h"
#include "platform/cformat.h"
#include "platform/services.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace quillo {

AmortGraphView::AmortGraphView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void AmortGraphView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawGraph(p, width(), height(), controller_);
}

QImage AmortGraphView::renderImage() const {
    QImage image(size(), QImage::Format_ARGB32);
    // Filling white first makes the ARGB image opaque; drawGraph then fills the same area white
    // again.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawGraph(p, width(), height(), controller_);
    return image;
}

namespace {
// The graph is laid out with its origin at the bottom left, as amounts rise upwards.
QPointF at(double x, double y, double h) {
    return {x, h - y};
}

void frame(QPainter& p, double w, double h) {
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0, 0, w, h));
}
} // namespace

// With no document or no rows, only the white fill and the frame are drawn. Otherwise each row's
// principal share is scaled by the payment, its balance by the principal and its equity by the
// largest equity, so each curve spans the full height h at its scale.
void AmortGraphView::drawGraph(QPainter& p, double w, double h, const LoanDocument* doc) {
    p.fillRect(QRectF(0, 0, w, h), Qt::white);
    if (!doc || doc->items().empty()) {
        frame(p, w, h);
        return;
    }
    const bool paymentsGrid = doc->preferences().boolForKey(QStringLiteral("PaymentsGrid"));
    const bool balanceGrid = doc->preferences().boolForKey(QStringLiteral("BalanceGrid"));
    const bool yearsGrid = doc->preferences().boolForKey(QStringLiteral("YearsGrid"));
    const bool displayToday = doc->preferences().boolForKey(QStringLiteral("DisplayToday"));
    const bool balanceValues = doc->preferences().boolForKey(QStringLiteral("DisplayBalanceValues"));
    const bool yearsValues = doc->preferences().boolForKey(QStringLiteral("DisplayYearsValues"));

    const auto& items = doc->items();
    const double n = static_cast<double>(items.size());
    const double P = doc->figures().p;
    const double pmt = doc->figures().pmt;
    const double E = doc->getMaxEquity();
    const double Y = doc->figures().n;
    // A zero scale (no principal, no payment, no equity) leaves its curve out rather than
    // drawing it at infinity.
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };

    // Principal share, filled down to the bottom edge.
    if (pmt > 0) {
        // The area starts at the bottom left and has one vertex per row at x = i·w/n. It repeats
        // the last row's height at the right edge and closes down to the bottom right. With 300
        // rows and w = 600, row i sits at x = 2i.
        QPainterPath area(at(0, 0, h));
        for (size_t i = 0; i < items.size(); ++i)
            area.lineTo(at(static_cast<double>(i) * w / n, finite(items[i].principal / pmt * h), h));
        area.lineTo(at(w, finite(items.back().principal / pmt * h), h));
        area.lineTo(at(w, 0, h));
        area.closeSubpath();
        p.fillPath(area, QColor(160, 160, 160, 160));
    }
    // Balance.
    if (P > 0) {
        // Plots each row's starting balance at its left edge and ends at the right edge with the
        // last row's ending balance.
        QPainterPath balance(at(0, finite(items.front().startBalance / P * h), h));
        for (size_t i = 1; i < items.size(); ++i)
            balance.lineTo(at(static_cast<double>(i) * w / n, finite(items[i].startBalance / P * h), h));
        balance.lineTo(at(w, finite(items.back().balance / P * h), h));
        p.strokePath(balance, QPen(Qt::blue, 2));
    }
    // Equity.
    if (E > 0) {
        QPainterPath equity(at(0, 0, h));
        for (size_t i = 0; i < items.size(); ++i)
            equity.lineTo(at(static_cast<double>(i + 1) * w / n, finite(items[i].equity / E * h), h));
        p.strokePath(equity, QPen(QColor(0, 160, 0), 2));
    }

    QPen grid(QColor::fromRgbF(0.2f, 0.2f, 0.9f, 0.3f), 1, Qt::DashLine);
    p.setPen(grid);
    // One line per whole unit of Y from 0 to Y inclusive: Y = 25 gives 26 lines at x = 0, w/25, …,
    // w. The 2000 cap bounds the loop for a huge Y.
    if (yearsGrid && Y > 0)
        for (int k = 0; k <= static_cast<int>(Y) && k <= 2000; ++k)
            p.drawLine(at(k * w / Y, 0, h), at(k * w / Y, h, h));
    if (balanceGrid)
        for (int k = 0; k <= 10; ++k)
            p.drawLine(at(0, k * h / 10, h), at(w, k * h / 10, h));
    if (paymentsGrid) {
        p.setPen(QPen(QColor::fromRgbF(0.2f, 0.2f, 0.3f, 0.1f), 1, Qt::DashLine));
        for (size_t i = 0; i < items.size(); ++i)
            p.drawLine(at(static_cast<double>(i) * w / n, 0, h), at(static_cast<double>(i) * w / n, h, h));
    }
    if (displayToday && doc->form().startDateField && Y > 0) {
        const QDate start = doc->form().startDateField->toDateTime().date();
        const QDate today = doc->now().date();
        // The calendar difference in whole years, months and days.
        int years = today.year() - start.year();
        int months = today.month() - start.month();
        int days = today.day() - start.day();
        if (days < 0) {
            --months;
            days += start.addMonths(months + years * 12).daysInMonth();
        }
        if (months < 0) {
            --years;
            months += 12;
        }
        const double t = years + months / 12.0 + days / 365.25;
        p.setPen(QPen(Qt::red, 1));
        p.drawLine(at(t / Y * w, 0, h), at(t / Y * w, h, h));
    }
    if (yearsValues && Y > 0) {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(9);
        p.setFont(f);
        p.setPen(Qt::white);
        for (int k = 1; k <= static_cast<int>(Y) && k <= 2000; ++k)
            p.drawText(at(k * w / Y, 10, h), QString::number(k));
    }
    if (balanceValues) {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(QColor::fromRgbF(0, 0, 0.9f, 0.8f));
        const std::string symbol = platform::currencySymbol();
        // Nine labels at each tenth of the height show that fraction of the principal. With P =
        // 100000, the label at 3h/10 reads the currency symbol followed by 30000.00.
        for (int k = 1; k <= 9; ++k)
            p.drawText(at(10, k * h / 10, h), platform::format("%s%.2f", symbol.c_str(), k / 10.0 * P));
    }
    // Drawn last, so no curve or grid line covers the border.
    frame(p, w, h);
}

// The TIFF is encoded in memory before any dialog appears. Each failure is shown as a sheet on
// this window and answers false; cancelling the dialog answers false without an alert.
bool AmortGraphView::saveGraph() {
    const QImage image = renderImage();
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1); // LZW
    if (!writer.write(image)) {
        platform::Alert a{tr("Save Graph"),
                          tr("The graph could not be converted to TIFF: %1").arg(writer.errorString()),
                          {tr("OK")}};
        a.sheet = true;
        a.parent = window();
        platform::Services::alerts().runAlert(a);
        return false;
    }
    auto path = platform::askSavePath(window(), tr("Save Graph"), QStringLiteral("Quillo Graph"),
                                      QStringLiteral("tiff"), QDir::homePath());
    if (!path)
        return false;
    // The check ignores case, so "Graph.TIFF" is kept, while "graph.tif" becomes "graph.tif.tiff".
    if (!path->endsWith(QLatin1String(".tiff"), Qt::CaseInsensitive))
        *path += QStringLiteral(".tiff");
    // The write is atomic, so a failure leaves any existing file at that path as it was.
    const auto result = platform::writeFileAtomically(*path, tiff);
    if (!result) {
        platform::Alert a{tr("Save Graph"), result.error, {tr("OK")}};
        a.sheet = true;
        a.parent = window();
        platform::Services::alerts().runAlert(a);
        return false;
    }
    return true;
}

} // namespace quillo
