/*
 * Gives the shared widgets their default sizes, colours, fonts and timings as plain aggregates,
 * whose members all carry default values. Larger records nest smaller ones, chiefly TextStyle,
 * CardStyle and DialogStyle, and often fill them by position, so the member order of those records
 * matters to their users. The `st` namespace at the end holds the constant instances that widgets
 * and sheet rules read, with a few variants that name only the members they change.
 */
#pragma once

#include "utils/colors/palette.h"
#include "widgets/theme/metrics.h"

#include <QFont>
#include <QMargins>
#include <QSize>

// Style records for the shared widgets. A widget that paints itself (or sets
// fonts, palettes and sizes) takes one by reference, the default instance
// below unless a caller needs a variant, and reads every size and colour from
// it. A widget whose look is partly a sheet rule takes none: the rule is built
// from its default record, which the widget reads too.
namespace theme {

// Lists such as `{15, QFont::Bold, palette::text}` fill the members in this order and leave the
// rest at their defaults, here lineHeight at 0. Add new members at the end, or the values in those
// lists move to the wrong member.
struct TextStyle {
    int pixelSize = metrics::fontBody;
    QFont::Weight weight = QFont::Normal;
    ColorToken color = palette::text;
    // The records that set it use factors such as 1.35, not pixel counts.
    qreal lineHeight = 0;  // 0: the font's own
};

// UpdateBannerStyle fills all five members by position. The last three are ints, so swapping them
// would still compile and quietly change its look.
struct CardStyle {
    ColorToken background = palette::surface;
    ColorToken border = palette::divider;
    int borderWidth = metrics::hairline;
    int radius = metrics::radiusMedium;
    int padding = metrics::space16;
};

// The nested card keeps CardStyle's defaults, so a change there reaches section cards too.
struct SectionCardStyle {
    CardStyle card;
    int iconSize = 18;
    ColorToken iconColor = palette::primary;
    int iconGap = metrics::space8;
    TextStyle title{15, QFont::Bold, palette::text};
    int headerGap = metrics::space12;
};

// Has a tint opacity but no colour, so the colour has to come from outside the record.
struct StatBoxStyle {
    int radius = metrics::radiusSmall;
    qreal tintOpacity = 0.06;
    // QMargins takes left, top, right, bottom: 12 px at the sides, 10 px above and below.
    QMargins padding{12, 10, 12, 10};
    int labelSize = 12;
    int valueSize = 18;
    int gap = metrics::space2;
};

struct InfoRowStyle {
    int verticalPadding = 3;
    int iconSize = 15;
    ColorToken iconColor = palette::textSecondary;
    int gap = metrics::space8;
    TextStyle text{13, QFont::Normal, palette::text, 1.35};
};

// The sheet rule for Role::BannerButton reads only buttonHeight and buttonPaddingX from this
// record. The colours, buttonColor included, are not part of that rule.
struct OfflineBannerStyle {
    ColorToken background = palette::warningLight;
    int padding = metrics::space8;
    int iconSize = 12;
    ColorToken iconColor = palette::warning;
    int gap = metrics::space8;
    int textSize = 12;  // times the font scale
    ColorToken textColor = palette::warningDark;
    ColorToken buttonColor = palette::primary;
    int buttonHeight = 28;  // the refresh button, lower than a normal button
    int buttonPaddingX = metrics::space8;
};

struct EmptyStateStyle {
    QMargins padding{24, 48, 24, 48};
    int iconSize = 32;
    // Twice the icon's size: a centred 32 px icon has 16 px of disc on each side.
    int discSize = 64;
    ColorToken accent = palette::primary;
    qreal discOpacity = 0.08;
    int titleGap = metrics::space16;
    TextStyle title{16, QFont::Bold, palette::nearBlack};
    int subtitleGap = metrics::space8;
    TextStyle subtitle{13, QFont::Normal, palette::textSecondary};
    int actionGap = metrics::space16;
};

// foreground and label.color are separate members that start out equal. A variant with another
// text colour has to consider both.
struct SubmitButtonStyle {
    ColorToken background = palette::primary;
    ColorToken foreground = palette::onPrimary;
    // An opacity rather than a second colour, so a variant's own background carries over to the
    // busy state.
    qreal busyOpacity = 0.7;  // background while disabled/busy
    int verticalPadding = 14;
    int radius = metrics::radiusMedium;
    TextStyle label{16, QFont::DemiBold, palette::onPrimary};
    int spinnerSize = 20;
    int spinnerStroke = 2;
};

// The three backgrounds share one text colour, so a new background must contrast with onPrimary.
struct SnackBarStyle {
    int margin = metrics::space16;
    int radius = metrics::radiusSnackBar;
    QMargins padding{16, 14, 16, 14};
    int iconSize = 20;
    int iconGap = metrics::space12;
    TextStyle text{metrics::fontBody, QFont::Normal, palette::onPrimary};
    ColorToken infoBackground = palette::snackBar;
    ColorToken successBackground = palette::success;
    ColorToken errorBackground = palette::error;
    int maxWidth = 0;  // 0: the window width less the margins
};

// The date and time pickers fill scrim to title by position. Keep that order: radius, padding,
// minWidth and maxWidth are all ints, so a swap would compile without complaint and give the wrong
// layout.
struct DialogStyle {
    ColorToken scrim = palette::scrim;
    ColorToken background = palette::surface;
    int radius = metrics::radiusDialog;
    int padding = metrics::space24;
    // Variants must keep this at or below maxWidth; the date picker uses 328 and 400, the time
    // picker 280 and 400.
    int minWidth = 280;
    int maxWidth = 560;
    TextStyle title{metrics::fontDialogTitle, QFont::Normal, palette::text};
    TextStyle content{metrics::fontBody, QFont::Normal, palette::textSecondary};
    int titleGap = metrics::space16;
    int actionsGap = metrics::space24;
    int actionSpacing = metrics::space8;
    ColorToken danger = palette::error;
};

struct LinearProgressStyle {
    int height = 6;
    ColorToken bar = palette::primary;
    ColorToken track = palette::trackGrey;
    // With a step every tickMs, one pass takes about 94 steps (1500 / 16).
    int sweepMs = 1500;  // one pass of the indeterminate segment
    int tickMs = 16;
};

// accent, done and failed are separate colours for the stages of a download; UpdateBannerStyle has
// the same three, so change them in both to keep the two alike.
struct DownloadDialogStyle {
    int iconSize = 24;
    int iconGap = metrics::space8;
    TextStyle title{metrics::fontDialogTitle, QFont::Normal, palette::text};
    int closeSize = 20;
    ColorToken closeColor = palette::textSecondary;
    ColorToken accent = palette::primary;
    ColorToken done = palette::success;
    ColorToken failed = palette::error;
    TextStyle latest{14, QFont::Normal, palette::text};
    TextStyle current{13, QFont::Normal, palette::textSecondary};
    int notesGap = metrics::space12;
    TextStyle notesHeading{13, QFont::DemiBold, palette::text};
    TextStyle notes{13, QFont::Normal, palette::text};
    int progressGap = metrics::space16;
    // Takes the progress defaults unchanged, so the bar is 6 px high here and 4 px in the update
    // banner.
    LinearProgressStyle progress{};
    int statusGap = metrics::space8;
    int statusSize = 12;
    ColorToken statusColor = palette::textSecondary;
    int spinnerSize = 16;
    int spinnerStroke = 2;
    ColorToken spinnerColor = palette::onPrimary;
};

struct UpdateBannerStyle {
    // Only the padding differs from CardStyle's defaults, but all five values are written out, so
    // a later change to those defaults does not reach this banner.
    CardStyle card{palette::surface, palette::divider, metrics::hairline, metrics::radiusMedium, metrics::space12};
    int maxWidth = 380;
    int top = metrics::space8;
    int side = metrics::space12;
    int shadowDepth = 4;
    ColorToken shadow = palette::shadow;
    int iconSize = 18;
    int gap = metrics::space8;
    TextStyle message{13, QFont::Medium, palette::text};
    ColorToken accent = palette::primary;
    ColorToken done = palette::success;
    ColorToken failed = palette::error;
    int buttonTextSize = 12;
    int closeSize = 16;
    ColorToken closeColor = palette::textSecondary;
    int progressGap = metrics::space8;
    // Naming one member leaves the others, such as the colours and sweep time, at the
    // LinearProgressStyle defaults.
    LinearProgressStyle progress{.height = 4};
};

struct DoneBarStyle {
    int height = 44;
    ColorToken background = palette::barGrey;
    int elevation = 6;
    int rightMargin = metrics::space8;
    int iconSize = 18;
    TextStyle label{15, QFont::DemiBold, palette::primary};
};

// Of this record the sheet rule for Role::FlatCombo reads only comboMinHeight. That rule leaves
// the combo transparent and without a border, so the visible fill and frame have to come from
// outside it.
struct TypeFieldStyle {
    ColorToken fill = palette::inputFill;
    ColorToken border = palette::inputBorder;
    ColorToken focusBorder = palette::primary;
    int radius = metrics::radiusMedium;
    int height = metrics::inputHeight;
    int prefixIconSize = 20;
    ColorToken prefixIconColor = palette::textSecondary;
    TextStyle label{12, QFont::Normal, palette::textSecondary};
    int optionIconSize = 18;
    ColorToken optionIconColor = palette::textSecondary;
    int optionIconGap = metrics::space8;
    int actionIconSize = 22;
    ColorToken actionIconColor = palette::primary;
    int comboMinHeight = 22;  // the frameless list inside the frame
};

// The sheet rules read the fill, the border and its focus colour, the radius, paddingX, the text's
// size and colour, and errorIndent. The height, the error text style and the caption members are
// not in those rules, so changing them has no effect on the sheet.
struct TextFormFieldStyle {
    int height = 52;
    ColorToken fill = palette::surface;
    ColorToken border = palette::fieldBorder;
    ColorToken focusBorder = palette::primary;
    int borderWidth = metrics::hairline;
    int radius = metrics::radiusMedium;
    int paddingX = metrics::space12;
    // Goes into the sheet as `font-size`, which takes precedence over a size given with setFont().
    int textSize = 15;
    ColorToken text = palette::text;
    TextStyle error{12, QFont::Normal, palette::error};
    // The same metric as paddingX, so the message starts level with the field's text, apart from
    // the border's width. Change the two together.
    int errorIndent = metrics::space12;
    // With a hint the label stands small at the top of the frame, as a select field's does.
    TextStyle caption{12, QFont::Normal, palette::textSecondary};
    int captionTop = 7;
    // Of the 52 px height this leaves 34 px, borders included, for the 15 px text.
    int captionSpace = 18;  // the text's margin under it
};

struct BottomSheetStyle {
    ColorToken scrim = palette::scrim;
    ColorToken background = palette::surface;
    int radius = 16;  // top corners
    int maxWidth = 640;
    // A window 800 px high allows a sheet of 450 px. The operands must stay floating point: 9 / 16
    // in integers is 0.
    qreal maxHeightFraction = 9.0 / 16.0;  // of the window, unless full height
    int fullHeightTopGap = metrics::space48;
    int handleWidth = 32;
    int handleHeight = 4;
    ColorToken handleColor = palette::textSecondary;
    qreal handleOpacity = 0.4;
    int handleTop = metrics::space16;
    int handleBottom = metrics::space8;
    // Left, top, right, bottom. The top is 0 because the handle has gaps of its own in handleTop
    // and handleBottom.
    QMargins padding{16, 0, 16, 16};
    TextStyle title{metrics::fontTitle, QFont::Bold, palette::text};
    int titleGap = metrics::space8;
    int actionsGap = metrics::space16;
    int actionSpacing = metrics::space8;
    int slideMs = 220;
    // A sheet 400 px high has its threshold at 120 px of drag.
    qreal dismissDragFraction = 0.3;  // of the sheet's height
};

// The selected row has its own text style besides its fill, so a change of the label's size must
// be made in both styles or rows will differ in size.
struct OptionSheetStyle {
    int rowHeight = 48;
    // No vertical padding: rowHeight alone sets the height.
    QMargins rowPadding{8, 0, 8, 0};
    int rowRadius = metrics::radiusSmall;
    int iconSize = 20;
    ColorToken iconColor = palette::textSecondary;
    int iconGap = metrics::space16;
    TextStyle label{metrics::fontBody, QFont::Normal, palette::text};
    TextStyle selectedLabel{metrics::fontBody, QFont::Medium, palette::primary};
    int checkSize = 20;
    ColorToken check = palette::primary;
    ColorToken hover = palette::text;
    qreal hoverOpacity = 0.06;
    ColorToken selectedFill = palette::primaryTint;
};

struct SwipeRowStyle {
    // A row 300 px wide gets a pane of 105 px, so the pane grows with the row instead of fitting
    // its label.
    qreal paneFraction = 0.35;  // of the row's width
    int iconSize = 20;
    TextStyle label{metrics::fontSmall, QFont::Medium, palette::onPrimary};
    ColorToken foreground = palette::onPrimary;
    int iconGap = metrics::space4;
    int dragThreshold = 8;  // px before a press becomes a swipe
    int slideMs = 160;
};

// text and selectedText sit beside label, which has a colour too. label.color and text start out
// equal; keep them so when changing either.
struct SegmentedStyle {
    int height = metrics::buttonHeight;
    ColorToken border = palette::inputBorder;
    ColorToken selectedFill = palette::primaryTint;
    ColorToken selectedText = palette::primary;
    ColorToken text = palette::text;
    ColorToken hover = palette::text;
    qreal hoverOpacity = 0.06;
    TextStyle label{metrics::fontBody, QFont::Medium, palette::text};
    int checkSize = 18;
    int checkGap = metrics::space8;
    int horizontalPadding = metrics::space12;
};

struct DatePickerStyle {
    // Filled by position up to title; content, the gaps and the danger colour keep DialogStyle's
    // defaults. The widths become 328 to 400, and the title a small grey caption rather than a
    // dialog heading.
    DialogStyle dialog{palette::scrim,
                       palette::surface,
                       metrics::radiusDialog,
                       metrics::space24,
                       328,
                       400,
                       TextStyle{metrics::fontBody, QFont::Medium, palette::textSecondary}};
    TextStyle headline{28, QFont::Normal, palette::text};
    int headlineGap = metrics::space12;
    ColorToken divider = palette::divider;
    TextStyle monthLabel{metrics::fontBody, QFont::Medium, palette::text};
    int monthIconSize = 20;
    // With monthRadius, hover and hoverOpacity, this feeds the sheet rules for the month button,
    // which read `st::datePicker` and not a variant.
    QMargins monthPadding{4, 8, 4, 8};
    int monthRadius = 16;
    TextStyle weekday{metrics::fontSmall, QFont::Normal, palette::textSecondary};
    TextStyle day{metrics::fontBody, QFont::Normal, palette::text};
    int cell = 44;
    // 4 px less than the cell, so a centred disc keeps 2 px on each side and discs in neighbouring
    // cells stay 4 px apart.
    int disc = 40;
    ColorToken selectedFill = palette::primary;
    ColorToken selectedText = palette::onPrimary;
    ColorToken today = palette::primary;
    ColorToken hover = palette::text;
    qreal hoverOpacity = 0.08;
    qreal disabledOpacity = 0.38;
    int yearCellHeight = 40;
    int yearCellWidth = 88;
};

// The sheet rules take the digit field's colours, radius and border width from here. The field's
// size and the digits' pixel size are not in them and must be set on the widget.
struct TimePickerStyle {
    DialogStyle dialog{palette::scrim,
                       palette::surface,
                       metrics::radiusDialog,
                       metrics::space24,
                       280,
                       400,
                       TextStyle{metrics::fontBody, QFont::Medium, palette::textSecondary}};
    // The 2 px border, present with or without the focus, leaves 92 by 68 px for the 44 px digits.
    QSize field{96, 72};
    int fieldRadius = metrics::radiusSmall;
    ColorToken fieldFill = palette::inputFill;
    ColorToken focusFill = palette::primaryTint;
    ColorToken focusText = palette::primary;
    ColorToken focusBorder = palette::primary;
    // Also the width of the clear border at rest; a separate width there would make the digits
    // jump on focus.
    int focusBorderWidth = 2;
    TextStyle digits{44, QFont::Normal, palette::text};
    TextStyle separator{44, QFont::Normal, palette::text};
    TextStyle caption{metrics::fontSmall, QFont::Normal, palette::textSecondary};
    int captionGap = metrics::space8;
};

// Selected fill and selected text are the same colour, so only selectedOpacity keeps the label
// readable. At 1 the text would vanish into the fill.
struct ChipStyle {
    int height = 32;
    int radius = metrics::radiusSmall;
    int horizontalPadding = metrics::space12;
    int iconSize = 18;
    int iconGap = metrics::space8;
    int deleteSize = 18;
    ColorToken border = palette::inputBorder;
    ColorToken background = palette::surface;
    ColorToken text = palette::text;
    ColorToken icon = palette::primary;
    ColorToken deleteColor = palette::textSecondary;
    ColorToken hover = palette::text;
    qreal hoverOpacity = 0.08;
    ColorToken selectedFill = palette::primary;
    qreal selectedOpacity = 0.15;
    ColorToken selectedText = palette::primary;
    TextStyle label{13, QFont::Medium, palette::text};
};

struct ChipRowStyle {
    int spacing = metrics::space8;
    int lineSpacing = metrics::space4;
};

// Hover and press have an opacity each but share the one overlay colour, so a variant that changes
// pressedOverlay should be checked in both states.
struct FabStyle {
    int size = 56;
    int iconSize = metrics::iconSize;
    ColorToken background = palette::primary;
    ColorToken foreground = palette::onPrimary;
    ColorToken pressedOverlay = palette::onPrimary;
    qreal hoverOpacity = 0.08;
    qreal pressedOpacity = 0.12;
    ColorToken shadow = palette::shadow;
    int shadowDepth = 4;
    int margin = metrics::space16;
};

// The tab shell's rail and bottom bar.
struct NavigationStyle {
    ColorToken background = palette::surface;
    ColorToken selected = palette::primary;
    ColorToken unselectedLabel = palette::textMuted;
    ColorToken unselectedIcon = palette::iconMuted;
    ColorToken indicator = palette::primaryTint;  // pill behind the selected icon
    int iconSize = metrics::iconSize;
    int labelPixelSize = metrics::fontSmall;
    // A centred 40 px logo leaves 20 px on each side.
    int railWidth = 80;
    int railItemHeight = 64;
    int logoSize = 40;
    int logoSpacing = metrics::space16;  // above and below the logo
    int barHeight = 64;
};

// A page's top bar: back button and title.
struct PageAppBarStyle {
    int height = 56;
    ColorToken background = palette::surface;
    ColorToken foreground = palette::text;  // title and icons
    ColorToken divider = palette::divider;  // hairline under the bar; transparent for none
    // Narrow on the left, 4 px against 16 px on the right, as the back button stands there.
    QMargins padding{4, 0, 16, 0};
    int iconSize = metrics::iconSize;
    int gap = metrics::space4;
    TextStyle title{20, QFont::Medium, palette::text};
};

// A pushed page: an app bar over a scrolling column on the page colour, the
// column narrowed for wide windows and inset by the window's page padding.
struct PageFrameStyle {
    // A plain pointer that owns nothing: the bar must outlive the frame record, as the constant
    // `pageAppBarPlain` does for `pageFramePlain`.
    const PageAppBarStyle *appBar = nullptr;  // null: the default bar
    // Added to the window's padding, whereas verticalPadding replaces it.
    int extraSidePadding = 0;  // beyond the window's page padding
    // The marker is -1 because 0 is a usable value, meaning no vertical padding.
    int verticalPadding = -1;  // -1: the window's page padding
};

// The tappable choice card of the guide's start pages.
struct OnboardingCardStyle {
    ColorToken background = palette::surface;
    int radius = metrics::radiusCard;
    int padding = metrics::space16;
    int borderWidth = metrics::hairline;
    ColorToken border = palette::divider;
    ColorToken highlightBorder = palette::primary;
    qreal highlightBorderOpacity = 0.4;
    int tileSize = 44;
    int tileRadius = metrics::radiusMedium;
    ColorToken tile = palette::primary;
    // Tile and icon share a colour by default, so this low opacity is what makes the icon stand
    // out. A 22 px icon centred in the 44 px tile has 11 px around it.
    qreal tileOpacity = 0.1;
    int iconSize = 22;
    ColorToken icon = palette::primary;
    int iconGap = metrics::space16;
    TextStyle title{16, QFont::DemiBold, palette::text};  // sizes times the font scale
    int titleGap = metrics::space4;
    TextStyle subtitle{13, QFont::Normal, palette::textSecondary};
    int chevronSize = 22;
    ColorToken chevron = palette::chevronGrey;
    // One colour serves hover, focus and press; the opacities rise in that order, 0.04, 0.08 and
    // 0.1.
    ColorToken ink = palette::text;
    qreal hoverOpacity = 0.04;
    qreal pressedOpacity = 0.1;
    qreal focusOpacity = 0.08;
};

// The guide's spotlight: the dimming with its hole, and the card with its pointer.
struct OnboardingOverlayStyle {
    ColorToken scrim = palette::spotlightScrim;
    int holeInflate = 8;  // around the target's box
    int holeRadius = 14;
    // The limit itself is still narrow: a window of 600 px gets the 260 px bubble, one of 601 px
    // the 300 px bubble.
    int wideWindow = 600;  // wider than this gets the wide bubble
    int bubbleWidthWide = 300;
    int bubbleWidthNarrow = 260;
    // The hole reaches 8 px beyond the box, so a point at this gap lies 2 px inside the hole's
    // edge. Changing holeInflate does not move the bubble.
    int bubbleGap = 6;  // from the target's box, not from the hole
    int bubbleMargin = 12;  // from the window's edges
    int arrowHeight = 14;
    int arrowOverlap = 1;  // the strip runs into the card's border
    // Half the width, so the base is 18 px wide against a height of 14 px.
    int arrowHalfBase = 9;
    int arrowTipInset = 18;  // nearest the tip comes to the bubble's sides
    qreal arrowLineWidth = 1.2;
    ColorToken arrowLine = palette::divider;
    ColorToken card = palette::surface;
    ColorToken cardBorder = palette::divider;
    int cardBorderWidth = metrics::hairline;
    int cardRadius = 16;
    ColorToken cardShadow = palette::guideShadow;
    int shadowOffset = 6;
    int shadowBlur = 16;
    QMargins cardPadding{16, 14, 16, 12};
    int dotHeight = 6;
    int dotWidth = 6;
    // The current step is a pill as wide as three dots. Five steps take 4 × 6 + 18 + 4 × 4 = 58
    // px, whichever is current, so the row's width does not change from step to step.
    int dotCurrentWidth = 18;
    int dotSpacing = 4;
    ColorToken dotCurrent = palette::primary;
    // Done steps reuse dotCurrent, so a new accent needs changing in one place only.
    qreal dotDoneOpacity = 0.35;  // of dotCurrent
    ColorToken dotAhead = palette::divider;
    int headerGap = metrics::space8;
    TextStyle scenarioTitle{12, QFont::Medium, palette::textSecondary};  // sizes times the font scale
    int titleGap = 10;
    TextStyle title{16, QFont::Bold, palette::text, 1.3};
    int hintGap = 6;
    int bulbSize = 15;
    int bulbTop = 2;
    int bulbGap = 6;
    ColorToken bulb = palette::primary;
    TextStyle body{13, QFont::Normal, palette::textSecondary, 1.5};
    int toggleGap = 10;
    int toggleIconSize = 16;
    int toggleIconGap = 6;
    int togglePadding = 2;  // above and below
    int toggleRadius = 8;
    ColorToken toggleOn = palette::primary;
    ColorToken toggleOff = palette::textHint;
    ColorToken toggleInk = palette::text;
    qreal toggleInkOpacity = 0.06;
    TextStyle toggleLabel{12, QFont::Normal, palette::textSecondary};
    int actionsGap = 12;
    TextStyle skip{13, QFont::Medium, palette::textSecondary};
    QMargins skipPadding{10, 8, 10, 8};
    // A lower bound beside the padding: 13 px text with 8 px above and below comes to about 29 px,
    // so the minimum decides the height unless the font scale is large.
    int skipMinHeight = 36;
    int skipRadius = 10;
    TextStyle next{13, QFont::DemiBold, palette::onPrimary};
    ColorToken nextFill = palette::primary;
    QMargins nextPadding{18, 10, 18, 10};
    int nextMinHeight = 38;
    int nextRadius = 10;
    int fadeMs = 400;
    int followMs = 16;  // about one frame
    // Four checks a second, against about 62 at followMs, so waiting costs far less than
    // following.
    int hiddenPollMs = 250;
};

}  // namespace theme

