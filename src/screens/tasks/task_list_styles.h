#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>

// Style records of the task screen and the painted task and money lists.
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

// 任务管理: the bar with its search field, the overview and the empty text.
struct TaskScreenStyle {
    int spinner = 36;
    int spinnerStroke = 3;
    int barHeight = 56;
    QMargins barPadding{4, 0, 16, 0};
    int barGap = 4;
    int backExtra = 8;  // the back button is this much larger than an icon button
    int titleGap = 12;
    TextStyle title{20, QFont::Medium, palette::text};
    int searchBarHeight = 56;
    int searchSide = 16;
    int searchFieldHeight = 48;
    int searchRadius = 24;
    int searchBorder = 1;
    int searchPaddingX = 12;
    TextStyle search{metrics::fontBody, QFont::Normal, palette::text};
    int overviewGap = 8;
    int overviewTop = 8;
    int chipGap = 16;
    int rateBarHeight = 4;
    TextStyle rate{13, QFont::Medium, palette::textSecondary};
    int emptyGap = 48;  // above and below
    TextStyle empty{14, QFont::Normal, palette::textHint};
};

}  // namespace theme

namespace st {
inline const theme::TaskCardStyle taskCard{};
inline const theme::TaskScreenStyle taskScreen{};
}  // namespace st
