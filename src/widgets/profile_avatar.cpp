/*
 * Paints a light accent disc, then either the picture clipped to that circle or the letter; the
 * setters store their value and ask for a repaint.
 */
#include "widgets/profile_avatar.h"

#include "widgets/theme/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace pal = theme::palette;

ProfileAvatar::ProfileAvatar(int radius, QWidget *parent) : QWidget(parent), _radius(radius)
{
    setFixedSize(2 * radius, 2 * radius);
}

void ProfileAvatar::setLetter(const QString &letter)
{
    _letter = letter;
    update();
}

void ProfileAvatar::setImage(const QPixmap &image)
{
    _image = image;
    update();
}

void ProfileAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    p.setBrush(pal::primary.withOpacity(0.1));
    p.drawEllipse(rect());
    if (!_image.isNull()) {
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        p.setClipPath(circle);
        // Cover the circle, cropping the longer side.
        const QSize scaled = _image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // A 200 x 100 picture in a 60 x 60 avatar scales to 120 x 60, so the target starts at x =
        // -30, y = 0: the picture stays centred and its ends fall outside the clip.
        const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                           scaled.height());
        p.drawPixmap(target, _image);
        return;
    }
    p.setPen(pal::primary.color());
    p.setFont(theme::font(theme::metrics::fontHeadline, QFont::DemiBold));
    p.drawText(rect(), Qt::AlignCenter, _letter);
}
