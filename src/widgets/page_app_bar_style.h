#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>

namespace theme {

// A page's top bar: back button and title.
struct PageAppBarStyle {
    int height = 56;
    ColorToken background = palette::surface;
    ColorToken foreground = palette::text;  // title and icons
    ColorToken divider = palette::divider;  // hairline under the bar; transparent for none
    QMargins padding{4, 0, 16, 0};
    int iconSize = metrics::iconSize;
    int gap = metrics::space4;
    TextStyle title{20, QFont::Medium, palette::text};
    int dividerWidth = metrics::hairline;
};

}  // namespace theme

namespace st {
inline const theme::PageAppBarStyle pageAppBar{};
// On the page colour, without the hairline (the guide's pages).
inline const theme::PageAppBarStyle pageAppBarPlain{.background = palette::page, .divider = palette::transparent};
}  // namespace st
