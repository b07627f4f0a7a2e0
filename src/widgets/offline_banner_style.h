#pragma once

#include "utils/colors/palette.h"
#include "widgets/theme/metrics.h"

namespace theme {

struct OfflineBannerStyle {
    ColorToken background = palette::warningLight;
    int padding = metrics::space8;
    int iconSize = 12;
    ColorToken iconColor = palette::warning;
    int gap = metrics::space8;
    int textSize = 12;  // times the font scale
    ColorToken textColor = palette::warningDark;
    ColorToken buttonColor = palette::primary;
    int buttonHeight = 28;  // the refresh button, lower than a normal button
    int buttonPaddingX = metrics::space8;
};

}  // namespace theme

namespace st {
inline const theme::OfflineBannerStyle offlineBanner{};
}  // namespace st
