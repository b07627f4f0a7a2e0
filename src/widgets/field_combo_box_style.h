#pragma once

#include "utils/colors/palette.h"
#include "widgets/theme/metrics.h"

namespace theme {

struct FieldComboBoxStyle {
    int arrowBox = 28;  // the room kept for the arrow, inside the field's padding
    int arrowSize = 20;
    ColorToken arrowColor = palette::textSecondary;
    qreal disabledOpacity = 0.38;
};

}  // namespace theme

namespace st {
inline const theme::FieldComboBoxStyle fieldComboBox{};
}  // namespace st
