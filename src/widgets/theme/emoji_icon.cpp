/*
 * Draws an emoji once at a large size and scales that picture down for the icon. emoji() takes one
 * image from render() and adds two pixmaps made from it, for device ratios 1 and 2.
 */
#include "widgets/theme/emoji_icon.h"

#include "widgets/theme/theme.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace icons {

namespace {

// The size colour emoji bitmaps are drawn at; everything else scales from it.
constexpr int nativePx = 109;

QImage render(const QString &text)
{
    QFont font;
    QStringList families{QStringLiteral("Noto Color Emoji")};
    families.append(theme::fontFamilies());
    font.setFamilies(families);
    font.setPixelSize(nativePx);
    // 109 * 5 / 4 is 136 in int division: a margin around the glyph.
    const int side = nativePx * 5 / 4;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

}  // namespace

QIcon emoji(const QString &text, int px)
{
    const QImage big = render(text);
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        // px 20 gives 20 and 40 pixels, both 20 wide in logical units.
        const int side = qRound(px * ratio);
        QPixmap pixmap = QPixmap::fromImage(big.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace icons
