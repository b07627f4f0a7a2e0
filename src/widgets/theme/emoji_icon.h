#pragma once

#include <QIcon>
#include <QString>

namespace icons {

// An emoji as a picture. Colour emoji fonts carry fixed-size bitmaps that some
// paint paths scale unevenly; one large rendering scaled down smoothly keeps
// the glyph's shape at every size.
QIcon emoji(const QString &text, int px);

}  // namespace icons
