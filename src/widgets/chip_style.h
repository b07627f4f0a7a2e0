/*
 * Default sizes and colours for a chip and for the row that wraps chips, with shared constants
 * that ChipRow takes as its default arguments.
 */
#pragma once

#include "widgets/theme/text_style.h"

namespace theme {

struct ChipStyle {
    int height = 32;
    int radius = metrics::radiusSmall;
    int horizontalPadding = metrics::space12;
    int iconSize = 18;
    int iconGap = metrics::space8;
    int deleteSize = 18;
    int outline = metrics::hairline;
    ColorToken border = palette::inputBorder;
    ColorToken background = palette::surface;
    ColorToken text = palette::text;
    ColorToken icon = palette::primary;
    ColorToken deleteColor = palette::textSecondary;
    ColorToken hover = palette::text;
    qreal hoverOpacity = 0.08;
    ColorToken selectedFill = palette::primary;
    qreal selectedOpacity = 0.15;
    ColorToken selectedText = palette::primary;
    TextStyle label{13, QFont::Medium, palette::text};
    int labelOverhang = 2;  // how far a label may run into the end padding
};

struct ChipRowStyle {
    int spacing = metrics::space8;
    int lineSpacing = metrics::space4;
};

}  // namespace theme

namespace st {
inline const theme::ChipStyle chip{};
// A designated initializer changes the delete colour alone and leaves the other defaults. It needs
// ChipStyle to stay an aggregate, so a constructor there would break this line.
inline const theme::ChipStyle chipRedDelete{.deleteColor = palette::error};
inline const theme::ChipRowStyle chipRow{};
}  // namespace st
