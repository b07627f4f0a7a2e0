/*
 * Paints an icon tinted in one colour; the setters only store a value and ask for a repaint, since
 * the size is fixed.
 */
#include "widgets/icon_view.h"

#include "widgets/theme/icons.h"

#include <QPainter>

IconView::IconView(const QIcon &icon, int size, const QColor &color, QWidget *parent)
    : QWidget(parent), _icon(icon), _color(color), _size(size)
{
    setFixedSize(size, size);
    // Clicks go to the widget beneath, so the icon does not block a clickable parent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setIcon(const QIcon &icon)
{
    _icon = icon;
    update();
}

void IconView::setColor(const QColor &color)
{
    _color = color;
    update();
}

void IconView::paintEvent(QPaintEvent *)
{
    if (_icon.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, icons::tinted(_icon, _color, _size, devicePixelRatioF()));
}
