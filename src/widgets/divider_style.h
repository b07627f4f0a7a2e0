/*
 * Gives the thickness and colour a divider is drawn with, and one shared default record.
 */
#pragma once

#include "utils/colors/palette.h"
#include "widgets/theme/metrics.h"

namespace theme {

struct DividerStyle {
    int thickness = metrics::hairline;
    ColorToken color = palette::divider;
};

}  // namespace theme

namespace st {
inline const theme::DividerStyle divider{};
}  // namespace st
