/*
 * Draws a three-quarter arc from an angle that a timer advances between the show and hide events.
 */
#include "widgets/progress_spinner.h"

#include <QPainter>

ProgressSpinner::ProgressSpinner(int size, int strokeWidth, const QColor &color, QWidget *parent)
    : QWidget(parent), _color(color), _stroke(strokeWidth)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _tick.setInterval(16);
    connect(&_tick, &QTimer::timeout, this, [this] {
        // 60 ticks make a full turn, about one second at 16 ms each.
        _angle = (_angle + 6) % 360;
        update();
    });
}

ProgressSpinner::ProgressSpinner(QWidget *parent, const theme::ProgressSpinnerStyle &st)
    : ProgressSpinner(st.size, st.stroke, st.color, parent)
{}

void ProgressSpinner::setColor(const QColor &color)
{
    _color = color;
    update();
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(_color, _stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Half the stroke plus half a pixel keeps the line inside the widget: a stroke of 3 gives 2.0.
    const qreal inset = _stroke / 2.0 + 0.5;
    // Qt counts arc angles counterclockwise from three o'clock in sixteenths of a degree, hence
    // the 90, the minus signs and the 16.
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // A 270-degree arc, turning clockwise.
    p.drawArc(r, (90 - _angle) * 16, -270 * 16);
}

void ProgressSpinner::showEvent(QShowEvent *)
{
    _tick.start();
}

void ProgressSpinner::hideEvent(QHideEvent *)
{
    _tick.stop();
}
