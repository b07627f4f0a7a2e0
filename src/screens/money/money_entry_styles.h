/*
 * Holds the sizes, fonts and colour tokens of the money tab and of its entry form as plain structs
 * with default values. Code reads them through the two shared constants at the end, partly in
 * widgets and partly in style rules, so one edit here can change both.
 */
#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>

namespace theme {

// The money tab's header, summary card and transaction rows.
struct MoneyTabStyle {
    // A TextStyle lists size, weight and colour token, in that order.
    TextStyle title{metrics::fontHeadline, QFont::Bold, palette::text};
    qreal titleLetterSpacing = 2;
    int headerIconSize = 20;
    int gapAfterBanner = 6;
    int gapAfterPeriod = 6;
    int gapAfterSummary = metrics::space8;
    int listTopGap = metrics::space8;
    int emptyGap = metrics::space48;
    TextStyle emptyText{metrics::fontBody, QFont::Normal, palette::textHint};
    TextStyle balanceLabel{13, QFont::Normal, palette::textSecondary};
    TextStyle balance{28, QFont::Bold, palette::text};
    TextStyle sumLabel{13, QFont::Normal, palette::textSecondary};
    TextStyle sum{15, QFont::DemiBold, palette::text};
    int figureFloor = 11;  // pixels: the smallest a summary figure shrinks to before it is elided
    TextStyle transferLine{13, QFont::Normal, palette::textSecondary};
    int transferIconSize = 16;
    // QMargins runs left, top, right, bottom: 12 at the sides, 10 above and below.
    QMargins rowPadding{12, 10, 12, 10};
    int rowRadius = metrics::radiusMedium;
    TextStyle rowTitle{14, QFont::DemiBold, palette::text};
    TextStyle rowSubtitle{13, QFont::Normal, palette::textDarkGrey};
    int rowDirectionSize = 12;
    int rowDateSize = 13;
    int rowAmountSize = 16;
    int rowNarrowDateSize = 11;  // rows whose side columns are under 80 px
    int rowNarrowAmountSize = 12;
    int rowLongAmountSize = 13;  // amounts of 10 characters or more
    int rowNarrowColumn = 80;
    int spinner = 36;
    int spinnerStroke = 3;
};

// The transaction entry form and its pickers.
struct MoneyFormStyle {
    int margin = metrics::space16;
    int fieldGap = metrics::space12;
    TextStyle fieldLabel{13, QFont::Medium, palette::textSecondary};
    // The picker's no-match label takes its font from here directly, but its colour through
    // moneyRules; the value style below is split the same way for category headers.
    TextStyle placeholder{metrics::fontBody, QFont::Normal, palette::textHint};
    TextStyle value{metrics::fontBody, QFont::Normal, palette::text};
    TextStyle balance{12, QFont::Normal, palette::success};
    ColorToken balanceBelowZero = palette::error;
    int directionHeight = metrics::buttonHeight;
    int directionRadius = metrics::radiusSmall;
    // The idle pair is the base look of a direction button; moneyRules overrides both colours once
    // it is selected.
    ColorToken directionIdle = palette::trackGrey;
    ColorToken directionIdleText = palette::black;
    int aiButtonHeight = 44;
    int aiSpinnerSize = 16;
    int aiSpinnerStroke = 2;
    TextStyle pickerTitle{18, QFont::Bold, palette::text};
    // The picker doubles this for the badge, the header's icon size and the indent of the choices,
    // so all three move together.
    int badgeRadius = 16;
    int badgeTextSize = 12;
    // Shared by the label icon and the check that replaces it, so selecting a choice does not
    // shift its text.
    int childIconSize = 18;
    ColorToken check = palette::success;
    TextStyle pickerBalance{13, QFont::Normal, palette::balancePositive};
    ColorToken pickerBalanceBelowZero = palette::balanceNegative;
    ColorToken pickerBalanceUnknown = palette::textSecondary;
    int checkGap = metrics::space8;
    QMargins pickerRowPadding{8, 6, 8, 6};
    int noMatchPadding = metrics::space24;
};

}  // namespace theme

namespace st {
// Being inline, each constant is one object across all sources that include this header.
inline const theme::MoneyTabStyle moneyTab{};
inline const theme::MoneyFormStyle moneyForm{};
}  // namespace st
