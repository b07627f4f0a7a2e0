/*
 * Holds the measures and colours SnackBarView draws with; the bar itself decides which of them
 * apply.
 */
#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>

namespace theme {

struct SnackBarStyle {
    // Used by floating bars only, as is the radius.
    int margin = metrics::space16;
    int radius = metrics::radiusSnackBar;
    QMargins padding{16, 14, 16, 14};
    int iconSize = 20;
    int iconGap = metrics::space12;
    TextStyle text{metrics::fontBody, QFont::Normal, palette::onPrimary};
    // Used when the bar brings no valid colour.
    ColorToken infoBackground = palette::snackBar;
    ColorToken successBackground = palette::success;
    ColorToken errorBackground = palette::error;
    int maxWidth = 0;  // 0: the window width less the margins
};

}  // namespace theme

namespace st {
inline const theme::SnackBarStyle snackBar{};
}  // namespace st
