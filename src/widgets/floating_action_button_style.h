/*
 * Holds the sizes, colours and opacities of the round floating button, with st::fab as the shared
 * default.
 */
#pragma once

#include "utils/colors/palette.h"
#include "widgets/theme/metrics.h"

namespace theme {

struct FabStyle {
    int size = 56;
    int iconSize = metrics::iconSize;
    ColorToken background = palette::primary;
    ColorToken foreground = palette::onPrimary;
    ColorToken pressedOverlay = palette::onPrimary;
    qreal hoverOpacity = 0.08;
    qreal pressedOpacity = 0.12;
    ColorToken shadow = palette::shadow;
    // Also the clear room on each side of the disc: 56 + 2 * 4 makes a widget 64 wide.
    int shadowDepth = 4;
    int margin = metrics::space16;
};

}  // namespace theme

namespace st {
inline const theme::FabStyle fab{};
}  // namespace st
