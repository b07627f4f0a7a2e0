#pragma once

#include "widgets/theme/text_style.h"

namespace theme {

struct TextFormFieldStyle {
    int height = 52;
    ColorToken fill = palette::surface;
    ColorToken border = palette::fieldBorder;
    ColorToken focusBorder = palette::primary;
    int borderWidth = metrics::hairline;
    int radius = metrics::radiusMedium;
    int paddingX = metrics::space12;
    int textSize = 15;
    ColorToken text = palette::text;
    TextStyle error{12, QFont::Normal, palette::error};
    int errorIndent = metrics::space12;
    // With a hint the label stands small at the top of the frame, as a select field's does.
    TextStyle caption{12, QFont::Normal, palette::textSecondary};
    int captionTop = 7;
    int captionSpace = 18;  // the text's margin under it
};

}  // namespace theme

namespace st {
inline const theme::TextFormFieldStyle textFormField{};
}  // namespace st
