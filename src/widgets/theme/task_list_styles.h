#pragma once

#include "widgets/theme/styles.h"

// Style records of the painted task and money lists.
namespace theme {

struct TaskCardStyle {
    int radius = metrics::radiusMedium;
    int elevation = 1;
    ColorToken surface = palette::surface;
    ColorToken shadow = palette::shadow;
    QMargins padding{14, 12, 8, 12};  // inside the elevation
    int gap = metrics::space12;  // stripe, lines and tick box
    int lineGap = metrics::space4;
    int iconGap = metrics::space4;
    int stripeWidth = 4;
    int stripeHeight = 38;
    ColorToken doneStripe = palette::greyLight;
    int smallIcon = 14;
    ColorToken repeatIcon = palette::textHint;
    ColorToken peopleIcon = palette::textSecondary;
    TextStyle title{15, QFont::Medium, palette::text};  // times the font scale
    ColorToken doneTitle = palette::textHint;
    TextStyle due{12, QFont::Normal, palette::textHint};
    TextStyle people{12, QFont::Normal, palette::textSecondary};
    TextStyle pill{11, QFont::Bold, palette::error};
    qreal pillFillOpacity = 0.1;
    int pillRadius = 10;  // square corners when the pill is lower than twice this
    QMargins pillPadding{11, 1, 11, 1};
    int tickBox = 16;
    int tickTarget = 32;  // the box's press area
    int tickRadius = 3;
    qreal tickBorder = 1.2;
    ColorToken tickDone = palette::success;
    ColorToken tickOpen = palette::textHint;
    ColorToken tickFill = palette::surface;
    ColorToken tickMark = palette::onPrimary;
    ColorToken tickHover = palette::text;
    qreal tickHoverOpacity = 0.06;
    int rowSpacing = metrics::space8;  // between cards in a list (half of it around each)
};

}  // namespace theme

namespace st {
inline const theme::TaskCardStyle taskCard{};
}  // namespace st
