#pragma once

#include "widgets/theme/styles.h"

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
};

}  // namespace theme

namespace st {
inline const theme::PersonProfileScreenStyle personProfileScreen{};
}  // namespace st
