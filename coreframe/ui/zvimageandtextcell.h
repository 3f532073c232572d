// The icon-and-text cell: draws a small picture in front of a row's text, for Qt's item views
// as an item delegate. The picture is the index's decoration (Qt::DecorationRole) when the
// model gives one, else the cell's own picture; the text is drawn as the base delegate draws
// it in the rest of the row, which is also where editing happens.
#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

class ZVImageAndTextCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The gap between the cell's left edge and the picture.
    static constexpr int imageGap = 3;

    explicit ZVImageAndTextCell(QObject* parent = nullptr);

    const QPixmap& image() const { return image_; }
    void setImage(const QPixmap& image) { image_ = image; }
    // A new cell sharing this cell's picture.
    ZVImageAndTextCell* copy(QObject* parent = nullptr) const;

    // Where the picture goes in a cell's frame: 3 points in, centred vertically (rounded down
    // the page); an empty rectangle at (0, 0) without a picture.
    QRectF imageFrameForCellFrame(const QRectF& cellFrame) const { return imageFrameFor(cellFrame, image_); }
    static QRectF imageFrameFor(const QRectF& cellFrame, const QPixmap& picture);

    // The base cell's size, 3 points plus the picture's width wider.
    QSize cellSize(const QStyleOptionViewItem& option, const QModelIndex& index) const {
        return sizeHint(option, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The picture for a row: its decoration, or the cell's picture.
    QPixmap pictureFor(const QModelIndex& index, const QStyleOptionViewItem& option) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QPixmap image_;
};
