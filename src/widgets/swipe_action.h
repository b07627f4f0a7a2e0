#pragma once

#include "widgets/swipe_row_style.h"
#include "widgets/theme/icons.h"

#include <QColor>
#include <QString>

class QPainter;
class QRect;

// One button of a swipe pane: the key it reports, its icon, label and fill.
struct SwipeAction {
    QString key;
    icons::Icon icon;
    QString label;
    QColor background;
};

// A pane button as SwipeRow and SwipeListView draw it: its colour filled edge
// to edge (darker when pressed or hovered), icon above label. `font` is the
// label's font.
void paintSwipeAction(QPainter &p, const QRect &rect, icons::Icon icon, const QString &label, const QColor &background,
                      bool pressed, bool hovered, const QFont &font, qreal devicePixelRatio,
                      const theme::SwipeRowStyle &st = st::swipeRow);
