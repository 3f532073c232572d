#include "assets/core/pictures.h"

#include "platform/pngencode.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <map>
#include <mutex>

namespace tallymere {

namespace {

const platform::RegisterArchivable<AssetImage> registeredImage(AssetImage::className);

platform::Bytes png(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return platform::Bytes(reinterpret_cast<const std::uint8_t*>(out.constData()),
                           reinterpret_cast<const std::uint8_t*>(out.constData()) + out.size());
}

// The program's own flat drawings, written without Qt's image writer and its plug-ins: a
// user's photo goes through png(), whose filters pack it much tighter.
platform::Bytes drawnPng(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    return platform::encodePng(rgba.width(), rgba.height(), rgba.constBits(), rgba.bytesPerLine());
}

} // namespace

void AssetImage::encodeWithCoder(platform::KeyedArchiver& coder) const {
    coder.encodeBytes("imageData", bytes_);
}

void AssetImage::initWithCoder(platform::KeyedUnarchiver& coder) {
    bytes_ = coder.decodeBytes("imageData");
}

Value imageValue(const platform::Bytes& bytes) {
    return Value(std::static_pointer_cast<platform::Archivable>(std::make_shared<AssetImage>(bytes)));
}

Value imageValue(const QImage& image) {
    return imageValue(image.isNull() ? platform::Bytes{} : png(image));
}

const platform::Bytes& imageBytes(const Value& value) {
    static const platform::Bytes none;
    if (value.type() == Value::Type::Data)
        return value.toData();
    if (value.type() == Value::Type::Object)
        if (const auto* image = dynamic_cast<const AssetImage*>(value.toObject().get()))
            return image->bytes();
    return none;
}

QImage decodeImage(const platform::Bytes& bytes) {
    if (bytes.empty())
        return {};
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // A PNG, the usual picture, is read by its own reader: guessing the format from the bytes
    // would load every picture plug-in first.
    static constexpr char pngSignature[] = "\x89PNG\r\n\x1a\n";
    const bool isPng = data.startsWith(QByteArrayView(pngSignature, 8));
    QImageReader reader(&buffer, isPng ? QByteArrayLiteral("png") : QByteArray());
    // A damaged or hostile file must not make the program allocate a huge picture.
    reader.setAllocationLimit(256);
    return reader.read();
}

QImage imageOf(const Value& value) {
    return decodeImage(imageBytes(value));
}

bool holdsImage(const Value& value) {
    return !imageOf(value).isNull();
}

const platform::Bytes& builtinImage(const QString& name) {
    // Each drawn and encoded when first asked for: a window that opens shows none of them.
    static std::map<QString, platform::Bytes> images;
    static std::mutex lock;
    static const platform::Bytes none;
    const std::lock_guard<std::mutex> hold(lock);
    auto it = images.find(name);
    if (it != images.end())
        return it->second;
    QImage image;
    if (name == QLatin1String("Clear100")) {
        image = QImage(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    } else if (name == QLatin1String("defaultBlankA")) {
        image = QImage(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.fillRect(QRect(10, 10, 80, 80), QColor(235, 235, 235));
        p.setPen(QColor(120, 120, 120));
        p.drawRect(QRect(10, 10, 79, 79));
        p.drawLine(10, 10, 89, 89);
        p.drawLine(89, 10, 10, 89);
    } else if (name == QLatin1String("reportBar")) {
        image = QImage(480, 6, QImage::Format_ARGB32);
        image.fill(QColor::fromRgbF(0.235f, 0.337f, 0.255f));
    } else {
        return none;
    }
    return images.emplace(name, drawnPng(image)).first->second;
}

} // namespace tallymere
