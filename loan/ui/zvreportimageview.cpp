/*
 * Displays one image, scaled to fit inside a framed box, and takes a new image from a drag and
 * drop. takeDrop tries TIFF data first, then Qt's image data, then the first URL if it is a local
 * file. A success stores the image through setImage, which repaints, and emits imageChanged. A
 * failure shows a one-button sheet alert on the enclosing window and returns false. imageData
 * re-encodes the stored image as PNG.
 */
#include "loan/ui/zvreportimageview.h"

#include "platform/services.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>

namespace quillo {

ZVReportImageView::ZVReportImageView(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    setToolTip(tr("The logo printed on the reports. Drop an image here."));
}

void ZVReportImageView::setImage(const QImage& image) {
    ourImage_ = image;
    update();
}

// A null image gives an empty array. Otherwise the image is encoded as PNG into memory through a
// QBuffer.
QByteArray ZVReportImageView::imageData() const {
    if (ourImage_.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ourImage_.save(&buffer, "PNG");
    return bytes;
}

void ZVReportImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().mid().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (ourImage_.isNull())
        return;
    // A 4-pixel margin is kept on each side. For example, a 400x200 image in a 108x58 widget fits
    // a 100x50 box and is drawn at 4,4.
    const QSize s = ourImage_.size().scaled(size() - QSize(8, 8), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, ourImage_);
}

void ZVReportImageView::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* m = event->mimeData();
    // Only copy drags carrying an image, any URL or TIFF data are accepted. Others are ignored, so
    // no drop is offered. A URL that is not a local file is still accepted here and is then
    // refused in takeDrop.
    if ((m->hasImage() || m->hasUrls() || m->hasFormat(QStringLiteral("image/tiff"))) &&
        (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void ZVReportImageView::dropEvent(QDropEvent* event) {
    // Accepted only when takeDrop succeeds; a failure has already shown its alert.
    if (takeDrop(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

// A null m skips every branch and ends at the paste alert.
bool ZVReportImageView::takeDrop(const QMimeData* m) {
    auto alert = [this](const QString& title, const QString& message) {
        platform::Alert a{title, message, {QStringLiteral("OK")}};
        a.sheet = true;
        a.parent = window();
        platform::Services::alerts().runAlert(a);
    };
    if (m && m->hasFormat(QStringLiteral("image/tiff"))) {
        QImage image = QImage::fromData(m->data(QStringLiteral("image/tiff")), "TIFF");
        if (!image.isNull()) {
            setImage(image);
            Q_EMIT imageChanged();
            return true;
        }
    }
    if (m && m->hasImage()) {
        QImage image = qvariant_cast<QImage>(m->imageData());
        if (!image.isNull()) {
            setImage(image);
            Q_EMIT imageChanged();
            return true;
        }
    }
    if (m && m->hasUrls() && !m->urls().isEmpty() && m->urls().first().isLocalFile()) {
        const QString path = m->urls().first().toLocalFile();
        QImageReader reader(path);
        // A logo is small; refuse absurd pictures rather than exhausting memory.
        reader.setAllocationLimit(256);
        const QImage image = reader.read();
        if (image.isNull()) {
            alert(QStringLiteral("File Reading Error"),
                  QStringLiteral("Sorry, but I failed to open the file at \"%1\"").arg(path));
            return false;
        }
        setImage(image);
        Q_EMIT imageChanged();
        return true;
    }
    // Reached when nothing matched, and also when TIFF or image data decoded to a null image.
    alert(QStringLiteral("Paste Error"), QStringLiteral("Sorry, but the past operation failed"));
    return false;
}

} // namespace quillo
