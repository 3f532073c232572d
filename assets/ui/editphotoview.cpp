/*
 * Keeps one picture in a well and paints it. `setImage` stores the value and decodes it once into
 * `shown_`, the pixmap that `paintEvent` draws. `takeImage` does the same and then emits
 * `changed()`, so only the user's paths announce a change. A picture arrives by the Add button's
 * panel, by a drop or by a paste, and the last two share `takePictureFrom`. Every file, whichever
 * path brings it, passes through `readPictureFile`, which returns the file's own bytes only after
 * they decode as an image.
 */
#include "assets/ui/editphotoview.h"

#include "assets/core/pictures.h"
#include "platform/services.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace tallymere {

namespace {

// A picture file larger than this is not one a well takes (a camera's largest photos are a
// fraction of it).
constexpr qint64 maxPictureBytes = 256ll * 1024 * 1024;

// Builds the platform byte container from the array's byte range, from its first byte to one past
// its last.
platform::Bytes bytesOf(const QByteArray& a) {
    return platform::Bytes(reinterpret_cast<const std::uint8_t*>(a.constData()),
                           reinterpret_cast<const std::uint8_t*>(a.constData()) + a.size());
}

// The sheet hangs on the widget's top-level window; with no widget the alert gets a null parent.
void alert(QWidget* parent, const QString& title, const QString& message) {
    platform::runSheetAlert(parent ? parent->window() : nullptr, title, message);
}

// Decides drop and paste acceptance before any decoding. TIFF data, any image data or any local
// file URL qualifies, whether or not the file holds a picture. A non-picture file is turned away
// later by `readPictureFile`, with the file-reading alert.
bool offersPicture(const QMimeData* data) {
    if (!data)
        return false;
    if (data->hasFormat(QStringLiteral("image/tiff")) || data->hasImage())
        return true;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

} // namespace

PictureWell::PictureWell(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(64, 64);
}

// The early return needs both conditions. Equal values with a decoded pixmap on show, or a null
// value, skip the work. An equal non-null value whose earlier decode gave nothing is decoded
// again.
void PictureWell::setImage(const Value& image) {
    // Assets often share a picture (the document's blank one): the one on show is not decoded
    // again.
    if (image == ourImage_ && (!shown_.isNull() || image.isNull()))
        return;
    ourImage_ = image;
    const QImage decoded = imageOf(image);
    // A value that does not decode leaves an empty pixmap, so `paintEvent` draws only the frame.
    shown_ = decoded.isNull() ? QPixmap() : QPixmap::fromImage(decoded);
    update();
}

// Used by every user path, so a connected window hears of each picture the user brings.
void PictureWell::takeImage(const Value& image) {
    setImage(image);
    Q_EMIT changed();
}

const QStringList& PictureWell::panelFileTypes() {
    // "png" is what "ping" stood for; the JPEG and TIFF spellings the desktop also uses are
    // offered beside theirs.
    static const QStringList types = {QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("gif"),
                                      QStringLiteral("tiff"), QStringLiteral("tif"),  QStringLiteral("bmp"),
                                      QStringLiteral("png"),  QStringLiteral("ping"), QStringLiteral("pict"),
                                      QStringLiteral("pdf"),  QStringLiteral("eps"),  QStringLiteral("webp")};
    return types;
}

// Refuses a file larger than `maxPictureBytes` before reading it. It then reads at most one byte
// past the limit, so a file that grew after the size check is caught by the second test. `canRead`
// only sniffs the format; the full `read()` proves the bytes decode. The returned bytes are the
// file as it was, not a re-encoding.
std::optional<platform::Bytes> PictureWell::readPictureFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > maxPictureBytes)
        return std::nullopt;
    const QByteArray bytes = f.read(maxPictureBytes + 1);
    if (bytes.isEmpty() || bytes.size() > maxPictureBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    if (!reader.canRead() || reader.read().isNull())
        return std::nullopt;
    return bytesOf(bytes);
}

