#pragma once

#include "utils/colors/palette.h"

namespace theme {

// A Material check box: an 18 px box with a 2 px outline when clear, filled
// with the check mark when ticked.
struct CheckBoxStyle {
    int box = 18;
    int radius = 2;
    int outline = 2;
    int markInset = 1;  // the mark's margin inside the filled box
    int gap = 8;  // between the box and its label
    int focusRing = 2;  // the keyboard focus ring's width
    ColorToken on = palette::primary;
    ColorToken mark = palette::onPrimary;
    ColorToken off = palette::textSecondary;
    qreal disabledOpacity = 0.38;
};

}  // namespace theme

namespace st {
inline const theme::CheckBoxStyle checkBox{};
}  // namespace st
