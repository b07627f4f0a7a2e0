/*
 * Gathers the default colours, border, corner radius and padding of a card, with `st::appCard` as
 * the shared constant set.
 */
#pragma once

#include "utils/colors/palette.h"
#include "widgets/theme/metrics.h"

namespace theme {

struct CardStyle {
    ColorToken background = palette::surface;
    ColorToken border = palette::divider;
    int borderWidth = metrics::hairline;
    int radius = metrics::radiusMedium;
    int padding = metrics::space16;
};

}  // namespace theme

namespace st {
inline const theme::CardStyle appCard{};
}  // namespace st
