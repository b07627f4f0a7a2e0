#include "widgets/divider.h"

#include "widgets/theme/palette.h"

#include <QPainter>

Divider::Divider(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::HLine);
    setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme::palette::divider.color());
}
