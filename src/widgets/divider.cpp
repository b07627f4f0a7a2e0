/*
 * Fills its whole rectangle with the style's colour, at a height fixed to the style's thickness.
 */
#include "widgets/divider.h"

#include <QPainter>

Divider::Divider(QWidget *parent, const theme::DividerStyle &st) : QFrame(parent), _st(st)
{
    setFrameShape(QFrame::HLine);
    setFixedHeight(st.thickness);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _st.color.color());
}
