/*
 * Derives a person's avatar label and colour from the name alone, trimmed first so that outer
 * spaces change neither. A blank name gets "?" and the first colour.
 */
#include "utils/person_visuals.h"

#include "utils/relation_types.h"

const QList<QRgb> &avatarPalette()
{
    // Order and length matter: colours are picked by hash modulo size, so adding or moving an
    // entry recolours existing names.
    static const QList<QRgb> palette{
        0xFF5C6BC0, 0xFF26A69A, 0xFFEC407A, 0xFFFFA726, 0xFF66BB6A, 0xFF29B6F6, 0xFFAB47BC, 0xFF8D6E63,
    };
    return palette;
}

QString initialsOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A surrogate pair is one character: never split it.
    const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 && trimmed.at(1).isLowSurrogate() ? 2 : 1;
    return trimmed.left(length);
}

QRgb avatarColorFor(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return avatarPalette().front();
    return avatarPalette().at(qsizetype(stableHash(trimmed) % quint32(avatarPalette().size())));
}
