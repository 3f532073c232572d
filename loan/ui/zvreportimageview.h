// The logo well of the loan details: it shows the report logo and takes an image dropped on it
// as image data or as a file.
#pragma once

#include <QImage>
#include <QWidget>

class QMimeData;

namespace quillo {

class ZVReportImageView : public QWidget {
    Q_OBJECT
public:
    explicit ZVReportImageView(QWidget* parent = nullptr);
    const QImage& image() const { return ourImage_; }
    void setImage(const QImage& image);
    // The image as PNG bytes for the record; empty when there is none.
    QByteArray imageData() const;

    // What a drop does; public so that tests can hand it data without a drag.
    bool takeDrop(const QMimeData* data);

Q_SIGNALS:
    void imageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QImage ourImage_;
};

} // namespace quillo
