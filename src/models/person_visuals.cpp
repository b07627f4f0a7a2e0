/*
 * Derives an avatar's initials and colour from a name alone. Both trim the name first, so " Ann"
 * and "Ann" look the same, and both have a fixed answer for a blank name.
 */
#include "models/person_visuals.h"

#include "models/relation_types.h"
#include "utils/colors/palette.h"

const QList<QRgb> &avatarPalette()
{
    static const QList<QRgb> palette = [] {
        QList<QRgb> colors;
        for (const theme::ColorToken &token : palette::avatarColors)
            colors.append(token.argb);
        return colors;
    }();
    return palette;
}

QString initialsOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A surrogate pair is one character: never split it.
    const qsizetype length =
        trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 && trimmed.at(1).isLowSurrogate() ? 2 : 1;
    return trimmed.left(length);
}

QRgb avatarColorFor(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return avatarPalette().front();
    // The hash is unsigned, so the index cannot be negative. "A" hashes to 65, and 65 % 8 = 1
    // picks the second colour. Reordering or resizing the palette changes the colours people
    // already have.
    return avatarPalette().at(qsizetype(stableHash(trimmed) % quint32(avatarPalette().size())));
}
