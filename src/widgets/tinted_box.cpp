/*
 * Paints two small widgets, a box around a row of child widgets and a disc with a text, and offers
 * a helper for colour alpha. TintedBox keeps its look in members that the setters change before
 * asking for a repaint; paintEvent reads them afresh each time.
 */
#include "widgets/tinted_box.h"

#include "widgets/theme/metrics.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>

TintedBox::TintedBox(const QColor &fill, const QColor &border, int radius, QMargins padding, QWidget *parent)
    : QWidget(parent), _fill(fill), _border(border), _radius(radius)
{
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(padding);
    _row->setSpacing(0);
}

void TintedBox::setAction(std::function<void()> action)
{
    _action = std::move(action);
    setCursor(Qt::PointingHandCursor);
}

void TintedBox::setTopCornersOnly(bool on)
{
    _topOnly = on;
    update();
}

void TintedBox::setTopRule(const QColor &color, qreal width)
{
    _ruleColor = color;
    _ruleWidth = width;
    update();
}

void TintedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn before the box, so the box's fill and border lie over the rule where they overlap.
    if (_ruleWidth > 0 && _ruleColor.alpha() > 0)
        p.fillRect(QRectF(0, 0, width(), _ruleWidth), _ruleColor);
    // A pen is centred on its outline; the half pixel inset keeps a line up to one pixel wide
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // At most half the height: a widget 20 pixels high has a box of 19, so a radius of 12 becomes
    // 9.5 and the ends are fully round.
    const qreal r = std::min<qreal>(_radius, box.height() / 2.0);
    p.setPen(_border.alpha() > 0 ? QPen(_border, theme::metrics::hairline) : QPen(Qt::NoPen));
    p.setBrush(_fill);
    if (!_topOnly) {
        p.drawRoundedRect(box, r, r);
        return;
    }
    QPainterPath path;
    // Runs from the bottom left up and round to the bottom right. Each top corner is a curve with
    // the corner point as its control point; the bottom ones stay square.
    path.moveTo(box.bottomLeft());
    path.lineTo(box.left(), box.top() + r);
    path.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
    path.lineTo(box.right() - r, box.top());
    path.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
    path.lineTo(box.bottomRight());
    path.closeSubpath();
    p.drawPath(path);
}

void TintedBox::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the box does nothing, so a press can be abandoned by dragging away.
    if (_action && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The action may push a page; run it once this event is done.
        QTimer::singleShot(0, this, [action = _action] { action(); });
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

LetterDisc::LetterDisc(const QString &text, int size, const QColor &fill, const QColor &textColor, const QFont &font,
                       QWidget *parent)
    : QWidget(parent), _text(text), _size(size), _fill(fill), _textColor(textColor), _font(font)
{
    setFixedSize(size, size);
}

void LetterDisc::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // No outline; the pen is set again below because the text needs one.
    p.setPen(Qt::NoPen);
    p.setBrush(_fill);
    p.drawEllipse(rect());
    p.setPen(_textColor);
    p.setFont(_font);
    p.drawText(rect(), Qt::AlignCenter, _text);
}

QColor atAlpha(QColor color, qreal alpha)
{
    // Replaces the alpha instead of multiplying it: 0.5 on a half transparent colour stays 0.5.
    // Values outside the range are clamped, so 1.2 counts as 1.
    color.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return color;
}
