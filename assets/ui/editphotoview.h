// The picture wells of the document window: EditPhotoView, the three wells of an asset's
// pictures in the editor, and BlankImageIconView, the well of the document's default picture.
// A well shows one picture and keeps it as the encoded file it came from (PNG, JPEG, TIFF ...),
// so a photo is stored as it was taken; it takes pictures dropped on it (image data or picture
// files), pasted into it, or chosen through its Add button, and says so with changed().
#pragma once

#include "assets/core/values.h"

#include <QFrame>
#include <QPixmap>

class QMimeData;

namespace tallymere {

class PictureWell : public QFrame {
    Q_OBJECT
public:
    explicit PictureWell(QWidget* parent = nullptr);

    // The picture shown (an image entry: a picture record, or null for none).
    const Value& image() const { return ourImage_; }
    // Shows a picture without telling anyone (the window filling the well).
    void setImage(const Value& image);
    // Shows a picture and tells the target (changed()).
    void takeImage(const Value& image);

    // The types the Add button's panel offers.
    static const QStringList& panelFileTypes();
    // Reads a picture file: its bytes when they hold a picture the program can show.
    static std::optional<platform::Bytes> readPictureFile(const QString& path);

    // The Add button: an open panel in the home folder; a file that is not a picture is
    // refused with the reading error and leaves the well as it was.
    void photoAddButtonPressed();
    // Takes the picture of a drop or a paste; false (after its alert) when there is none.
    bool takePictureFrom(const QMimeData* data);

Q_SIGNALS:
    // The picture was changed by the user.
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Value ourImage_;
    QPixmap shown_;
};

// An asset's picture in the editor; Clear shows the transparent picture.
class EditPhotoView : public PictureWell {
    Q_OBJECT
public:
    using PictureWell::PictureWell;
    void photoClearButtonPressed();
};

// The document's default picture; two buttons choose the built-in pictures.
class BlankImageIconView : public PictureWell {
    Q_OBJECT
public:
    using PictureWell::PictureWell;
    // The transparent picture "Clear100".
    void photoDefaultButtonPressed();
    // The empty box "defaultBlankA".
    void photoAssetsBoxButtonPressed();
};

} // namespace tallymere
