/*
 * Paints one action button of a swipe pane: a flat fill, then a tinted icon with its elided label
 * below.
 */
#include "widgets/swipe_action.h"

#include "widgets/shown_text.h"

#include <QFontMetrics>
#include <QPainter>

void paintSwipeAction(QPainter &p, const QRect &rect, icons::Icon icon, const QString &label, const QColor &background,
                      bool pressed, bool hovered, const QFont &font, qreal devicePixelRatio,
                      const theme::SwipeRowStyle &st)
{
    QColor fill = background;
    // Pressed is tested first, so it wins over hover.
    if (pressed)
        fill = fill.darker(112);
    else if (hovered)
        fill = fill.darker(105);
    p.fillRect(rect, fill);
    const QFontMetrics fm(font);
    // Icon, gap and text line are centred as one block: a block of 44 px in a box 80 px high
    // starts 18 px below its top.
    const int block = st.iconSize + st.iconGap + fm.height();
    const int top = rect.top() + (rect.height() - block) / 2;
    p.drawPixmap(rect.left() + (rect.width() - st.iconSize) / 2, top,
                 icons::tinted(icons::glyph(icon), st.foreground, st.iconSize, devicePixelRatio));
    p.setPen(st.label.color.color());
    p.setFont(font);
    const QRect textRect(rect.left(), top + st.iconSize + st.iconGap, rect.width(), fm.height());
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter, ui::elided(fm, label, rect.width()));
}
