#pragma once

#include "widgets/swipe_list_style.h"
#include "widgets/theme/text_style.h"

#include <QMargins>
#include <QSize>

// Style records of the people list: its group headers, its tiles and the tab.
namespace theme {

// One group header of the people list: a coloured bar, the label, the group's
// size and a hairline to the end of the row.
struct PersonSectionStyle {
    QMargins padding{16, 16, 16, 8};
    QSize bar{2, 12};
    int barGap = 8;
    TextStyle label{12, QFont::Normal, palette::textSecondary};  // times the font scale
    qreal labelLetterSpacing = 3;
    int countGap = 6;
    TextStyle count{10, QFont::Normal, palette::greySoft};
    int ruleGap = 12;
    ColorToken rule = palette::divider;
};

// One person of the people list: avatar, name with company and job title
// below it, the number of relations when there are any, and a chevron.
struct PersonTileStyle {
    QMargins padding{16, 12, 16, 12};
    ColorToken background = palette::page;  // opaque: the row slides over its pane
    ColorToken border = palette::divider;  // one pixel under the row
    int avatar = 34;
    int avatarLetter = 13;  // times the font scale
    int avatarGap = 12;
    TextStyle name{14, QFont::DemiBold, palette::text};
    int lineGap = 2;
    TextStyle subtitle{12, QFont::Normal, palette::textSecondary};
    int hubIcon = 10;
    ColorToken hubColor = palette::greySoft;
    int hubGap = 2;
    TextStyle count{10, QFont::Normal, palette::textHint};
    int countGap = 6;
    int chevron = 12;
    ColorToken chevronColor = palette::greyLight;
};

// The 人脉 tab: its header, the search field and the list.
struct PersonListStyle {
    SwipeListStyle list;
    PersonSectionStyle section;
    PersonTileStyle tile;

    TextStyle title{22, QFont::Bold, palette::text};  // scaled
    qreal titleLetterSpacing = 2;
    int headerGap = 8;
    int listTop = 12;  // below the header
    int searchHeight = 48;
    int searchRadius = 24;
    int searchBorder = 1;
    int searchPaddingX = 12;
    TextStyle search{metrics::fontBody, QFont::Normal, palette::text};
    int spinner = 36;
    int spinnerStroke = 3;
    int headerButton = metrics::iconButton + 8;  // square
    int pagingMargin = 200;  // a next page is asked for once no more list than this remains below the view
};

}  // namespace theme

namespace st {
inline const theme::PersonListStyle personList{};
}  // namespace st
