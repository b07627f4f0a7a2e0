#pragma once

#include "widgets/page_app_bar_style.h"

namespace theme {

// A pushed page: an app bar over a scrolling column on the page colour, the
// column narrowed for wide windows and inset by the window's page padding.
struct PageFrameStyle {
    const PageAppBarStyle *appBar = nullptr;  // null: the default bar
    int extraSidePadding = 0;  // beyond the window's page padding
    int verticalPadding = -1;  // -1: the window's page padding
};

}  // namespace theme

namespace st {
// The account pages (profile, password, avatar).
inline const theme::PageFrameStyle pageFrame{};
// The guide's start pages.
inline const theme::PageFrameStyle pageFramePlain{
    .appBar = &pageAppBarPlain, .extraSidePadding = 8, .verticalPadding = 16};
}  // namespace st
