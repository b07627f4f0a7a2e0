#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>
#include <QSize>

// Style records of the money screens and their shared widgets.
namespace theme {

struct TimeRangeSelectorStyle {
    int height = 50;
    ColorToken background = palette::surface;
    ColorToken border = palette::divider;
    int borderWidth = metrics::hairline;
    int radius = metrics::radiusSmall;
    QMargins padding{12, 6, 12, 6};
    int presetWidth = 96;
    int presetPaddingX = 4;
    TextStyle preset{metrics::fontBody, QFont::Medium, palette::text};  // times the font scale
    int chipGap = metrics::space8;
    int chipRadius = metrics::radiusSmall;
    int chipPaddingX = 10;
    int chipPaddingY = 2;
    TextStyle chip{13, QFont::Medium, palette::text};  // times the font scale
    ColorToken chipFill = palette::inputFill;
    ColorToken chipInactiveText = palette::textHint;
    ColorToken separator = palette::textSecondary;
};

struct StatementTableStyle {
    int rowHeight = 40;
    int headerHeight = 32;
    int amountColumn = 80;
    int cellPadding = 6;
    int sidePadding = 12;
    int widthHint = 320;
    ColorToken rule = palette::divider;
    int ruleWidth = metrics::hairline;
    ColorToken headerBand = palette::statementBand;
    TextStyle header{11, QFont::DemiBold, palette::textSecondary};
    TextStyle date{12, QFont::Normal, palette::textSecondary};
    TextStyle item{12, QFont::Medium, palette::text};
    TextStyle summary{11, QFont::Normal, palette::textSecondary};
    TextStyle amount{12, QFont::DemiBold, palette::text};
    ColorToken income = palette::success;
    ColorToken expense = palette::error;
    TextStyle balance{12, QFont::Normal, palette::textDarkGrey};
};

struct TrendChartStyle {
    int height = 160;
    int widthHint = 320;
    qreal fullBar = 56;  // the largest value's bar
    qreal minBar = 2;
    qreal barGap = 2;  // between the income and the expense bar
    qreal labelGap = 4;  // between the bars and the label
    qreal maxBarWidth = 16;
    qreal bucketMargin = 2;  // each side of a bar within its share
    ColorToken income = palette::success;
    ColorToken expense = palette::error;
    TextStyle label{12, QFont::Normal, palette::textSecondary};  // times the font scale
};

// 统计分析: the summary, the top categories and the trend.
struct TransactionStatsPageStyle {
    int spinner = 32;
    int spinnerStroke = 3;
    TextStyle small{12, QFont::Normal, palette::textSecondary};  // labels, ranks, shares, legend; not scaled
    TextStyle cardTitle{14, QFont::DemiBold, palette::text};
    TextStyle total{16, QFont::Bold, palette::text};  // in the total's colour
    int totalFloor = 10;  // pixels: the smallest a total shrinks to before it is elided
    TextStyle meta{13, QFont::DemiBold, palette::primary};
    TextStyle groupName{13, QFont::Normal, palette::text};
    TextStyle groupAmount{13, QFont::DemiBold, palette::text};
    QSize shareBar{80, 6};
    qreal shareBarRadius = 3;
    int legendSwatch = 10;
    TextStyle error{12, QFont::Normal, palette::error};
};

// 账户: the total, the empty card and one card per account.
struct AccountOverviewPageStyle {
    int spinner = 32;
    int spinnerStroke = 3;
    TextStyle totalLabel{14, QFont::DemiBold, palette::text};  // scaled
    TextStyle amount{16, QFont::Bold, palette::text};  // the total and each balance, scaled
    int emptyIcon = 48;
    TextStyle emptyTitle{14, QFont::Normal, palette::text};
    TextStyle emptyHint{12, QFont::Normal, palette::textSecondary};
    int iconDisc = 40;
    int iconDiscText = 20;
    TextStyle title{15, QFont::DemiBold, palette::text};
    TextStyle subtitle{12, QFont::Normal, palette::textSecondary};
    int chevron = 18;
};

// 账户明细: the search box, the summary band and the table.
struct AccountStatementScreenStyle {
    int spinner = 32;
    int spinnerStroke = 3;
    TextStyle none{14, QFont::Normal, palette::textSecondary};
    int searchIcon = 18;
    TextStyle search{13, QFont::Normal, palette::text};
    TextStyle summaryLabel{12, QFont::Normal, palette::textSecondary};
    TextStyle summaryValue{16, QFont::Bold, palette::text};  // in the item's colour
    TextStyle empty{13, QFont::Normal, palette::textHint};
};

// What the money pages share: their app bars' actions.
struct MoneyPagePartsStyle {
    int barActionIcon = metrics::iconSize - 2;
};

}  // namespace theme

namespace st {
inline const theme::TimeRangeSelectorStyle timeRangeSelector{};
inline const theme::StatementTableStyle statementTable{};
inline const theme::TrendChartStyle trendChart{};
inline const theme::TransactionStatsPageStyle transactionStatsPage{};
inline const theme::AccountOverviewPageStyle accountOverviewPage{};
inline const theme::AccountStatementScreenStyle accountStatementScreen{};
inline const theme::MoneyPagePartsStyle moneyPageParts{};
}  // namespace st
