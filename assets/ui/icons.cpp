/*
 * Draws the program's pictures in code at whatever pixel size is asked. Each drawing uses a fixed
 * design grid scaled to the target size: 128 units for the box, 16 for the group. `outlineIcon`
 * keeps every pixmap it makes in a cache keyed by name and pixel ratio, so each size is drawn once
 * per run.
 */
#include "assets/ui/icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace tallymere {

namespace {

const QColor green(0x3c, 0x56, 0x41);
const QColor brown(0x78, 0x4f, 0x3c);
const QColor paper(0xf4, 0xf1, 0xe8);

// A box with its lid, the inventory's sign, on a side of s pixels.
QImage drawBox(int s, bool withBackground) {
    QImage image(s, s, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(s / 128.0, s / 128.0);
    if (withBackground) {
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawRoundedRect(QRectF(8, 8, 112, 112), 20, 20);
    }
    p.setPen(QPen(withBackground ? paper : brown.darker(140), 5));
    p.setBrush(withBackground ? QColor(0xc8, 0x9a, 0x6a) : QColor(0xd9, 0xb0, 0x80));
    p.drawRect(QRectF(26, 52, 76, 54));
    p.setBrush(withBackground ? QColor(0xe0, 0xb8, 0x88) : QColor(0xe8, 0xc8, 0x98));
    p.drawRect(QRectF(20, 36, 88, 18));
    p.drawLine(QPointF(64, 36), QPointF(64, 106));
    return image;
}

QImage drawGroup(int s) {
    QImage image(s, s, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(s / 16.0, s / 16.0);
    p.setPen(QPen(green.darker(130), 1));
    p.setBrush(QColor(0x9a, 0xb8, 0x96));
    QPainterPath tab;
    tab.moveTo(1.5, 4);
    tab.lineTo(1.5, 2.5);
    tab.lineTo(6, 2.5);
    tab.lineTo(7.5, 4);
    p.drawPath(tab);
    p.setBrush(QColor(0xb6, 0xcf, 0xb2));
    p.drawRoundedRect(QRectF(1.5, 4, 13, 9.5), 1.2, 1.2);
    return image;
}

} // namespace

// Seven sizes from 16 to 256 pixels, all with the background, let the platform choose the closest
// size for each place it shows the icon.
QIcon programIcon() {
    QIcon icon;
    for (int side : {16, 22, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(drawBox(side, true)));
    return icon;
}

// Any name other than "assetGroup" draws the box. Example: ratio 2 gives a 32-pixel image marked
// with pixel ratio 2, which lays out as 16 points. Entries are never removed.
QPixmap outlineIcon(const QString& name, qreal devicePixelRatio) {
    static QHash<QString, QPixmap> cache;
    const QString key = name + QLatin1Char('@') + QString::number(devicePixelRatio);
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    const int side = qRound(16 * devicePixelRatio);
    QImage image = name == QLatin1String("assetGroup") ? drawGroup(side) : drawBox(side, false);
    image.setDevicePixelRatio(devicePixelRatio);
    QPixmap pixmap = QPixmap::fromImage(image);
    cache.insert(key, pixmap);
    return pixmap;
}

} // namespace tallymere
