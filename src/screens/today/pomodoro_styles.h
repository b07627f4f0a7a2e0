#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>

namespace theme {

// The focus timer's sheet: the phase ring and the round controls below it.
struct PomodoroSheetStyle {
    int radius = 16;  // top corners of the sheet
    int ringSize = 180;
    int ringStroke = 8;
    int mainWidth = 160;
    int mainHeight = 56;
    int sideButton = 48;
};

// The sheet that picks the task a focus timer runs for.
struct PomodoroTaskPickerStyle {
    int radius = 16;  // top corners of the sheet
    int rowHeight = 40;
    int rowWidthHint = 200;
    int sideInset = 16;
    TextStyle row{metrics::fontBody + 1, QFont::Normal, palette::text};
    qreal pressedOpacity = 0.12;  // the text colour over a pressed row
    qreal hoverOpacity = 0.06;
    QMargins header{16, 12, 8, 8};
    TextStyle title{17, QFont::Bold, palette::text};
    int listBottom = 8;
    QMargins heading{16, 12, 16, 4};
    TextStyle headingText{13, QFont::DemiBold, palette::textSecondary};
    int emptyGap = 40;  // above and below the empty notice
    TextStyle empty{15, QFont::Normal, palette::textSecondary};
};

}  // namespace theme

namespace st {
inline const theme::PomodoroSheetStyle pomodoroSheet{};
inline const theme::PomodoroTaskPickerStyle pomodoroTaskPicker{};
}  // namespace st
