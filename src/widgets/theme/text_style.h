#pragma once

#include "utils/colors/palette.h"
#include "widgets/theme/metrics.h"

#include <QFont>

// A text's pixel size, weight, colour and line height: the piece most style records share.
namespace theme {

struct TextStyle {
    int pixelSize = metrics::fontBody;
    QFont::Weight weight = QFont::Normal;
    ColorToken color = palette::text;
    qreal lineHeight = 0;  // 0: the font's own
};

}  // namespace theme
