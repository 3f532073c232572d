/*
 * Paints the program icon with QPainter on a 128-unit canvas scaled to the requested side, and
 * caches one 128-pixel PNG encoding of it.
 */
#include "loan/document/programicon.h"

#include "platform/pngencode.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace quillo {

QImage programIcon(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // Starts transparent, so the corners outside the rounded frame stay clear.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are in 128ths of the side: a side of 64 halves each one.
    p.scale(side / 128.0, side / 128.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3c, 0x56, 0x41));
    p.drawRoundedRect(QRectF(8, 8, 112, 112), 20, 20);
    p.setBrush(QColor(0xf4, 0xf1, 0xe8));
    p.drawRoundedRect(QRectF(20, 20, 88, 88), 10, 10);
    p.setPen(QPen(QColor(0x31, 0x39, 0x3d), 3));
    p.drawLine(QPointF(28, 92), QPointF(28, 36));
    p.drawLine(QPointF(28, 92), QPointF(100, 92));
    p.setBrush(Qt::NoBrush);
    QPainterPath balance(QPointF(30, 40));
    balance.cubicTo(56, 44, 80, 60, 98, 90);
    p.setPen(QPen(QColor(0x28, 0x50, 0xc8), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(balance);
    QPainterPath equity(QPointF(30, 90));
    equity.cubicTo(56, 86, 80, 70, 98, 42);
    p.setPen(QPen(QColor(0x2a, 0x9a, 0x3c), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(equity);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x78, 0x4f, 0x3c));
    p.drawEllipse(QPointF(64, 64), 7, 7);
    // Painting is ended before the image is returned.
    p.end();
    return image;
}

const platform::Bytes& programIconPng() {
    static const platform::Bytes png = [] {
        // The bytes handed to encodePng are in RGBA byte order, with the image's own row stride.
        const QImage image = programIcon(128).convertToFormat(QImage::Format_RGBA8888);
        return platform::encodePng(image.width(), image.height(), image.constBits(), image.bytesPerLine());
    }();
    return png;
}

} // namespace quillo
