#pragma once

#include "widgets/theme/text_style.h"

namespace theme {

struct SubmitButtonStyle {
    ColorToken background = palette::primary;
    ColorToken foreground = palette::onPrimary;
    qreal busyOpacity = 0.7;  // background while disabled/busy
    int verticalPadding = 14;
    int radius = metrics::radiusMedium;
    TextStyle label{16, QFont::DemiBold, palette::onPrimary};
    int spinnerSize = 20;
    int spinnerStroke = 2;
};

}  // namespace theme

namespace st {
inline const theme::SubmitButtonStyle submitButton{};
}  // namespace st
