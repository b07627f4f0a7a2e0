#pragma once

#include "widgets/theme/metrics.h"

namespace theme {

// The generic controls' sizes in the application sheet: plain and variant
// buttons, fields, menus, scroll bars and tool tips.
struct ControlStyle {
    int outline = metrics::hairline;  // buttons, fields, lists and menus; the menu separator
    int buttonHeight = metrics::buttonHeight;
    int buttonPaddingX = metrics::space24;
    int flatButtonPaddingX = metrics::space12;  // text and danger-text buttons
    int iconButton = metrics::iconButton;
    int fieldHeight = metrics::inputHeight;
    int fieldRadius = metrics::radiusMedium;
    int fieldPaddingX = metrics::space12;
    int textAreaPaddingY = metrics::space8;
    int menuPaddingY = metrics::space4;
    int menuItemPaddingX = metrics::space24;
    int menuItemPaddingY = metrics::space8;
    int menuSeparatorMargin = metrics::space4;
    int scrollBarWidth = 8;
    int scrollHandleRadius = 4;
    int scrollHandleMinLength = 32;
    int toolTipPaddingX = metrics::space8;
    int toolTipPaddingY = metrics::space4;
    int toolTipRadius = 4;
};

}  // namespace theme

namespace st {
inline const theme::ControlStyle controls{};
}  // namespace st
