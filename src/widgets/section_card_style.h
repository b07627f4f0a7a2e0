/*
 * Holds the sizes, colours and title style that SectionCard builds its header from, with a shared
 * default instance that overrides none of them.
 */
#pragma once

#include "widgets/app_card_style.h"
#include "widgets/theme/text_style.h"

namespace theme {

struct SectionCardStyle {
    CardStyle card;
    int iconSize = 18;
    ColorToken iconColor = palette::primary;
    int iconGap = metrics::space8;
    TextStyle title{15, QFont::Bold, palette::text};
    int headerGap = metrics::space12;
};

}  // namespace theme

namespace st {
inline const theme::SectionCardStyle sectionCard{};
}  // namespace st
