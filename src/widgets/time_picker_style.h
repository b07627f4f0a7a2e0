/*
 * Holds the measures, colours and text styles of the time picker in one constant record,
 * st::timePicker, from which the dialog and its digit fields read.
 */
#pragma once

#include "widgets/app_dialog_style.h"
#include "widgets/theme/text_style.h"

#include <QSize>

namespace theme {

struct TimePickerStyle {
    // These values are matched to DialogStyle's members by position, so a change of order there
    // must be followed here.
    DialogStyle dialog{palette::scrim,
                       palette::surface,
                       metrics::radiusDialog,
                       metrics::space24,
                       280,
                       400,
                       TextStyle{metrics::fontBody, QFont::Medium, palette::textSecondary}};
    QSize field{96, 72};
    int fieldRadius = metrics::radiusSmall;
    ColorToken fieldFill = palette::inputFill;
    ColorToken focusFill = palette::primaryTint;
    ColorToken focusText = palette::primary;
    ColorToken focusBorder = palette::primary;
    int focusBorderWidth = 2;
    TextStyle digits{44, QFont::Normal, palette::text};
    TextStyle separator{44, QFont::Normal, palette::text};
    TextStyle caption{metrics::fontSmall, QFont::Normal, palette::textSecondary};
    int captionGap = metrics::space8;
};

}  // namespace theme

namespace st {
// Inline, so all sources that include this header share one object.
inline const theme::TimePickerStyle timePicker{};
}  // namespace st
