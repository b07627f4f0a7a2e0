#pragma once

#include "widgets/theme/text_style.h"

namespace theme {

// The stand-in for a part of the screen that failed to build.
struct UiErrorViewStyle {
    ColorToken background = palette::surface;
    int padding = metrics::space12;
    TextStyle text{metrics::fontSmall, QFont::Normal, palette::error};
};

}  // namespace theme

namespace st {
inline const theme::UiErrorViewStyle uiErrorView{};
}  // namespace st
