#pragma once

#include "widgets/theme/metrics.h"

#include <QMargins>

namespace theme {

// The column of a ScrollColumn: its inset and the gap between its items.
struct ScrollColumnStyle {
    QMargins padding{0, 0, 0, 0};
    int spacing = 0;
};

}  // namespace theme

namespace st {
// Flush: the caller's rows bring their own insets.
inline const theme::ScrollColumnStyle scrollColumn{};
// A page of cards inset from the edges, spaced by the caller.
inline const theme::ScrollColumnStyle paddedScrollColumn{
    .padding = {theme::metrics::space16, theme::metrics::space16, theme::metrics::space16, theme::metrics::space16}};
// A form: inset, one even gap between its fields.
inline const theme::ScrollColumnStyle formScrollColumn{
    .padding = {theme::metrics::space16, theme::metrics::space16, theme::metrics::space16, theme::metrics::space16},
    .spacing = theme::metrics::space16};
}  // namespace st
