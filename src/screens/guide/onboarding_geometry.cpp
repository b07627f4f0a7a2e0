/*
 * Computes where the spotlight's hole, bubble, pointer and progress dots go. place() ties the
 * pieces together: the width gives the left edge, the chosen side gives the top edge, and the card
 * and the pointer's tip follow from those. No state is kept between calls, so equal input gives
 * equal output.
 */
#include "screens/guide/onboarding_geometry.h"

#include <QtGlobal>

namespace spotlight {

qreal bubbleWidth(qreal overlayWidth, const Style &st)
{
    return overlayWidth > st.wideWindow ? st.bubbleWidthWide : st.bubbleWidthNarrow;
}

qreal bubbleLeft(qreal overlayWidth, qreal width, const Hole &hole, const Style &st)
{
    if (!hole)
        return (overlayWidth - width) / 2;
    const qreal lowest = st.bubbleMargin;
    // Raised to lowest so that qBound gets a valid range. With a margin of 16 and a 300 wide
    // bubble in an 800 wide overlay, a hole centred at 100 asks for -50 and gets 16; one centred
    // at 790 asks for 640 and gets 484.
    const qreal highest = qMax(lowest, overlayWidth - width - st.bubbleMargin);
    return qBound(lowest, hole->center().x() - width / 2, highest);
}

bool bubbleAbove(const Hole &hole, qreal overlayHeight)
{
    return hole && hole->top() >= overlayHeight - hole->bottom();
}

qreal bubbleTop(const Hole &hole, bool above, qreal height, qreal overlayHeight, const Style &st)
{
    // Without a hole the bubble rests on the bottom margin. With one, the final bound can move it
    // over the hole: staying inside the window wins over keeping the gap.
    qreal y;
    if (!hole)
        y = overlayHeight - height - st.bubbleMargin;
    else if (above)
        y = hole->top() - st.bubbleGap - height;
    else
        y = hole->bottom() + st.bubbleGap;
    const qreal lowest = st.bubbleMargin;
    return qBound(lowest, y, qMax(lowest, overlayHeight - height - st.bubbleMargin));
}

qreal arrowTipX(qreal targetCenterX, qreal bubbleLeft, qreal stripWidth, const Style &st)
{
    // Subtracting the bubble's left edge turns overlay x into strip x, so the tip still follows
    // the target when the bubble was pushed sideways: centre 100 and left 16 give 84, if the
    // insets allow it.
    const qreal lowest = st.arrowTipInset;
    return qBound(lowest, targetCenterX - bubbleLeft, qMax(lowest, stripWidth - st.arrowTipInset));
}

QPolygonF arrowTriangle(qreal tipX, bool pointsDown, const Style &st)
{
    // y grows downwards, so a pointer aimed down has its base at 0.
    const qreal base = pointsDown ? 0 : st.arrowHeight;
    const qreal tip = pointsDown ? st.arrowHeight : 0;
    return QPolygonF(
        {QPointF(tipX - st.arrowHalfBase, base), QPointF(tipX, tip), QPointF(tipX + st.arrowHalfBase, base)});
}

QPainterPath holePath(const QRectF &target, const Style &st)
{
    QPainterPath path;
    // Grows the box on every side: with an inflate of 6, a 40 by 20 target gets a 52 by 32 hole.
    const qreal d = st.holeInflate;
    path.addRoundedRect(target.adjusted(-d, -d, d, d), st.holeRadius, st.holeRadius);
    return path;
}

QPainterPath scrimPath(const QRectF &overlay, const Hole &hole, bool hasTarget, const Style &st)
{
    QPainterPath all;
    if (!hasTarget)
        return all;
    all.addRect(overlay);
    if (!hole)
        return all;
    return all.subtracted(holePath(*hole, st));
}

Placement place(const QSizeF &overlay, const Hole &hole, qreal height, const Style &st)
{
    Placement p;
    const qreal width = bubbleWidth(overlay.width(), st);
    const qreal left = bubbleLeft(overlay.width(), width, hole, st);
    p.hasArrow = hole.has_value();
    p.above = bubbleAbove(hole, overlay.height());
    const qreal top = bubbleTop(hole, p.above, height, overlay.height(), st);
    p.bubble = QRectF(left, top, width, height);
    // The given height includes the strip, so the card gets the rest; a height smaller than the
    // strip leaves an empty card, not a negative one.
    const qreal strip = p.hasArrow ? st.arrowHeight : 0;
    // Below the target the strip comes first; above it the card does.
    p.card = QRectF(0, p.hasArrow && !p.above ? strip : 0, width, qMax<qreal>(0, height - strip));
    if (hole)
        p.tipX = arrowTipX(hole->center().x(), left, width, st);
    return p;
}

QList<Dot> progressDots(int count, int index, const Style &st)
{
    QList<Dot> dots;
    // With widths 6 and 18 and a spacing of 4, three dots at index 1 start at 0, 10 and 32.
    qreal x = 0;
    for (int i = 0; i < count; ++i) {
        const qreal w = i == index ? st.dotCurrentWidth : st.dotWidth;
        const DotState state = i < index ? DotState::done : i == index ? DotState::current : DotState::ahead;
        dots.append({QRectF(x, 0, w, st.dotHeight), state});
        x += w + st.dotSpacing;
    }
    return dots;
}

qreal progressDotsWidth(int count, int index, const Style &st)
{
    const QList<Dot> dots = progressDots(count, index, st);
    // The last dot's right edge leaves out the spacing added after it: 38 for three dots at 0, 10
    // and 32 with a last width of 6.
    return dots.isEmpty() ? 0 : dots.last().rect.right();
}

}  // namespace spotlight
