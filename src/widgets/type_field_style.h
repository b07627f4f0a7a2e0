#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>

namespace theme {

struct TypeFieldStyle {
    ColorToken fill = palette::inputFill;
    ColorToken border = palette::inputBorder;
    ColorToken focusBorder = palette::primary;
    int radius = metrics::radiusMedium;
    int outline = 1;
    int focusOutline = 2;
    int height = metrics::inputHeight;
    QMargins padding{12, 4, 12, 4};  // inside the frame
    int spacing = metrics::space12;  // between the icon and the texts
    int actionGap = metrics::space4;  // between the frame and the icon button
    int actionWidth = metrics::iconButton;
    int prefixIconSize = 20;
    ColorToken prefixIconColor = palette::textSecondary;
    TextStyle label{12, QFont::Normal, palette::textSecondary};
    TextStyle value{metrics::fontBody, QFont::Normal, palette::text};
    ColorToken hint = palette::textHint;
    int arrowSize = 20;
    int arrowGap = metrics::space4;  // between the text and the arrow
    ColorToken arrowColor = palette::textSecondary;
    int optionIconSize = 18;
    ColorToken optionIconColor = palette::textSecondary;
    int optionIconGap = metrics::space8;
    int actionIconSize = 22;
    ColorToken actionIconColor = palette::primary;
    int comboMinHeight = 22;  // the frameless list inside the frame
};

}  // namespace theme

namespace st {
inline const theme::TypeFieldStyle typeField{};
}  // namespace st
