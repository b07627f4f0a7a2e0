#pragma once

#include "widgets/theme/text_style.h"

namespace theme {

struct TypeFieldStyle {
    ColorToken fill = palette::inputFill;
    ColorToken border = palette::inputBorder;
    ColorToken focusBorder = palette::primary;
    int radius = metrics::radiusMedium;
    int height = metrics::inputHeight;
    int prefixIconSize = 20;
    ColorToken prefixIconColor = palette::textSecondary;
    TextStyle label{12, QFont::Normal, palette::textSecondary};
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
