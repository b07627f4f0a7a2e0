#pragma once

#include "widgets/theme/metrics.h"
#include "widgets/theme/palette.h"

#include <QFont>
#include <QMargins>

// Style records for the shared widgets. A widget takes one by reference (the
// default instance below unless a caller needs a variant) and reads every size
// and colour from it.
namespace theme {

struct TextStyle {
    int pixelSize = metrics::fontBody;
    QFont::Weight weight = QFont::Normal;
    ColorToken color = palette::text;
    qreal lineHeight = 0;  // 0: the font's own
};

struct CardStyle {
    ColorToken background = palette::surface;
    ColorToken border = palette::divider;
    int borderWidth = metrics::hairline;
    int radius = metrics::radiusMedium;
    int padding = metrics::space16;
};

struct SectionCardStyle {
    CardStyle card;
    int iconSize = 18;
    ColorToken iconColor = palette::primary;
    int iconGap = metrics::space8;
    TextStyle title{15, QFont::Bold, palette::text};
    int headerGap = metrics::space12;
};

struct StatBoxStyle {
    int radius = metrics::radiusSmall;
    qreal tintOpacity = 0.06;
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

struct OfflineBannerStyle {
    ColorToken background = palette::warningLight;
    int padding = metrics::space8;
    int iconSize = 12;
    ColorToken iconColor = palette::warning;
    int gap = metrics::space8;
    int textSize = 12;  // times the font scale
    ColorToken textColor = palette::warningDark;
    ColorToken buttonColor = palette::primary;
};

struct EmptyStateStyle {
    QMargins padding{24, 48, 24, 48};
    int iconSize = 32;
    int discSize = 64;
    ColorToken accent = palette::primary;
    qreal discOpacity = 0.08;
    int titleGap = metrics::space16;
    TextStyle title{16, QFont::Bold, palette::nearBlack};
    int subtitleGap = metrics::space8;
    TextStyle subtitle{13, QFont::Normal, palette::textSecondary};
    int actionGap = metrics::space16;
};

struct SubmitButtonStyle {
    ColorToken background = palette::primary;
    ColorToken foreground = palette::onPrimary;
    qreal busyOpacity = 0.7;  // background while disabled/busy
    int verticalPadding = 14;
    int radius = metrics::radiusMedium;
    TextStyle label{16, QFont::DemiBold, palette::onPrimary};
    int spinnerSize = 20;
    int spinnerStroke = 2;
};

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

struct DialogStyle {
    ColorToken scrim = palette::scrim;
    ColorToken background = palette::surface;
    int radius = metrics::radiusDialog;
    int padding = metrics::space24;
    int minWidth = 280;
    int maxWidth = 560;
    TextStyle title{metrics::fontDialogTitle, QFont::Normal, palette::text};
    TextStyle content{metrics::fontBody, QFont::Normal, palette::textSecondary};
    int titleGap = metrics::space16;
    int actionsGap = metrics::space24;
    int actionSpacing = metrics::space8;
    ColorToken danger = palette::error;
};

struct DoneBarStyle {
    int height = 44;
    ColorToken background = palette::barGrey;
    int elevation = 6;
    int rightMargin = metrics::space8;
    int iconSize = 18;
    TextStyle label{15, QFont::DemiBold, palette::primary};
};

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
};

}  // namespace theme

// Default instances.
namespace st {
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
inline const theme::TypeFieldStyle typeField{};
}  // namespace st
