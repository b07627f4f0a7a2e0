/*
 * Paints a user's picture cropped to a circle, or a letter when there is no image to draw. The
 * setters record new state and ask for a repaint, and painting only reads that state. A changed
 * URL takes a new sequence number and starts a detached fetch, which stores its image only if its
 * number is still the latest. The radius and the letter's size and weight are fixed at
 * construction.
 */
#include "screens/me/avatar_circle.h"

#include "providers/avatar_provider.h"
#include "services/request_scope.h"
#include "utils/colors/palette.h"
#include "utils/detached_task.h"
#include "widgets/theme/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

AvatarCircle::AvatarCircle(AvatarProvider &avatars, int radius, int letterPx, QWidget *parent,
                           QFont::Weight letterWeight)
    : QWidget(parent), _avatars(avatars), _radius(radius), _letterPx(letterPx), _letterWeight(letterWeight)
{
    setFixedSize(radius * 2, radius * 2);
}

QSize AvatarCircle::sizeHint() const
{
    return {_radius * 2, _radius * 2};
}

QString AvatarCircle::letterFor(const QString &username)
{
    if (username.isEmpty())
        return QStringLiteral("U");
    // A character outside the BMP takes two UTF-16 units.
    const qsizetype n = username.at(0).isHighSurrogate() && username.size() > 1 ? 2 : 1;
    return username.left(n).toUpper();
}

void AvatarCircle::setLetter(const QString &letter)
{
    if (letter == _letter)
        return;
    _letter = letter;
    update();
}

void AvatarCircle::setImageUrl(const std::optional<QUrl> &url)
{
    if (url == _url)
        return;
    _url = url;
    // Taken before the empty case too, so dropping the URL also outdates a load still under way.
    // With a new URL the old image stays on screen until the load ends.
    const quint64 sequence = ++_sequence;
    if (!url) {
        _image = QImage();
        update();
        return;
    }
    load(*url, sequence);
}

void AvatarCircle::load(QUrl url, quint64 sequence)
{
    QPointer<AvatarCircle> self(this);
    AvatarProvider *avatars = &_avatars;
    startDetachedFor(
        this,
        [self, avatars, url, sequence]() -> QCoro::Task<void> {
            const std::optional<QByteArray> bytes = co_await avatars->fetch(url);
            // The widget may be gone, or a newer URL set, by the time the bytes arrive; such a
            // result is dropped without a signal.
            if (!self || sequence != self->_sequence)
                co_return;
            // Stays null after a failed fetch or undecodable bytes, which brings the letter back.
            QImage image;
            if (bytes)
                image.loadFromData(*bytes);
            self->_image = image;
            self->update();
            Q_EMIT self->imageLoaded(!image.isNull());
        },
        QStringLiteral("AvatarCircle image"));
}

void AvatarCircle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF disc(0, 0, _radius * 2, _radius * 2);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::primary.withOpacity(0.1));
    p.drawEllipse(disc);
    if (!_image.isNull()) {
        QPainterPath clip;
        clip.addEllipse(disc);
        p.setClipPath(clip);
        // Cover the disc, cropping the longer side.
        const QSizeF scaled = QSizeF(_image.size()).scaled(disc.size(), Qt::KeepAspectRatioByExpanding);
        // Centred on the disc: a 200x100 image on radius 40 scales to 160x80 and starts at x = 40
        // - 80 = -40, so the clip hides 40 on each side.
        const QRectF target(disc.center().x() - scaled.width() / 2, disc.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        p.drawImage(target, _image);
        return;
    }
    p.setPen(palette::primary.color());
    p.setFont(theme::font(_letterPx, _letterWeight));
    p.drawText(disc, Qt::AlignCenter, _letter);
}
