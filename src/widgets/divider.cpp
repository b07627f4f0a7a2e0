#include "widgets/divider.h"

#include <QPainter>

Divider::Divider(QWidget *parent, theme::ColorToken color) : QFrame(parent), _color(color)
{
    setFrameShape(QFrame::HLine);
    setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _color.color());
}
