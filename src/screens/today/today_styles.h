#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>
#include <QPoint>
#include <QSize>

// The today tab's style record. Text sizes are multiplied by the window's font
// scale.
namespace theme {

// The today tab: the date header, the people line and the four quadrant cards.

struct TodayScreenStyle {
    // Header.
    int headerLineGap = 2;
    TextStyle greeting{13, QFont::Normal, palette::textSecondary};
    qreal greetingLetterSpacing = 4;
    TextStyle date{30, QFont::Bold, palette::text};
    TextStyle year{13, QFont::Normal, palette::textSecondary};
    int headerButton = 40;  // round, radius half of it
    int headerButtonIcon = 22;

    // People line under the header.
    int personsTop = 6;
    int personsGap = 6;
    int personsIcon = 16;
    TextStyle persons{13, QFont::Normal, palette::textSecondary};
    int gridTop = 12;

    // The grid and its cards.
    int cellGap = 8;
    int cardRadius = 14;
    QMargins cardPadding{12, 10, 12, 4};
    int cardGap = 4;
    QSize stripe{28, 3};
    int stripeRadius = 1;
    TextStyle cardTitle{15, QFont::Bold, palette::text};
    TextStyle count{13, QFont::Medium, palette::text};  // in the quadrant's colour
    TextStyle cardHint{11, QFont::Normal, palette::textHint};
    TextStyle cardEmpty{12, QFont::Normal, palette::textHint};
    int listBottom = 8;
    TextStyle fade{12, QFont::Normal, palette::textHint};
    int fadeHeight = 28;

    // A task row of a card.
    int rowPadding = 3;
    int rowGap = 8;
    int tick = 16;
    int tickIcon = 12;
    qreal tickBorder = 1.2;
    int tickRadius = 3;
    TextStyle rowTitle{13, QFont::Medium, palette::text};  // normal weight, struck out, once done

    // The failed and loading states.
    int errorIcon = 48;
    TextStyle errorText{14, QFont::Normal, palette::textSecondary};
    int spinner = 32;
    int spinnerStroke = 3;

    // The floating tomato button.
    int pomodoro = 56;  // round, radius half of it
    int pomodoroIcon = 28;
    int pomodoroMargin = 12;
    QPoint pomodoroShadowOffset{0, 2};
    int pomodoroShadowBlur = 8;
};

}  // namespace theme

namespace st {
inline const theme::TodayScreenStyle todayScreen{};
}  // namespace st
