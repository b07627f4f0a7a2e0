/*
 * Holds the measures, colours and text styles of the empty-list placeholder.
 */
#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>

namespace theme {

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

}  // namespace theme

namespace st {
// Shared and program-long, as the icon disc refers to its style each time it paints.
inline const theme::EmptyStateStyle emptyState{};
}  // namespace st
