// Quillo's icon, drawn as the installed quillo.svg shows it (no SVG reader is needed). The
// windows use it as the program's icon, and a new loan carries it as its report logo.
#pragma once

#include "platform/plist/keyedarchive.h"

class QImage;

namespace quillo {

QImage programIcon(int side);

// The 128-pixel icon as PNG bytes, made once.
const platform::Bytes& programIconPng();

} // namespace quillo
