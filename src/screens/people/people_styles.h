#pragma once

#include "widgets/app_card_style.h"
#include "widgets/theme/text_style.h"

#include <QMargins>
#include <QPoint>
#include <QPointF>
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

// The header of a folding card of the person editor: icon, bold title,
// spinner and chevron.
struct PersonFoldHeaderStyle {
    QSize hint{200, 48};
    int icon = 20;
    TextStyle title{metrics::fontTitle, QFont::Bold, palette::text};
    int spinner = 16;
    int spinnerStroke = 2;
    int chevron = 24;
};

// The 人脉图谱 panel of the person editor and its two dialogs.
struct PersonRelationsPanelStyle {
    PersonFoldHeaderStyle header;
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
    TextStyle choiceDetail{12, QFont::Normal, palette::textSecondary};  // company · phone
    int choiceTick = 20;
    TextStyle choiceEmpty{14, QFont::Normal, palette::textSecondary};
    int choiceSpinner = 20;
    int choiceSpinnerStroke = 2;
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

// 关联数据 of the person editor: a folding header, two count boxes and a tile per record.
struct RelatedRecordsCardStyle {
    CardStyle frame{.padding = 0};
    PersonFoldHeaderStyle header;
    CardStyle countBox{.padding = metrics::space12};
    int countIcon = 20;  // in the box's colour
    TextStyle count{16, QFont::Bold, palette::text};
    TextStyle countLine{11, QFont::Normal, palette::textHint};
    TextStyle section{13, QFont::Bold, palette::textDarkGrey};
    CardStyle tile{.border = palette::trackGrey, .radius = metrics::radiusSmall, .padding = 0};
    QMargins tilePadding{metrics::space12, 10, metrics::space12, 10};
    TextStyle tileTitle{14, QFont::Normal, palette::text};
    TextStyle tileTrailing{13, QFont::Bold, palette::text};  // in the status's or the amount's colour
    int tileGap = 6;
    TextStyle empty{metrics::fontSmall, QFont::Normal, palette::textSecondary};
};

// The field that opens the person picker: an outlined frame with the chosen name.
struct PersonSelectFieldStyle {
    qreal border = 1;
    qreal focusBorder = 2;
    qreal pressedOpacity = 0.04;  // the text colour over the pressed frame
    QMargins padding{metrics::space12, metrics::space4, metrics::space8, metrics::space4};
    int icon = 20;
    TextStyle label{metrics::fontSmall, QFont::Normal, palette::textSecondary};
    TextStyle name{metrics::fontBody, QFont::Normal, palette::text};  // times the font scale
    ColorToken noName = palette::textHint;
    int nameMinWidth = 80;  // the name is cut to at least this
    TextStyle helper{metrics::fontSmall, QFont::Normal, palette::textSecondary};
    QMargins helperPadding{metrics::space12, 0, metrics::space12, 0};
};

// The person picker's sheet: the search row's spinner and the empty state's.
struct PersonPickerSheetStyle {
    int searchSpinner = 16;
    int emptySpinner = 20;
    int spinnerStroke = 2;
};

// One row of the person picker: a tick box, an avatar or the "none" mark, and
// the name with company and title below it. Texts are times the font scale.
struct PersonPickerRowStyle {
    int widthHint = 240;
    int height = 48;
    int twoLineHeight = 56;  // with a subtitle
    int left = metrics::space8;
    qreal hoverOpacity = 0.04;  // the text colour over a hovered row
    int checkLeft = 3;  // the tick box within its slot
    int checkRise = 9;  // the tick box's top above the row's middle
    int checkSlot = 24;
    int avatar = 36;
    TextStyle initial{14, QFont::Medium, palette::primary};
    int noneIcon = 20;  // centred where an avatar would be
    int textGap = 16;  // after the leading mark
    TextStyle name{metrics::fontBody, QFont::Normal, palette::text};
    TextStyle subtitle{metrics::fontSmall, QFont::Normal, palette::textSecondary};
    int lineGap = 1;  // each of the two lines from the row's middle
    int trailing = 40;  // room kept for the chosen tick
    int trailingCheck = 8;  // the same in a row with a tick box
    int tick = 20;
    int tickRight = 32;  // the tick's left edge from the row's end
};

// One person of a drop-down list: the name, and below it what tells two
// people of one name apart (company, phone).
struct PersonChoiceRowStyle {
    int widthHint = 240;
    int height = 36;
    int twoLineHeight = 48;  // with the second line
    int paddingX = metrics::space12;
    TextStyle name{14, QFont::Normal, palette::text};
    TextStyle detail{12, QFont::Normal, palette::textSecondary};
    int lineGap = 1;  // each of the two lines from the row's middle
    qreal hoverOpacity = 0.04;  // the text colour over a hovered row
};

// The relation types dialog: its list of types and the add row.
struct RelationTypesEditorStyle {
    int contentWidth = 400;
    int minHeight = 320;
    TextStyle message{13, QFont::Normal, palette::error};
    TextStyle name{metrics::fontBody, QFont::Normal, palette::text};
    TextStyle usage{metrics::fontSmall, QFont::Normal, palette::textSecondary};
    int button = 32;
    int buttonIcon = 18;
};

// The painted graph of people: discs with a ring, lines with arrowheads, and
// their labels, in graph units (the view zooms).
struct RelationGraphViewStyle {
    qreal bigRadius = 38;  // me and the centre person
    qreal smallRadius = 26;
    qreal discMargin = 4;  // around a disc in its stamp, for the shadow
    QPointF shadowOffset{1, 2};
    qreal shadowOpacity = 0.1;
    qreal otherFillOpacity = 0.5;  // of the relation's colour
    qreal ring = 2.5;
    TextStyle initial{20, QFont::Bold, palette::onPrimary};  // on the big discs
    int initialRise = 2;  // its bottom above the disc's middle
    TextStyle disc{11, QFont::Bold, palette::onPrimary};
    TextStyle name{9, QFont::Medium, palette::onPrimary};  // below the middle of a big disc
    qreal nameOpacity = 0.9;
    int nameTop = 4;
    qreal lineWidth = 1.5;
    qreal lineOpacity = 0.5;
    qreal arrow = 8;
    qreal arrowOpacity = 0.6;
    TextStyle label{9, QFont::Normal, palette::text};  // in the edge's colour
    int labelRise = 8;  // its top above the line's middle
    qreal paintSlop = 2;  // around what is painted, for a line's width
};

}  // namespace theme

namespace st {
inline const theme::PersonProfileScreenStyle personProfileScreen{};
inline const theme::PersonRelationsPanelStyle personRelationsPanel{};
inline const theme::PersonPathScreenStyle personPathScreen{};
inline const theme::PersonGraphScreenStyle personGraphScreen{};
inline const theme::MyNetworkMindMapScreenStyle myNetworkMindMapScreen{};
inline const theme::PersonDetailScreenStyle personDetailScreen{};
inline const theme::RelatedRecordsCardStyle relatedRecordsCard{};
inline const theme::PersonSelectFieldStyle personSelectField{};
inline const theme::PersonPickerSheetStyle personPickerSheet{};
inline const theme::PersonPickerRowStyle personPickerRow{};
inline const theme::PersonChoiceRowStyle personChoiceRow{};
inline const theme::RelationTypesEditorStyle relationTypesEditor{};
inline const theme::RelationGraphViewStyle relationGraphView{};
}  // namespace st
