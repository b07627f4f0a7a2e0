/*
 * Draws a rounded, bordered box behind a single child that a layout keeps inside the padding.
 */
#include "widgets/app_card.h"

#include <QPainter>
#include <QVBoxLayout>

// Only a reference to the style is kept, so it must outlive the card.
AppCard::AppCard(QWidget *child, QWidget *parent, const theme::CardStyle &st) : QWidget(parent), _st(st)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(st.padding, st.padding, st.padding, st.padding);
    _layout->setSpacing(0);
    setChild(child);
}

void AppCard::setChild(QWidget *child)
{
    // Without this, passing the current child again would delete it and then add it.
    if (_child == child)
        return;
    delete _child;
    _child = child;
    if (child)
        _layout->addWidget(child);
}

void AppCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so a border of 1 needs an inset of 0.5 to stay inside the
    // widget.
    const qreal half = _st.borderWidth / 2.0;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    p.setPen(_st.borderWidth > 0 ? QPen(_st.border.color(), _st.borderWidth) : QPen(Qt::NoPen));
    p.setBrush(_st.background.color());
    p.drawRoundedRect(box, _st.radius, _st.radius);
}
