#pragma once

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

}  // namespace theme

namespace st {
inline const theme::PomodoroSheetStyle pomodoroSheet{};
}  // namespace st
