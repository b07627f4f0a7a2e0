#pragma once

#include "widgets/app_card_style.h"
#include "widgets/bottom_sheet_style.h"
#include "widgets/scroll_column_style.h"
#include "widgets/theme/text_style.h"

#include <QMargins>
#include <QPoint>
#include <QSize>

#include <array>
#include <climits>

// Style records of the account screens: signing in, the 我 tab, the profile,
// the avatar, the password and the devices.
// Text sizes are multiplied by the window's font scale where the screen scales.
namespace theme {

// A light circle on the sign-in gradient, placed by offsets from the page's
// edges; the side it is not placed from is INT_MIN.
struct LoginCircle {
    int diameter;
    qreal opacity;
    int left, top, right;
};

// The sign-in page: the gradient with its circles, the card, the two tabs and
// the two forms.
struct LoginScreenStyle {
    std::array<LoginCircle, 4> circles{{
        {200, 0.05, INT_MIN, -60, -40},
        {260, 0.05, -80, -80, INT_MIN},
        {8, 0.15, 30, 120, INT_MIN},
        {6, 0.12, INT_MIN, 200, 50},
    }};
    int spinner = 36;
    int spinnerStroke = 3;
    ScrollColumnStyle scroll{.padding = {24, 20, 24, 20}};
    TextStyle footer{10, QFont::Normal, palette::onPrimary};
    qreal footerOpacity = 0.6;
    int footerBottom = 12;

    // The card.
    int cardScaleWidth = 1280;  // the card's text is scaled as in a window this wide
    int cardMaxWidth = 400;
    int cardRadius = 20;
    int cardShadowBlur = 24;
    QPoint cardShadowOffset{0, 6};
    QMargins cardPadding{28, 36, 28, 28};
    int logoDisc = 100;  // round, radius half of it
    int logoIcon = 40;
    int logoGap = 16;
    TextStyle title{22, QFont::Bold, palette::text};
    int titleGap = 28;
    int tabsGap = 24;

    // The tab bar.
    int tabsRadius = 12;
    QMargins tabsPadding{4, 4, 4, 4};
    int tabIcon = 18;
    int tabMinHeight = 18 + 24;
    int tabRadius = 10;
    int tabText = 14;  // bold when selected, medium otherwise
    int tabShadowBlur = 4;
    QPoint tabShadowOffset{0, 2};

    // The forms.
    int fieldGap = 16;
    int rememberGap = 12;
    TextStyle remember{13, QFont::Normal, palette::text};
    int submitGap = 24;
    int submitHeight = 48;
    int hintGap = 8;
    TextStyle hint{12, QFont::Normal, palette::textHint};
    int codeGap = 12;
    QSize codeButton{120, 52};
    int codeButtonRadius = 12;
    TextStyle codeButtonText{13, QFont::DemiBold, palette::onPrimary};
    int codeSpinner = 18;
    int codeSpinnerStroke = 2;
    int noticeGap = 12;
};

// The development server's verification code, shown where a code is asked for.
struct DebugCodeNoticeStyle {
    int radius = 8;
    int border = 1;
    QMargins padding{12, 8, 12, 8};
    int spacing = 8;
    int icon = 16;
    TextStyle text{13, QFont::Medium, palette::warningDark};
};

// 编辑资料: the avatar card, the fields card and the phone card.
struct EditProfileScreenStyle {
    CardStyle card{.border = palette::fieldBorder, .radius = 16, .padding = 16};
    int cardGap = 16;
    int saveGap = 24;

    // An outlined text field.
    TextStyle field{14, QFont::Normal, palette::text};
    int fieldHeight = 56;  // a Material outlined field
    int fieldBorder = 1;
    int fieldRadius = 8;
    QMargins fieldPadding{10, 6, 10, 6};
    int bioLines = 3;
    int bioExtraHeight = 24;  // the field's padding and border around the lines

    TextStyle textButton{14, QFont::Medium, palette::primary};  // in the button's colour
    QMargins labeledFieldPadding{0, 12, 0, 12};
    int labelGap = 8;
    TextStyle label{14, QFont::DemiBold, palette::text};
    TextStyle secondary{12, QFont::Normal, palette::textSecondary};
    TextStyle cardTitle{13, QFont::DemiBold, palette::textSecondary};

