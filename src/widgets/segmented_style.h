/*
 * Holds the measures and colours shared by SegmentedChoice, which draws the outline, and
 * SegmentButton, which draws the fills and labels.
 */
#pragma once

#include "widgets/theme/text_style.h"

namespace theme {

struct SegmentedStyle {
    int height = metrics::buttonHeight;
    ColorToken border = palette::inputBorder;
    int outline = metrics::hairline;  // also the gap between segments
    ColorToken selectedFill = palette::primaryTint;
    // Colours the check as well as the label.
    ColorToken selectedText = palette::primary;
    ColorToken text = palette::text;
    ColorToken hover = palette::text;
    // Doubled while the segment is pressed.
    qreal hoverOpacity = 0.06;
    TextStyle label{metrics::fontBody, QFont::Medium, palette::text};
    int checkSize = 18;
    int checkGap = metrics::space8;
    int horizontalPadding = metrics::space12;
};

}  // namespace theme

namespace st {
inline const theme::SegmentedStyle segmented{};
}  // namespace st
