/*
 * Holds the measures of a stat box and one shared constant that serves when no other style is
 * given.
 */
#pragma once

#include "widgets/theme/metrics.h"

#include <QMargins>

namespace theme {

struct StatBoxStyle {
    int radius = metrics::radiusSmall;
    qreal tintOpacity = 0.06;
    QMargins padding{12, 10, 12, 10};
    int labelSize = 12;
    int valueSize = 18;
    int gap = metrics::space2;
};

}  // namespace theme

namespace st {
inline const theme::StatBoxStyle statBox{};
}  // namespace st
