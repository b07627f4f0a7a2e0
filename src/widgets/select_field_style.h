#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>

namespace theme {

// A dense outlined field that opens a picker.
struct SelectFieldStyle {
    int height = 48;
    int width = 160;  // preferred
    int minWidth = 72;
    QMargins padding{12, 4, 8, 4};
    int spacing = metrics::space12;  // between the icon, the texts and the arrow
    int iconSize = 20;
    ColorToken iconColor = palette::textSecondary;
    TextStyle label{metrics::fontSmall, QFont::Normal, palette::textSecondary};
    TextStyle value{15, QFont::Normal, palette::text};
    ColorToken blank = palette::textHint;
    int radius = metrics::radiusMedium;
    int outline = 1;
    int focusOutline = 2;
    ColorToken border = palette::inputBorder;
    ColorToken focusBorder = palette::primary;
    ColorToken fill = palette::surface;
    ColorToken pressed = palette::text;
    qreal pressedOpacity = 0.04;
    int unlaidWidth = 400;  // the value is cut to this before the field has a width
};

}  // namespace theme

namespace st {
inline const theme::SelectFieldStyle selectField{};
}  // namespace st
