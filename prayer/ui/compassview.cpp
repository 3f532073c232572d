/*
 * Paints the qibla dial entirely in paintEvent from the current direction and the widget palette,
 * so it follows the colour theme at any size. setDirection stores the angle, refreshes the
 * accessible description and schedules a repaint; nothing else is kept between paints. The painter
 * is centred and scaled once. Each element is then drawn in dial units, with save and restore
 * around every rotation so that one element's transform never leaks into the next.
 */
#include "prayer/ui/compassview.h"

#include <QPainter>
#include <QPainterPath>

namespace salatrix {

CompassView::CompassView(QWidget* parent) : QWidget(parent) {
    // Expanding in both directions lets layouts grow the dial, and heightForWidth in the header
    // keeps it square.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CompassView::setDirection(double degrees) {
    direction_ = degrees;
    setAccessibleDescription(
        QStringLiteral("Mecca lies %1 degrees clockwise from north").arg(qRound(degrees)));
    // update() queues a paint instead of painting now, so several calls in a row cost a single
    // repaint.
    update();
}

void CompassView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the scale so the whole dial fits: a 300×200 widget scales by 1.0 and
    // leaves 50 pixels free on each side.
    const double side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    // Everything below is drawn on a 200-unit dial.
    p.scale(side / 200.0, side / 200.0);

    const QPalette& pal = palette();
    const QColor ink = pal.color(QPalette::WindowText);
    p.setPen(QPen(ink, 2));
    p.setBrush(pal.color(QPalette::Base));
    p.drawEllipse(QPointF(0, 0), 92, 92);

    // A tick every 10 degrees, 36 in all. The four at multiples of 90 are thicker and reach from
    // the rim at 92 in to 78 instead of 85.
    for (int deg = 0; deg < 360; deg += 10) {
        p.save();
        p.rotate(deg);
        const bool major = deg % 90 == 0;
        p.setPen(QPen(ink, major ? 2.5 : 1));
        p.drawLine(QPointF(0, -92), QPointF(0, major ? -78 : -85));
        p.restore();
    }

    // The rose: four long points on the cardinal directions, four short ones between.
    for (int k = 0; k < 8; ++k) {
        p.save();
        p.rotate(45.0 * k);
        // Even k lands on 0, 90, 180 and 270 degrees, so the long points fall on the cardinal
        // directions.
        const double len = k % 2 == 0 ? 62 : 38;
        QPainterPath point;
        point.moveTo(0, -len);
        point.lineTo(9, 0);
        point.lineTo(-9, 0);
        point.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(k % 2 == 0 ? pal.color(QPalette::Mid) : pal.color(QPalette::Midlight));
        p.drawPath(point);
        p.restore();
    }

    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(ink);
    const char* const cardinal[] = {"N", "E", "S", "W"};
    for (int k = 0; k < 4; ++k) {
        p.save();
        p.rotate(90.0 * k);
        // Rotate out to the letter's place, then turn back by the same angle so the letter stands
        // upright; without the counter-rotation E and W would be drawn sideways and S upside down.
        p.translate(0, -66);
        p.rotate(-90.0 * k);
        p.drawText(QRectF(-10, -10, 20, 20), Qt::AlignCenter, QLatin1String(cardinal[k]));
        p.restore();
    }

    // The needle to Mecca, with the Kaaba at its point.
    p.save();
    // With y growing downward, a positive Qt rotation turns clockwise on screen, so degrees
    // clockwise from north map straight onto a needle drawn pointing up.
    p.rotate(direction_);
    QPainterPath needle;
    needle.moveTo(0, -80);
    needle.lineTo(6, 0);
    needle.lineTo(0, 14);
    needle.lineTo(-6, 0);
    needle.closeSubpath();
    p.setPen(QPen(QColor(0x1f, 0x5f, 0x3f), 1));
    p.setBrush(QColor(0x2e, 0x8b, 0x57));
    p.drawPath(needle);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    // The square spans y from −92 to −80, so it sits on the needle's tip at −80 and reaches the
    // rim.
    p.drawRect(QRectF(-6, -92, 12, 12));
    p.setBrush(QColor(0xd4, 0xaf, 0x37));
    p.drawRect(QRectF(-6, -89, 12, 2));
    p.restore();

    // The hub is drawn last so it covers the needle's base; the pen is still NoPen, so it has no
    // outline.
    p.setBrush(ink);
    p.drawEllipse(QPointF(0, 0), 4, 4);
}

} // namespace salatrix
