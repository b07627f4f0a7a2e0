#pragma once

#include "widgets/theme/styles.h"

#include <QPoint>

// Style records of the screens, one per screen. Text sizes are multiplied by
// the window's font scale.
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

// The "我" tab: the user's card with the menu, and signing out.
struct ProfileScreenStyle {
    CardStyle card{.radius = metrics::radiusCard, .padding = 0};
    int headerPadding = 20;
    int avatarRadius = 30;
    int avatarLetter = metrics::fontHeadline;
    TextStyle nickname{22, QFont::Bold, palette::text};
    TextStyle bio{13, QFont::Normal, palette::textSecondary};
    int bioMinWidth = 40;  // the bio is elided to its width, never below this
    int signOutMinHeight = 48;
    int signOutRadius = 12;
};

// 修改头像: the large avatar with its camera badge, the button and the hint.
struct EditAvatarScreenStyle {
    int top = 32;
    int avatarRadius = 64;
    int avatarLetter = 48;
    int badge = 36;  // round, radius half of it
    int badgeIcon = 20;
    int badgeBorder = 2;
    int busySpinner = 18;
    int busySpinnerStroke = 2;
    int avatarGap = 24;
    int chooseIcon = 18;
    TextStyle choose{14, QFont::Medium, palette::primary};
    int chooseGap = 8;
    TextStyle hint{12, QFont::Normal, palette::textSecondary};
};

// The guide's start pages: 操作引导 and 分模块了解.
struct OnboardingPagesStyle {
    TextStyle welcome{22, QFont::Bold, palette::text};
    qreal welcomeLetterSpacing = 1;
    int welcomeGap = 8;
    TextStyle intro{14, QFont::Normal, palette::textSecondary, 1.6};
    int introGap = 24;
    int cardGap = 12;
    int sectionGap = 24;
    TextStyle sectionLabel{13, QFont::Normal, palette::textSecondary};
    qreal sectionLabelLetterSpacing = 2;
    int sectionLabelGap = 8;
    int laterGap = 16;
};

// 登录设备: one tile per signed-in device.
struct DevicesSheetStyle {
    BottomSheetStyle sheet{.titleGap = 0};  // the heading row stands under the title
    int badge = 40;
    int badgeIcon = 24;
    int chipRadius = 6;
    QMargins chipPadding{6, 1, 6, 1};
    TextStyle heading{18, QFont::Bold, palette::text};
    TextStyle empty{14, QFont::Normal, palette::textSecondary};
    TextStyle title{14, QFont::DemiBold, palette::text};
    TextStyle time{12, QFont::Normal, palette::textSecondary};
    int headingIcon = 24;
    int emptyIcon = 48;
};

// The main window's tabs: the bottom bar's labels shrink on a narrow window.
struct MainScreenStyle {
    int barLabel = 13;
    int barLabelNarrow = 12;
    int barLabelNarrowBelow = 500;  // window width
};

}  // namespace theme

namespace st {
inline const theme::TodayScreenStyle todayScreen{};
inline const theme::ProfileScreenStyle profileScreen{};
inline const theme::EditAvatarScreenStyle editAvatarScreen{};
inline const theme::OnboardingPagesStyle onboardingPages{};
inline const theme::DevicesSheetStyle devicesSheet{};
inline const theme::MainScreenStyle mainScreen{};
}  // namespace st
