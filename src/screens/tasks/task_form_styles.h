#pragma once

#include "widgets/theme/text_style.h"

#include <QMargins>
#include <QSize>

// Style records of the task form: the sheet, the repeat settings, the memorial
// date inputs and the reminder settings.
namespace theme {

struct TaskFormSheetStyle {
    TextStyle heading{15, QFont::Bold, palette::text};  // times the font scale
    int descriptionFrame = 26;  // added to the description's three lines: its frame and padding
    TextStyle hint{metrics::fontSmall, QFont::Normal, palette::textSecondary};
};

// The repeat choices: the interval's field and the grey notes under the choices.
struct TaskRepeatSettingsStyle {
    TextStyle note{metrics::fontSmall, QFont::Normal, palette::textSecondary};
    TextStyle heading{metrics::fontBody, QFont::Bold, palette::text};
    int intervalWidth = 120;  // at most
};

// The bordered tile of a solar memorial date, and the lunar date's preview.
struct TaskMemorialDateInputsStyle {
    int tileHeight = 56;  // at least
    QMargins tilePadding{metrics::space12, metrics::space8, metrics::space12, metrics::space8};
    int tileIcon = 22;
    int tileArrow = 20;
    TextStyle tileDate{15, QFont::Bold, palette::text};
    TextStyle tileNote{metrics::fontSmall, QFont::Normal, palette::textSecondary};
    qreal tileBorder = 1;
    qreal tilePressedOpacity = 0.04;  // the text colour over the pressed tile
    TextStyle preview{metrics::fontSmall, QFont::Normal, palette::textSecondary};  // times the font scale
    ColorToken previewDate = palette::primary;  // once month and day give a date
};

// The reminder's switch: a rounded track with a thumb at its end, and the
// memorial reminder's hint.
struct TaskReminderSettingsStyle {
    QSize switchSize{52, 32};
    qreal trackInset = 1;
    qreal trackBorder = 2;  // when off
    qreal thumbOn = 24;
    qreal thumbOff = 16;
    TextStyle hint{metrics::fontSmall, QFont::Normal, palette::textSecondary};
};

}  // namespace theme

namespace st {
inline const theme::TaskFormSheetStyle taskFormSheet{};
inline const theme::TaskRepeatSettingsStyle taskRepeatSettings{};
inline const theme::TaskMemorialDateInputsStyle taskMemorialDateInputs{};
inline const theme::TaskReminderSettingsStyle taskReminderSettings{};
}  // namespace st
