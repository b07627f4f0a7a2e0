#pragma once

#include "widgets/theme/text_style.h"

namespace theme {

struct SubmitButtonStyle {
    ColorToken background = palette::primary;
    ColorToken foreground = palette::onPrimary;
    qreal busyOpacity = 0.7;  // background while disabled/busy
    int verticalPadding = 14;
    int horizontalPadding = 24;  // beside the label in the preferred width
    int minWidth = 64;
    int labelMargin = 12;  // the least room either side of a label cut short
    int radius = metrics::radiusMedium;
    TextStyle label{16, QFont::DemiBold, palette::onPrimary};
    int spinnerSize = 20;
    int spinnerStroke = 2;
    int focusRing = 2;  // its width and its inset from the edge
    qreal focusRingOpacity = 0.6;  // of the foreground
};

}  // namespace theme

namespace st {
inline const theme::SubmitButtonStyle submitButton{};
}  // namespace st
