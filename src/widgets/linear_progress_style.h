#pragma once

#include "utils/colors/palette.h"

namespace theme {

struct LinearProgressStyle {
    int height = 6;
    int width = 100;  // preferred
    ColorToken bar = palette::primary;
    ColorToken track = palette::trackGrey;
    int sweepMs = 1500;  // one pass of the indeterminate segment
    int tickMs = 16;
};

}  // namespace theme

namespace st {
inline const theme::LinearProgressStyle linearProgress{};
}  // namespace st