    // The avatar card.
    int avatarGap = 16;
    int avatarRadius = 36;
    int avatarLetter = 28;
    int avatarTextGap = 4;
    int changeIcon = 18;

    // The fields card.
    int cardTitleGap = 4;
    int counterGap = 4;

    // The phone card.
    int phoneTitleGap = 12;
    int phoneRowGap = 12;
    int phoneIcon = 24;
    int phoneTextGap = 2;
    int editorTop = 12;
    int editorGap = 12;
    int codeGap = 12;
    int codeHeight = 52;
    QSize codeButton{118, 52};
    int codeButtonRadius = 12;
    TextStyle codeButtonText{13, QFont::DemiBold, palette::onPrimary};
    int codeSpinner = 18;
    int codeSpinnerStroke = 2;
};

// 修改密码: the password fields, the strength bar and the code field.
struct ChangePasswordScreenStyle {
    TextStyle phoneLine{14, QFont::Normal, palette::textSecondary};
    TextStyle label{14, QFont::DemiBold, palette::text};
    int labelGap = 8;
    int fieldGap = 16;
    int strengthGap = 8;
    int submitGap = 32;
    int submitHeight = 48;
    int codeRowPadding = 16;  // above and below
    int codeButtonEnd = 6;  // inside the field
    QSize codeButton{104, 36};
    TextStyle codeButtonText{13, QFont::DemiBold, palette::primary};
    int codeSpinner = 16;
    int codeSpinnerStroke = 2;
    int segmentGap = 4;
    int segmentHeight = 4;
    int segmentRadius = 2;
    int wordGap = 8;
    TextStyle word{12, QFont::DemiBold, palette::text};  // in the level's colour
};

// 手机验证 before the account is deleted.
struct DeleteAccountVerifyDialogStyle {
    int spinner = 16;  // on a busy button
    int spinnerStroke = 2;
    TextStyle phone{13, QFont::Normal, palette::text};  // scaled
};

// 隐私政策: the date line, the section titles and their paragraphs (scaled).
struct PrivacyPolicyScreenStyle {
    int date = 13;
    int title = 16;  // bold, in the primary colour
    int item = 13;
    qreal itemLineHeight = 1.6;
};

// 意见反馈.
struct FeedbackSheetStyle {
    int visibleLines = 4;
    int submitHeight = 48;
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

// One row of the 我 tab's menu: an icon on a tinted square, the title with a
// subtitle below it, and a chevron. The destructive row has its icon bare and
// its own red tint.
struct ProfileMenuRowStyle {
    QMargins padding{metrics::space12, metrics::space12, metrics::space12, metrics::space12};
    QMargins destructivePadding{metrics::space16, 10, metrics::space12, 10};
    int badge = 36;
    int badgeRadius = 10;
    qreal badgeOpacity = 0.1;  // of the primary colour
    int icon = 20;
    TextStyle title{15, QFont::Medium, palette::text};  // times the font scale; red when destructive
    TextStyle subtitle{12, QFont::Normal, palette::textSecondary};  // times the font scale
    int chevron = 20;
    qreal destructiveChevronOpacity = 0.5;  // of the red
    int destructiveRadius = metrics::radiusMedium;
    qreal destructiveFillOpacity = 0.05;
    qreal pressedOpacity = 0.1;  // the text colour over the row
    qreal hoverOpacity = 0.05;  // the same when hovered or focused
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

}  // namespace theme

namespace st {
inline const theme::LoginScreenStyle loginScreen{};
inline const theme::DebugCodeNoticeStyle debugCodeNotice{};
inline const theme::EditProfileScreenStyle editProfileScreen{};
inline const theme::ChangePasswordScreenStyle changePasswordScreen{};
inline const theme::DeleteAccountVerifyDialogStyle deleteAccountVerifyDialog{};
inline const theme::PrivacyPolicyScreenStyle privacyPolicyScreen{};
inline const theme::FeedbackSheetStyle feedbackSheet{};
inline const theme::ProfileScreenStyle profileScreen{};
inline const theme::ProfileMenuRowStyle profileMenuRow{};
inline const theme::EditAvatarScreenStyle editAvatarScreen{};
inline const theme::DevicesSheetStyle devicesSheet{};
}  // namespace st
