#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>

// Style records of the AI summary page. Text sizes are multiplied by the
// window's font scale.
namespace theme {

// AI 总结: the bar, the three tabs, the header and result cards and the tip.
struct AISummaryScreenStyle {
    int spinner = 36;
    int spinnerStroke = 4;

    // The bar and the tab band.
    int barHeight = 56;
    QMargins barPadding{4, 0, 16, 0};
    int barGap = 4;
    TextStyle title{20, QFont::Medium, palette::text};
    int tabBandHeight = 40;
    TextStyle tab{15, QFont::Medium, palette::onPrimary};

    // The page.
    int margin = 16;  // round the page and inside the tip
    int tipGap = 40;
    int headerIcon = 32;
    TextStyle tabLabel{22, QFont::Bold, palette::text};
    TextStyle date{14, QFont::Normal, palette::textSecondary};
    int resultIcon = 20;
    TextStyle resultHeading{16, QFont::Bold, palette::text};
    TextStyle content{16, QFont::Normal, palette::text, 1.6};
    qreal contentLetterSpacing = 0.3;
    TextStyle again{14, QFont::Medium, palette::primary};
    int emptyIcon = 64;
    TextStyle emptyHint{16, QFont::Normal, palette::textSecondary};
    TextStyle generate{15, QFont::Medium, palette::onPrimary};

    // The tip.
    int tipBorder = 1;
    int tipIcon = 20;
    TextStyle tipHeading{14, QFont::Bold, palette::primary};
    TextStyle tipLine{13, QFont::Normal, palette::textDarkGrey};
    TextStyle tipNote{10, QFont::Normal, palette::primary};  // italic
};

}  // namespace theme

namespace st {
inline const theme::AISummaryScreenStyle aiSummaryScreen{};
}  // namespace st
