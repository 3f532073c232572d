// Tallymere's own pictures drawn at the size asked for: the program's icon, and the outline's
// icons of an asset ("assetBox") and of a group ("assetGroup").
#pragma once

#include <QIcon>
#include <QPixmap>

namespace tallymere {

QIcon programIcon();
// The outline's icon of that name, 16 by 16 points on the screen's pixel ratio.
QPixmap outlineIcon(const QString& name, qreal devicePixelRatio = 1.0);

} // namespace tallymere
