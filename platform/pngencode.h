// PNG files written without Qt's image writer, which loads every picture plug-in it can find
// before it writes the first picture (a program's start should not wait for that).
#pragma once

#include "platform/plist/value.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// A PNG of width by height pixels, each four bytes red, green, blue and alpha (not
// premultiplied), the rows bytesPerLine apart from the first at pixels.
Bytes encodePng(int width, int height, const std::uint8_t* pixels, std::ptrdiff_t bytesPerLine);

} // namespace platform
