/*
 * Default sizes, colours and label style of the bar above the keyboard, shared as st::doneBar.
 */
#pragma once

#include "widgets/theme/text_style.h"

namespace theme {

struct DoneBarStyle {
    int height = 44;
    ColorToken background = palette::barGrey;
    // Doubled for the shadow's blur radius, so 6 gives 12.
    int elevation = 6;
    int rightMargin = metrics::space8;
    int iconSize = 18;
    TextStyle label{15, QFont::DemiBold, palette::primary};
};

}  // namespace theme

namespace st {
inline const theme::DoneBarStyle doneBar{};
}  // namespace st