// Default instances.
namespace st {
// `inline` gives the whole program one object per name. A plain `const` here would make a copy in
// each source file, and addresses such as that of `pageAppBarPlain` would differ between them.
inline const theme::CardStyle appCard{};
inline const theme::SectionCardStyle sectionCard{};
inline const theme::StatBoxStyle statBox{};
inline const theme::InfoRowStyle infoRow{};
inline const theme::OfflineBannerStyle offlineBanner{};
inline const theme::EmptyStateStyle emptyState{};
inline const theme::SubmitButtonStyle submitButton{};
inline const theme::SnackBarStyle snackBar{};
inline const theme::DialogStyle dialog{};
inline const theme::DoneBarStyle doneBar{};
inline const theme::LinearProgressStyle linearProgress{};
inline const theme::DownloadDialogStyle downloadDialog{};
inline const theme::UpdateBannerStyle updateBanner{};
inline const theme::TypeFieldStyle typeField{};
// The sheet rules are built from this instance, so a variant's fill, border or text size would not
// reach them.
inline const theme::TextFormFieldStyle textFormField{};
inline const theme::BottomSheetStyle bottomSheet{};
// A sheet that holds a form: a larger title with more room below it.
inline const theme::BottomSheetStyle formSheet{.title = {18, QFont::Bold, theme::palette::text}, .titleGap = 16};
inline const theme::OptionSheetStyle optionSheet{};
inline const theme::SwipeRowStyle swipeRow{};
inline const theme::SegmentedStyle segmented{};
inline const theme::DatePickerStyle datePicker{};
inline const theme::TimePickerStyle timePicker{};
inline const theme::ChipStyle chip{};
// Only the delete icon's colour changes; the rest keeps the ChipStyle defaults and follows any
// change to them. Named members must be listed in declaration order.
inline const theme::ChipStyle chipRedDelete{.deleteColor = theme::palette::error};
inline const theme::ChipRowStyle chipRow{};
inline const theme::FabStyle fab{};
inline const theme::NavigationStyle navigation{};
inline const theme::PageAppBarStyle pageAppBar{};
// On the page colour, without the hairline (the guide's pages).
inline const theme::PageAppBarStyle pageAppBarPlain{.background = theme::palette::page,
                                                    .divider = theme::palette::transparent};
// The account pages (profile, password, avatar).
inline const theme::PageFrameStyle pageFrame{};
// The guide's start pages.
inline const theme::PageFrameStyle pageFramePlain{
    .appBar = &pageAppBarPlain, .extraSidePadding = 8, .verticalPadding = 16};
inline const theme::OnboardingCardStyle onboardingCard{};
// Constant like the others, so a caller that needs other values makes its own record instead of
// changing this one.
inline const theme::OnboardingOverlayStyle onboardingOverlay{};
}  // namespace st
