/*
 * Default sizes, colours and text style of an icon and text row, shared as st::infoRow.
 */
#pragma once

#include "widgets/theme/text_style.h"

namespace theme {

struct InfoRowStyle {
    int verticalPadding = 3;
    int iconSize = 15;
    ColorToken iconColor = palette::textSecondary;
    int gap = metrics::space8;
    TextStyle text{13, QFont::Normal, palette::text, 1.35};
};

}  // namespace theme

namespace st {
inline const theme::InfoRowStyle infoRow{};
}  // namespace st
