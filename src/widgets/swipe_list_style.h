#pragma once

#include "utils/colors/palette.h"
#include "widgets/swipe_row_style.h"

namespace theme {

// The list itself; its swipe panes follow SwipeRowStyle.
struct SwipeListStyle {
    ColorToken background = palette::page;
    ColorToken hover = palette::text;  // at hoverOpacity over a row
    qreal hoverOpacity = 0.04;
    int footerSpinner = 24;  // the paging footer's spinner
    int footerSpinnerLine = 2;
    int footerPadding = 16;  // around the spinner while a page loads
    int scrollStep = 20;  // one wheel or arrow step
};

}  // namespace theme

namespace st {
inline const theme::SwipeListStyle swipeList{};
}  // namespace st
