#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>
#include <QPoint>
#include <QSize>

// Style records of the people screens. Text sizes are multiplied by the
// window's font scale where the screen scales.
namespace theme {

// A person's dossier: the header, the insight and the cards under it.
struct PersonProfileScreenStyle {
    int editIcon = 22;
    int spinner = 28;
    int spinnerStroke = 3;
    TextStyle count{12, QFont::Normal, palette::textSecondary};  // a card's count on the right
    TextStyle body{14, QFont::Normal, palette::text};  // a line of a card
    TextStyle date{12, QFont::Normal, palette::textSecondary};
    int lineIcon = 18;

    // The header.
    int headerBorder = 1;
    int avatar = 64;
    int avatarLetter = 26;
    TextStyle name{24, QFont::Bold, palette::text};
    TextStyle job{13, QFont::Normal, palette::textHint};
    int tagsTop = 14;
    int tagRowGap = 6;
    QMargins tagPadding{10, 4, 10, 4};
    int tagIcon = 13;
    TextStyle tag{12, QFont::Normal, palette::textSecondary};  // in the tag's colour

    // The insight.
    int insightBorder = 1;
    int insightRadius = 12;
    QMargins insightPadding{12, 12, 12, 12};
    int insightGap = 10;
    int insightIcon = 20;
    TextStyle insight{13, QFont::Normal, palette::text, 1.35};

    // The money card.
    QMargins iouPadding{0, 2, 0, 2};
    TextStyle iouAmount{16, QFont::Bold, palette::text};  // green owed, red owing

    // The commitments card.
    int taskIcon = 16;

    // The network card.
    QMargins chipPadding{10, 6, 10, 6};
    TextStyle chipName{13, QFont::DemiBold, palette::text};  // in the relation's colour
    TextStyle chipTail{12, QFont::Normal, palette::text};
    int graphIcon = 16;
    TextStyle graph{13, QFont::Normal, palette::primary};
    int graphHeight = 28;

    // The contacts card.
    QMargins contactPadding{0, 2, 0, 2};
    int callIcon = 18;
    int callButton = 28;

    int pillMaxRadius = 20;  // a pill is round up to this height
};

// The 人脉图谱 panel of the person editor and its two dialogs.
struct PersonRelationsPanelStyle {
    QSize headerHint{200, 48};
    int headerIcon = 20;
    TextStyle title{metrics::fontTitle, QFont::Bold, palette::text};
    int spinner = 16;
    int spinnerStroke = 2;
    int expandIcon = 24;
    TextStyle heading{13, QFont::Bold, palette::textDarkGrey};
    QMargins headingMargins{0, metrics::space8, 0, metrics::space4};
    TextStyle fieldLabel{13, QFont::Medium, palette::textSecondary};
    int chipRadius = 14;
    QMargins chipPadding{10, 4, 10, 4};
    int chipDot = 8;
    int chipDotText = 8;
    TextStyle chipLabel{12, QFont::Normal, palette::text};  // in the type's colour
    TextStyle chipCount{12, QFont::Bold, palette::text};
    TextStyle introducer{13, QFont::Normal, palette::primary};
    TextStyle line{14, QFont::Normal, palette::text};
    TextStyle weight{12, QFont::Normal, palette::text};  // in the edge's colour
    TextStyle empty{13, QFont::Normal, palette::textHint};
    int noticeIcon = 40;
    TextStyle notice{14, QFont::Normal, palette::textSecondary};
    int addDialogWidth = 340;
    int manageDialogWidth = 420;
    int manageIcon = 18;
};

// 关系链路: the path from the user to a chosen person, and its chooser.
struct PersonPathScreenStyle {
    int targetIcon = 22;

    // A person of the chooser.
    int choiceDisc = 32;
    TextStyle choiceInitials{12, QFont::Bold, palette::primary};
    int choiceName = 14;  // bold when chosen
    TextStyle choiceCompany{12, QFont::Normal, palette::textSecondary};
    int choiceTick = 20;
    int chooserWidth = 360;
    int chooserListHeight = 300;

    // The path.
    QMargins headerPadding{12, 12, 12, 12};
    int headerIcon = 20;
    TextStyle count{14, QFont::Bold, palette::primary};
    int nodeDisc = 40;
    TextStyle nodeInitials{16, QFont::Bold, palette::onPrimary};
    TextStyle nodeName{15, QFont::DemiBold, palette::text};
    int tagRadius = 4;
    QMargins tagPadding{6, 2, 6, 2};
    TextStyle tag{11, QFont::Medium, palette::primary};  // in the node's colour
    int chevron = 18;
    int badgeRadius = 20;
    QMargins badgePadding{16, 6, 16, 6};
    int badgeGap = 6;
    int badgeIcon = 14;
    TextStyle badge{13, QFont::Medium, palette::text};  // in the edge's colour
};

// 人脉图谱: the graph's bar, its legend, the node sheet and the two dialogs.
struct PersonGraphScreenStyle {
    int barIcon = 22;
    TextStyle depthButton{14, QFont::Normal, palette::text};
    TextStyle legendTitle{12, QFont::DemiBold, palette::text};
    int legendDot = 10;  // round, radius half of it
    TextStyle legendItem{11, QFont::Normal, palette::text};
    int infoIcon = 18;
    TextStyle infoLabel{15, QFont::Normal, palette::textSecondary};
    TextStyle infoValue{15, QFont::Medium, palette::text};
    int dialIcon = 18;
    TextStyle depthChoice{metrics::fontBody, QFont::Normal, palette::text};
    int filterWidth = 300;
    int infoMaxHeight = 320;  // the person dialog's rows scroll beyond it
};

// 我的人脉: the user's disc and one card per relation type.
struct MyNetworkMindMapScreenStyle {
    int meDisc = 80;
    QPoint meShadowOffset{0, 4};
    int meShadowBlur = 12;
    int meIcon = 28;
    TextStyle meText{14, QFont::Bold, palette::onPrimary};
    QMargins groupBorder{1, 1, 1, 1};
    QMargins groupHeadPadding{16, 12, 16, 12};
    int groupIcon = 20;
    TextStyle groupName{14, QFont::Bold, palette::text};  // scaled, in the type's colour
    int badgeRadius = 12;
    QMargins badgePadding{8, 2, 8, 2};
    TextStyle badge{12, QFont::Bold, palette::text};  // in the type's colour
    QMargins contactPadding{16, 10, 16, 10};
    int contactDisc = 36;
    TextStyle contactInitials{14, QFont::Bold, palette::text};  // in the type's colour
    TextStyle contactName{14, QFont::Medium, palette::text};
    TextStyle contactSecond{12, QFont::Normal, palette::textSecondary};
    int dialIcon = 18;
    int chevron = 20;
};

// The person editor.
struct PersonDetailScreenStyle {
    int notesIcon = 20;
    int saveHeight = 48;
    int notesSlack = 4;  // below the notes' last line, so no scroll bar shows
};

}  // namespace theme

namespace st {
inline const theme::PersonProfileScreenStyle personProfileScreen{};
inline const theme::PersonRelationsPanelStyle personRelationsPanel{};
inline const theme::PersonPathScreenStyle personPathScreen{};
inline const theme::PersonGraphScreenStyle personGraphScreen{};
inline const theme::MyNetworkMindMapScreenStyle myNetworkMindMapScreen{};
inline const theme::PersonDetailScreenStyle personDetailScreen{};
}  // namespace st
