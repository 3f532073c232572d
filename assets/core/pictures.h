// The pictures of an inventory: an asset's three pictures and the document's default picture,
// held as the encoded image file's bytes the picture wells delivered (PNG, TIFF, JPEG ...), and
// the program's own pictures.
#pragma once

#include "assets/core/values.h"

#include <QImage>

namespace tallymere {

// A picture held in an asset or as the document's default. A record, so that one picture shared
// by many assets (the default blank image) is stored once in the archive.
class AssetImage : public platform::Archivable {
public:
    static constexpr const char* className = "AssetImage";
    AssetImage() = default;
    explicit AssetImage(platform::Bytes bytes) : bytes_(std::move(bytes)) {}

    const platform::Bytes& bytes() const { return bytes_; }
    void setBytes(platform::Bytes b) { bytes_ = std::move(b); }

    std::string archiveClassName() const override { return className; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    void initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    platform::Bytes bytes_;
};

Value imageValue(const platform::Bytes& bytes);
Value imageValue(const QImage& image); // encoded as PNG
// The bytes of a picture entry: a picture record or raw image data (version-1 conversions).
const platform::Bytes& imageBytes(const Value& value);
// The decoded picture of an entry; a null image when the entry holds none.
QImage imageOf(const Value& value);
QImage decodeImage(const platform::Bytes& bytes);
bool holdsImage(const Value& value);

// The program's own pictures, encoded as PNG: "Clear100" (transparent, 100 by 100),
// "defaultBlankA" (an empty box), "reportBar" (the band under a report's title).
const platform::Bytes& builtinImage(const QString& name);

} // namespace tallymere
