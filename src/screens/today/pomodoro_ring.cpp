/*
 * Paints a circular progress track with a time and a caption centred in it. The owner pushes a
 * complete state through set, which stores it and schedules a repaint; paintEvent then derives the
 * whole layout from those stored values and the shared style.
 */
#include "screens/today/pomodoro_ring.h"

#include "screens/today/pomodoro_styles.h"
#include "utils/colors/palette.h"
#include "widgets/theme/theme.h"

#include <QPainter>

#include <algorithm>

namespace {

const theme::PomodoroSheetStyle &kSt = st::pomodoroSheet;

}  // namespace

PomodoroRing::PomodoroRing(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kSt.ringSize, kSt.ringSize);
}

void PomodoroRing::set(double progress, const QColor &color, const QString &time, const QString &caption)
{
    // A share outside 0..1 is clamped, so the arc can't pass a full turn.
    _progress = std::clamp(progress, 0.0, 1.0);
    _color = color;
    _time = time;
    _caption = caption;
    update();
}

void PomodoroRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on its path, so half the stroke would fall outside the widget. An 8 px
    // stroke in a 180 px square gives a 4 px inset and a 172 px circle.
    const qreal inset = kSt.ringStroke / 2.0;
    const QRectF arcRect = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(QPen(palette::trackGrey.color(), kSt.ringStroke));
    p.drawEllipse(arcRect);
    if (_progress > 0) {
        // Angles are in sixteenths of a degree and negative spans run clockwise: a progress of
        // 0.25 gives -1440. The flat cap keeps the ends from reaching past the true share.
        p.setPen(QPen(_color, kSt.ringStroke, Qt::SolidLine, Qt::FlatCap));
        // From twelve o'clock, clockwise.
        p.drawArc(arcRect, 90 * 16, -qRound(_progress * 360 * 16));
    }

    const QFont timeFont = theme::font(kSt.ringTime);
    const QFont captionFont = theme::font(kSt.ringCaption);
    const QFontMetricsF tm(timeFont);
    const QFontMetricsF cm(captionFont);
    qreal cell = 0;
    // The widest digit sets the cell; other characters, such as the colon, keep their own width.
    for (QChar d = u'0'; d <= u'9'; d = QChar(d.unicode() + 1))
        cell = std::max(cell, tm.horizontalAdvance(d));
    qreal width = 0;
    for (QChar c : _time)
        width += c.isDigit() ? cell : tm.horizontalAdvance(c);
    const qreal gap = kSt.ringTextGap;
    const qreal blockHeight = tm.height() + gap + cm.height();
    qreal y = (height() - blockHeight) / 2;

    p.setFont(timeFont);
    p.setPen(kSt.ringTime.color.color());
    qreal x = (this->width() - width) / 2;
    for (QChar c : _time) {
        const qreal w = c.isDigit() ? cell : tm.horizontalAdvance(c);
        p.drawText(QRectF(x, y, w, tm.height()), Qt::AlignCenter, QString(c));
        x += w;
    }
    y += tm.height() + gap;
    p.setFont(captionFont);
    p.setPen(kSt.ringCaption.color.color());
    p.drawText(QRectF(0, y, this->width(), cm.height()), Qt::AlignHCenter | Qt::AlignTop, _caption);
}
