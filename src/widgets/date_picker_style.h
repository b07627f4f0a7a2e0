/*
 * Sets the sizes, colours, text styles and opacities of the date picker as default member values.
 * The calendar grid and the dialog each hold a const reference to a record of this type.
 */
#pragma once

#include "widgets/app_dialog_style.h"
#include "widgets/divider_style.h"
#include "widgets/theme/text_style.h"

#include <QMargins>

namespace theme {

struct DatePickerStyle {
    DialogStyle dialog{palette::scrim,
                       palette::surface,
                       metrics::radiusDialog,
                       metrics::space24,
                       328,
                       400,
                       TextStyle{metrics::fontBody, QFont::Medium, palette::textSecondary}};
    TextStyle headline{28, QFont::Normal, palette::text};
    int headlineGap = metrics::space12;
    DividerStyle divider{};
    TextStyle monthLabel{metrics::fontBody, QFont::Medium, palette::text};
    int monthIconSize = 20;
    QMargins monthPadding{4, 8, 4, 8};
    int monthRadius = 16;
    TextStyle weekday{metrics::fontSmall, QFont::Normal, palette::textSecondary};
    TextStyle day{metrics::fontBody, QFont::Normal, palette::text};
    // The disc leaves 4 of the cell's 44 pixels free. The focus ring runs 2 outside the disc on
    // each side, so 40 + 2 + 2 fills one cell exactly; change the three together.
    int cell = 44;
    int disc = 40;
    ColorToken selectedFill = palette::primary;
    ColorToken selectedText = palette::onPrimary;
    ColorToken today = palette::primary;
    int focusRing = 2;  // its width, and how far outside the disc it runs
    qreal focusRingOpacity = 0.5;  // of the today colour
    ColorToken hover = palette::text;
    qreal hoverOpacity = 0.08;
    qreal disabledOpacity = 0.38;
    int yearCellHeight = 40;
    int yearCellWidth = 88;
};

}  // namespace theme

namespace st {
// One object shared by the whole program, which lets widgets keep a reference to it.
inline const theme::DatePickerStyle datePicker{};
}  // namespace st
