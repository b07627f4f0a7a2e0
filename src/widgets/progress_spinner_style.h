#pragma once

#include "utils/colors/palette.h"

namespace theme {

// A turning arc: the spinner of a page that is loading.
struct ProgressSpinnerStyle {
    int size = 36;
    int stroke = 3;
    ColorToken color = palette::primary;
};

}  // namespace theme

namespace st {
inline const theme::ProgressSpinnerStyle progressSpinner{};
}  // namespace st
