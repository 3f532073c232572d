#include "assets/core/pictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <map>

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
    QImageReader reader(&buffer);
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
    static const std::map<QString, platform::Bytes> images = [] {
        std::map<QString, platform::Bytes> m;
        QImage clear(100, 100, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        m[QStringLiteral("Clear100")] = png(clear);

        QImage box(100, 100, QImage::Format_ARGB32);
        box.fill(Qt::transparent);
        {
            QPainter p(&box);
            p.fillRect(QRect(10, 10, 80, 80), QColor(235, 235, 235));
            p.setPen(QColor(120, 120, 120));
            p.drawRect(QRect(10, 10, 79, 79));
            p.drawLine(10, 10, 89, 89);
            p.drawLine(89, 10, 10, 89);
        }
        m[QStringLiteral("defaultBlankA")] = png(box);

        QImage bar(480, 6, QImage::Format_ARGB32);
        bar.fill(QColor::fromRgbF(0.235f, 0.337f, 0.255f));
        m[QStringLiteral("reportBar")] = png(bar);
        return m;
    }();
    static const platform::Bytes none;
    auto it = images.find(name);
    return it == images.end() ? none : it->second;
}

} // namespace tallymere
