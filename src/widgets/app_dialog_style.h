/*
 * Holds the default colours, sizes and text styles that `AppDialog` reads for its scrim, panel,
 * heading and actions, with `st::dialog` as the shared constant set.
 */
#pragma once

#include "widgets/theme/text_style.h"

namespace theme {

struct DialogStyle {
    ColorToken scrim = palette::scrim;
    ColorToken background = palette::surface;
    int radius = metrics::radiusDialog;
    // `AppDialog` applies this twice: around the panel and again inside it.
    int padding = metrics::space24;
    int minWidth = 280;
    int maxWidth = 560;
    TextStyle title{metrics::fontDialogTitle, QFont::Normal, palette::text};
    TextStyle content{metrics::fontBody, QFont::Normal, palette::textSecondary};
    int titleGap = metrics::space16;
    int actionsGap = metrics::space24;
    int actionSpacing = metrics::space8;
    ColorToken danger = palette::error;
    int iconSize = 48;  // a large icon above the title
    int iconGap = metrics::space16;  // below that icon
};

}  // namespace theme

namespace st {
inline const theme::DialogStyle dialog{};
}  // namespace st
