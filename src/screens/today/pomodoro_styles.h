#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>

namespace theme {

// The focus timer's sheet: the phase ring and the round controls below it.
struct PomodoroSheetStyle {
    int radius = 16;  // top corners of the sheet
    QMargins padding{metrics::space24, metrics::space16, metrics::space24, metrics::space24};
    TextStyle title{17, QFont::Bold, palette::text};
    TextStyle task{12, QFont::Normal, palette::textSecondary};
    TextStyle count{12, QFont::Normal, palette::textSecondary};
    int ringSize = 180;
    int ringStroke = 8;
    TextStyle ringTime{44, QFont::Bold, palette::text};
    TextStyle ringCaption{13, QFont::Normal, palette::textSecondary};
    int ringTextGap = 2;  // between the time and the caption
    int mainWidth = 160;
    int mainHeight = 56;
    TextStyle mainLabel{18, QFont::Bold};  // its colour is the button rule's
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