// A cancelled panel leaves the well untouched, with no alert.
void PictureWell::photoAddButtonPressed() {
    platform::FilePanel panel;
    panel.title = tr("Choose a Picture");
    panel.directory = QDir::homePath();
    panel.fileTypes = panelFileTypes();
    panel.sheet = true;
    panel.parent = window();
    const auto path = platform::Services::panels().openPath(panel);
    if (!path)
        return;
    const auto bytes = readPictureFile(*path);
    if (!bytes) {
        alert(this, QStringLiteral("File Reading Error"),
              QStringLiteral("Sorry, but I failed to open the file at \"%1\"").arg(*path));
        return;
    }
    takeImage(imageValue(*bytes));
}

// The branches are exclusive. When TIFF data is offered but is empty or does not decode, the other
// kinds are not tried, and the paste alert follows. Only the first local file is tried. If it
// fails, the method returns after the file-reading alert alone, without the paste alert.
bool PictureWell::takePictureFrom(const QMimeData* data) {
    // TIFF image data first, then any other picture data, then the first file named.
    if (data && data->hasFormat(QStringLiteral("image/tiff"))) {
        const QByteArray tiff = data->data(QStringLiteral("image/tiff"));
        if (!tiff.isEmpty() && !QImage::fromData(tiff).isNull()) {
            takeImage(imageValue(bytesOf(tiff)));
            return true;
        }
    } else if (data && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull()) {
            takeImage(imageValue(image));
            return true;
        }
    } else if (data) {
        for (const QUrl& url : data->urls()) {
            if (!url.isLocalFile())
                continue;
            const QString path = url.toLocalFile();
            const auto bytes = readPictureFile(path);
            if (!bytes) {
                alert(this, QStringLiteral("File Reading Error"),
                      QStringLiteral("Sorry, but I failed to open the file at \"%1\"").arg(path));
                return false;
            }
            takeImage(imageValue(*bytes));
            return true;
        }
    }
    alert(this, QStringLiteral("Paste Error"), QStringLiteral("Sorry, but the past operation failed"));
    return false;
}

void PictureWell::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (shown_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture sits 3 pixels inside the frame's contents. It is scaled down to fit, keeping its
    // shape, but never scaled up. Example: a 400×200 picture in a 100×100 area is drawn 100×50 and
    // centred.
    const QRect area = contentsRect().adjusted(3, 3, -3, -3);
    QSize size = shown_.size();
    if (size.width() > area.width() || size.height() > area.height())
        size.scale(area.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(area.center());
    p.drawPixmap(target, shown_);
}

void PictureWell::dragEnterEvent(QDragEnterEvent* event) {
    // Only a copy is accepted, so a drag source never loses its data to the well.
    if (offersPicture(event->mimeData()) && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PictureWell::dragMoveEvent(QDragMoveEvent* event) {
    // Repeats the enter test at each move, since Qt asks again as the drag moves over the widget.
    if (offersPicture(event->mimeData()) && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PictureWell::dropEvent(QDropEvent* event) {
    // `takePictureFrom` may show an alert while the drop is in progress. A failed drop is ignored,
    // so the source sees no copy.
    if (takePictureFrom(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PictureWell::keyPressEvent(QKeyEvent* event) {
    // `offersPicture` screens the clipboard first. A clipboard that does offer something can still
    // fail in `takePictureFrom`, which then shows its own alert.
    if (event->matches(QKeySequence::Paste)) {
        if (const QMimeData* data = QApplication::clipboard()->mimeData(); offersPicture(data))
            takePictureFrom(data);
        else
            alert(this, QStringLiteral("Paste Error"),
                  QStringLiteral("Sorry, but the past operation failed"));
        return;
    }
    // Delete and Backspace clear the well only when it is an `EditPhotoView`. In any other well
    // the key is swallowed, because neither branch passes it on to `QFrame`.
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) {
        if (auto* asset = qobject_cast<EditPhotoView*>(this))
            asset->photoClearButtonPressed();
        return;
    }
    QFrame::keyPressEvent(event);
}

// "Clear100" goes through `takeImage`, so clearing is reported like any other picture the user
// brings.
void EditPhotoView::photoClearButtonPressed() {
    takeImage(imageValue(builtinImage(QStringLiteral("Clear100"))));
}

void BlankImageIconView::photoDefaultButtonPressed() {
    takeImage(imageValue(builtinImage(QStringLiteral("Clear100"))));
}

void BlankImageIconView::photoAssetsBoxButtonPressed() {
    takeImage(imageValue(builtinImage(QStringLiteral("defaultBlankA"))));
}

} // namespace tallymere
