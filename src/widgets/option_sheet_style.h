/*
 * Holds the sizes, fonts and colours of option rows, with one shared constant instance as the
 * default style.
 */
#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>

namespace theme {

struct OptionSheetStyle {
    // A minimum: the row grows once the font height plus rowTextRoom exceeds it.
    int rowHeight = 48;
    QMargins rowPadding{8, 0, 8, 0};
    int rowTextRoom = metrics::space8;  // above and below the label together, when that is taller
    int rowRadius = metrics::radiusSmall;
    int iconSize = 20;
    // Used for options that bring no colour of their own.
    ColorToken iconColor = palette::textSecondary;
    int iconGap = metrics::space16;
    TextStyle label{metrics::fontBody, QFont::Normal, palette::text};
    TextStyle selectedLabel{metrics::fontBody, QFont::Medium, palette::primary};
    int checkSize = 20;
    ColorToken check = palette::primary;
    ColorToken hover = palette::text;
    // Applies to rows with keyboard focus too.
    qreal hoverOpacity = 0.06;
    ColorToken selectedFill = palette::primaryTint;
};

}  // namespace theme

namespace st {
inline const theme::OptionSheetStyle optionSheet{};
}  // namespace st
