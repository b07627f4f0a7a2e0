#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>

// Style records of the guide: its start pages, their cards and the spotlight.
// Text sizes are multiplied by the window's font scale.
namespace theme {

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
    qreal tileOpacity = 0.1;
    int iconSize = 22;
    ColorToken icon = palette::primary;
    int iconGap = metrics::space16;
    TextStyle title{16, QFont::DemiBold, palette::text};  // sizes times the font scale
    int titleGap = metrics::space4;
    TextStyle subtitle{13, QFont::Normal, palette::textSecondary};
    int chevronSize = 22;
    ColorToken chevron = palette::chevronGrey;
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
    int wideWindow = 600;  // wider than this gets the wide bubble
    int bubbleWidthWide = 300;
    int bubbleWidthNarrow = 260;
    int bubbleGap = 6;  // from the target's box, not from the hole
    int bubbleMargin = 12;  // from the window's edges
    int arrowHeight = 14;
    int arrowOverlap = 1;  // the strip runs into the card's border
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
    int dotCurrentWidth = 18;
    int dotSpacing = 4;
    ColorToken dotCurrent = palette::primary;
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
    int skipMinHeight = 36;
    int skipRadius = 10;
    TextStyle next{13, QFont::DemiBold, palette::onPrimary};
    ColorToken nextFill = palette::primary;
    QMargins nextPadding{18, 10, 18, 10};
    int nextMinHeight = 38;
    int nextRadius = 10;
    int fadeMs = 400;
    int followMs = 16;  // about one frame
    int hiddenPollMs = 250;
};

}  // namespace theme

namespace st {
inline const theme::OnboardingPagesStyle onboardingPages{};
inline const theme::OnboardingCardStyle onboardingCard{};
inline const theme::OnboardingOverlayStyle onboardingOverlay{};
}  // namespace st
