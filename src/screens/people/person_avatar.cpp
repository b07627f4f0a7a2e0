/*
 * Draws a person's initials on a pale disc, both in a colour derived from the name. setName caches
 * initials and colour, and paintEvent passes them to paint, which works from its arguments alone.
 */
#include "screens/people/person_avatar.h"

#include "models/person_visuals.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QPainter>

namespace {

constexpr qreal kDiscOpacity = 0.12;

}  // namespace

PersonAvatar::PersonAvatar(const QString &name, int size, int letterPx, QWidget *parent)
    : QWidget(parent), _size(size), _letterPx(letterPx)
{
    setFixedSize(size, size);
    // Clicks pass through to the widget underneath, so a row stays clickable over its avatar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setName(name);
}

void PersonAvatar::setName(const QString &name)
{
    _initials = initialsOf(name);
    _color = QColor::fromRgba(avatarColorFor(name));
    setAccessibleName(_initials);
    update();
}

void PersonAvatar::paint(QPainter &p, const QRectF &box, const QString &initials, const QColor &color,
                         const QFont &letterFont)
{
    // Saved and restored so the caller's pen, brush and font survive.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = color;
    // Multiplies the colour's own alpha: 0.5 becomes 0.06.
    fill.setAlphaF(fill.alphaF() * kDiscOpacity);
    p.setBrush(fill);
    p.drawEllipse(box);
    p.setPen(color);
    p.setFont(letterFont);
    p.drawText(box, Qt::AlignCenter, initials);
    p.restore();
}

void PersonAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The font is built on each paint, so a repaint picks up the current font scale.
    paint(p, rect(), _initials, _color, theme::font(_letterPx, QFont::DemiBold, ui::fontScale(this)));
}
