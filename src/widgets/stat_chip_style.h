#pragma once

#include "widgets/theme/text_style.h"

namespace theme {

// A count behind a coloured dot; the dot's colour is the chip's own.
struct StatChipStyle {
    int dot = 8;
    int gap = 6;  // between the dot and the text
    TextStyle text{13, QFont::Normal, palette::text};
};

}  // namespace theme

namespace st {
inline const theme::StatChipStyle statChip{};
}  // namespace st
