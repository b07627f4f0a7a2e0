#pragma once

#include "widgets/theme/text_style.h"

namespace theme {

struct SwipeRowStyle {
    qreal paneFraction = 0.35;  // of the row's width
    int iconSize = 20;
    TextStyle label{metrics::fontSmall, QFont::Medium, palette::onPrimary};
    ColorToken foreground = palette::onPrimary;
    int iconGap = metrics::space4;
    int dragThreshold = 8;  // px before a press becomes a swipe
    int slideMs = 160;
};

}  // namespace theme

namespace st {
inline const theme::SwipeRowStyle swipeRow{};
}  // namespace st
