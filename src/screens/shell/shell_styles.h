#pragma once

#include "utils/colors/palette.h"
#include "widgets/theme/metrics.h"

// Style records of the tab shell: the rail, the bottom bar and the main screen.
namespace theme {

// The tab shell's rail and bottom bar.
struct NavigationStyle {
    ColorToken background = palette::surface;
    ColorToken selected = palette::primary;
    ColorToken unselectedLabel = palette::textMuted;
    ColorToken unselectedIcon = palette::iconMuted;
    ColorToken indicator = palette::primaryTint;  // pill behind the selected icon
    int iconSize = metrics::iconSize;
    int labelPixelSize = metrics::fontSmall;
    int railWidth = 80;
    int railItemHeight = 64;
    int logoSize = 40;
    int logoSpacing = metrics::space16;  // above and below the logo
    int barHeight = 64;
};

// The main window's tabs: the bottom bar's labels shrink on a narrow window.
struct MainScreenStyle {
    int barLabel = 13;
    int barLabelNarrow = 12;
    int barLabelNarrowBelow = 500;  // window width
};

}  // namespace theme

namespace st {
inline const theme::NavigationStyle navigation{};
inline const theme::MainScreenStyle mainScreen{};
}  // namespace st
