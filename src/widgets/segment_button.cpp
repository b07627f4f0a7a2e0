/*
 * Paints one checkable segment by hand: a shape rounded at the outer ends, the selected and hover
 * fills, then the check and the label centred together. The owner tells it through setEnds() which
 * ends are outer; the checked state comes from QAbstractButton.
 */
#include "widgets/segment_button.h"

#include "widgets/shown_text.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"

#include <QPainter>
#include <QPainterPath>

// The style and the flag are kept as references, so both must outlive the button. A flip of the
// owner's flag is seen at the next paint without a setter.
SegmentButton::SegmentButton(const QString &label, const theme::SegmentedStyle &st, const bool &showCheck,
                             QWidget *parent)
    : QAbstractButton(parent), _st(st), _showCheck(showCheck)
{
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Leaves room for the owner's outline above and below: height 40 with outline 1 gives 38.
    setFixedHeight(st.height - 2 * st.outline);
}

void SegmentButton::setEnds(bool first, bool last)
{
    _first = first;
    _last = last;
    update();
}

QSize SegmentButton::sizeHint() const
{
    // Counted whether or not the segment is checked, so selecting it does not change the hint.
    const int check = _showCheck ? _st.checkSize + _st.checkGap : 0;
    return QSize(2 * _st.horizontalPadding + check + fontMetrics().horizontalAdvance(text()), _st.height);
}

QSize SegmentButton::minimumSizeHint() const
{
    return QSize(fontMetrics().height() * 2, _st.height);
}

void SegmentButton::enterEvent(QEnterEvent *e)
{
    // The hover fill depends on underMouse(), so entering and leaving both need a repaint.
    update();
    QAbstractButton::enterEvent(e);
}

void SegmentButton::leaveEvent(QEvent *e)
{
    update();
    QAbstractButton::leaveEvent(e);
}

void SegmentButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = height() / 2.0;
    const QRectF box = rect();
    QPainterPath shape;
    // The squaring rectangles overlap the rounded one; the odd-even rule would leave the overlap
    // unfilled.
    shape.setFillRule(Qt::WindingFill);
    shape.addRoundedRect(box, _first || _last ? r : 0, _first || _last ? r : 0);
    // Square off the inner ends.
    if (_first && !_last)
        shape.addRect(box.adjusted(box.width() / 2, 0, 0, 0));
    if (_last && !_first)
        shape.addRect(box.adjusted(0, 0, -box.width() / 2, 0));
    if (!_first && !_last)
        shape.addRect(box);
    shape = shape.simplified();
    if (isChecked())
        p.fillPath(shape, _st.selectedFill.color());
    // Lies over the selected fill, at twice the opacity while pressed.
    if (underMouse() || isDown() || theme::hasKeyboardFocus(this))
        p.fillPath(shape, _st.hover.withOpacity(isDown() ? _st.hoverOpacity * 2 : _st.hoverOpacity));

    const QColor ink = (isChecked() ? _st.selectedText : _st.text).color();
    const bool check = _showCheck && isChecked();
    const int checkWidth = check ? _st.checkSize + _st.checkGap : 0;
    // Width 120 with padding 12 and a check taking 26 leaves 70 for the label.
    const int room = width() - 2 * _st.horizontalPadding - checkWidth;
    const QString label = ui::elided(fontMetrics(), text(), qMax(0, room));
    const int textWidth = fontMetrics().horizontalAdvance(label);
    // A label 50 wide then starts the check at 22 and the text at 48.
    int x = (width() - textWidth - checkWidth) / 2;
    if (check) {
        p.drawPixmap(x, (height() - _st.checkSize) / 2,
                     icons::tinted(icons::glyph(icons::Icon::Check), ink, _st.checkSize, devicePixelRatioF()));
        x += checkWidth;
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}
