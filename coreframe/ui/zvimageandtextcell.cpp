/*
 * Draws a picture strip in front of a row's text for an item view. pictureFor picks the picture:
 * the index's decoration (pixmap, image or icon), else the cell's own image_. paint draws the row
 * background under the strip, then the picture, then lets the base delegate draw the text and its
 * own background in the rest of the row. sizeHint and updateEditorGeometry make room for the same
 * strip, and initStyleOption removes the decoration, so the base delegate never paints or measures
 * the picture a second time.
 */
#include "coreframe/ui/zvimageandtextcell.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <cmath>

ZVImageAndTextCell::ZVImageAndTextCell(QObject* parent) : QStyledItemDelegate(parent) {}

ZVImageAndTextCell* ZVImageAndTextCell::copy(QObject* parent) const {
    auto* cell = new ZVImageAndTextCell(parent);
    cell->image_ = image_; // implicitly shared, as the copied cell shares its picture
    return cell;
}

// A null picture gives a default QRectF at (0, 0) with no size. Otherwise the top is rounded up: a
// cell 20 high with a picture 15 high gives (20 - 15) / 2 = 2.5, so the picture sits 3 below the
// cell's top.
QRectF ZVImageAndTextCell::imageFrameFor(const QRectF& cellFrame, const QPixmap& picture) {
    if (picture.isNull())
        return {};
    const QSizeF size = picture.deviceIndependentSize();
    return {cellFrame.x() + imageGap, cellFrame.y() + std::ceil((cellFrame.height() - size.height()) / 2),
            size.width(), size.height()};
}

QPixmap ZVImageAndTextCell::pictureFor(const QModelIndex& index, const QStyleOptionViewItem& option) const {
    const QVariant decoration = index.data(Qt::DecorationRole);
    // Only a value stored as an actual QPixmap is taken here; images and icons are converted
    // below, and any other decoration (or none at all) falls back to image_, which may itself be
    // null.
    if (decoration.canConvert<QPixmap>() && decoration.typeId() == QMetaType::QPixmap)
        return decoration.value<QPixmap>();
    if (decoration.typeId() == QMetaType::QImage)
        return QPixmap::fromImage(decoration.value<QImage>());
    if (decoration.typeId() == QMetaType::QIcon) {
        const auto icon = decoration.value<QIcon>();
        // An icon is rendered at the option's decoration size when it has one, else at 16 by 16.
        const QSize size = option.decorationSize.isValid() ? option.decorationSize : QSize(16, 16);
        return icon.pixmap(size);
    }
    return image_;
}

// Clearing the flag, the icon and its size makes the base delegate lay out and paint text only.
// The base sizeHint also runs through this override, so its size leaves the picture out.
void ZVImageAndTextCell::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // The picture is drawn here, never by the base delegate.
    option->features &= ~QStyleOptionViewItem::HasDecoration;
    option->icon = QIcon();
    option->decorationSize = QSize();
}

void ZVImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QPixmap picture = pictureFor(index, option);
    if (picture.isNull()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The strip is the picture's logical width rounded up, plus the gap: a picture 16.5 wide gives
    // 17 + 3 = 20.
    const int strip = static_cast<int>(std::ceil(picture.deviceIndependentSize().width())) + imageGap;
    // The row's background (and selection) under the picture's strip too.
    QStyleOptionViewItem full = option;
    initStyleOption(&full, index);
    full.text.clear();
    // The clip keeps the panel to the strip, because the base delegate paints its own background
    // over the rest of the row. save and restore stop the clip from cutting off that later
    // drawing.
    QStyle* style = full.widget ? full.widget->style() : QApplication::style();
    painter->save();
    painter->setClipRect(QRect(option.rect.x(), option.rect.y(), strip, option.rect.height()));
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &full, painter, full.widget);
    painter->restore();
    // The source is the pixmap's pixel rectangle and the target has its device-independent size,
    // so a high-density pixmap is drawn at its logical size.
    painter->drawPixmap(imageFrameFor(QRectF(option.rect), picture), picture, QRectF(picture.rect()));
    QStyleOptionViewItem rest = option;
    rest.rect.setLeft(option.rect.left() + strip);
    QStyledItemDelegate::paint(painter, rest, index);
}

// Always imageGap wider than the base size, plus the rounded-up picture width when there is a
// picture.
QSize ZVImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QPixmap picture = pictureFor(index, option);
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int pictureWidth =
        picture.isNull() ? 0 : static_cast<int>(std::ceil(picture.deviceIndependentSize().width()));
    size.rwidth() += pictureWidth + imageGap;
    return size;
}

void ZVImageAndTextCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
    // The editor starts after the same strip that paint leaves, so it covers only the text area.
    const QPixmap picture = pictureFor(index, option);
    QStyleOptionViewItem opt = option;
    if (!picture.isNull())
        opt.rect.setLeft(option.rect.left() +
                         static_cast<int>(std::ceil(picture.deviceIndependentSize().width())) + imageGap);
    QStyledItemDelegate::updateEditorGeometry(editor, opt, index);
}
