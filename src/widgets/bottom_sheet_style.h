#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>
#include <QSize>

namespace theme {

struct BottomSheetStyle {
    ColorToken scrim = palette::scrim;
    ColorToken background = palette::surface;
    int radius = 16;  // top corners
    int maxWidth = 640;
    qreal maxHeightFraction = 9.0 / 16.0;  // of the window, unless full height
    int fullHeightTopGap = metrics::space48;
    int handleWidth = 32;
    int handleHeight = 4;
    ColorToken handleColor = palette::textSecondary;
    qreal handleOpacity = 0.4;
    int handleTop = metrics::space16;
    int handleBottom = metrics::space8;
    QMargins padding{16, 0, 16, 16};
    TextStyle title{metrics::fontTitle, QFont::Bold, palette::text};
    int titleGap = metrics::space8;
    int actionsGap = metrics::space16;
    int actionSpacing = metrics::space8;
    int slideMs = 220;
    qreal dismissDragFraction = 0.3;  // of the sheet's height
    QSize bareSize{360, 240};  // the least size with no window to cover
};

}  // namespace theme

namespace st {
inline const theme::BottomSheetStyle bottomSheet{};
// A sheet that holds a form: a larger title with more room below it.
inline const theme::BottomSheetStyle formSheet{.title = {18, QFont::Bold, palette::text}, .titleGap = 16};
}  // namespace st
