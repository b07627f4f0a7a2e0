/*
 * Paints a rounded track with either a filled part for a known value or a segment that slides
 * across it when there is none. setValue, showEvent and hideEvent all go through updateTicking, so
 * the timer runs only while the bar is visible and has no value. Each tick moves the phase that
 * paintEvent turns into the segment's position.
 */
#include "widgets/linear_progress.h"

#include <QPainter>

#include <algorithm>

LinearProgress::LinearProgress(QWidget *parent, const theme::LinearProgressStyle &st) : QWidget(parent), _st(st)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(st.height);
    _tick.setInterval(st.tickMs);
    connect(&_tick, &QTimer::timeout, this, [this] {
        _phaseMs = (_phaseMs + _st.tickMs) % std::max(1, _st.sweepMs);
        update();
    });
}

void LinearProgress::setValue(std::optional<double> value)
{
    if (value)
        value = std::clamp(*value, 0.0, 1.0);
    _value = value;
    updateTicking();
    update();
}

QSize LinearProgress::sizeHint() const
{
    return {_st.width, _st.height};
}

void LinearProgress::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTicking();
}

void LinearProgress::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTicking();
}

void LinearProgress::updateTicking()
{
    if (!_value && isVisible())
        _tick.start();
    else
        _tick.stop();
}

void LinearProgress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    p.setBrush(_st.track.color());
    p.drawRoundedRect(rect(), radius, radius);
    p.setBrush(_st.bar.color());
    if (_value) {
        if (*_value > 0)
            p.drawRoundedRect(QRectF(0, 0, width() * *_value, height()), radius, radius);
        return;
    }
    // A segment of a third of the width sweeping from left to right.
    const qreal segment = width() / 3.0;
    // At phase 0 the segment lies just outside the left edge, and near sweepMs it has left on the
    // right: 300 wide with a 1500 ms sweep, x is -100 at 0 and 100 at 750.
    const qreal x = (width() + segment) * _phaseMs / std::max(1, _st.sweepMs) - segment;
    p.setClipRect(rect());
    p.drawRoundedRect(QRectF(x, 0, segment, height()), radius, radius);
}
